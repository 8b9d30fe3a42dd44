#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

class TableModel;
namespace detail {
struct Carried;
struct RowData;
}  // namespace detail

// Edit versions of a row.
enum RowVersion : int {
  ROW_UNCHANGED = 0,
  ROW_DELETED = 2,
  ROW_INSERTED = 4,
  ROW_UPDATED = 8,
};

// One row: the item type of a table model. A model makes its row objects when they are asked for and
// hands out the same object for a row while that object is alive. A row read from a server stays in
// the model's compact store until it is edited (set_value_at, get_values, set_version) or one of its
// values is changed in place; from then on the model keeps the row's own values.
//
// A row and its model are used by one thread at a time.
class RowModel : public Glib::Object {
public:
  ~RowModel() override;

  // A detached row of `n_values` NULL values.
  static Glib::RefPtr<RowModel> create(std::size_t n_values = 0);
  static Glib::RefPtr<RowModel> create_with_values(std::vector<ValuePtr> values, int version = ROW_UNCHANGED);
  static GType get_type();

  // The model the row is in; none for a detached row (a new row, or one removed from its model).
  TableModel* get_model() const { return m_model; }

  std::size_t get_n_values() const;
  // The value at `index`: the same object on every call while the row lives (changes made to it in
  // place stay); null when the index is out of range.
  ValuePtr get_value_at(std::size_t index) const;
  // The cell's stored text (bytes for binary kinds) without making a value; nullopt for NULL or an
  // index out of range. Valid until the row or the value changes.
  std::optional<std::string_view> get_text_at(std::size_t index) const;
  // The bytes the cell carries beside its text (TableModel::set_carried_columns) while it holds the
  // value read with them, unchanged; nullopt for none, NULL, or a value put or changed since.
  std::optional<std::string_view> get_carried_at(std::size_t index) const;
  // The values in column order, to read or change in place.
  std::vector<ValuePtr>& get_values();
  void set_value_at(std::size_t index, ValuePtr value);

  int get_version() const;
  void set_version(int version);

  // A detached copy with copies of the values and the same version.
  Glib::RefPtr<RowModel> clone() const;

private:
  friend class TableModel;
  RowModel();

  detail::RowData& materialize();
  std::unique_ptr<detail::RowData> values_from_store();
  void detach_from_model();
  bool cache_changed() const;
  // The bytes this row carries for cells now holding `values` (the same objects, or copies of them).
  std::vector<detail::Carried> carried_of(const std::vector<ValuePtr>& values) const;

  TableModel* m_model = nullptr;
  std::uintptr_t m_slot = 0;          // the stored row, while the row has no values of its own
  detail::RowData* m_data = nullptr;  // the row's values: in the model's keeping, or in m_own
  std::unique_ptr<detail::RowData> m_own;
  mutable std::vector<ValuePtr> m_cache;  // values read from the store, made on first request
  mutable std::size_t m_hint = 0;         // last known position in the model
};

}  // namespace orvandel::model::data
