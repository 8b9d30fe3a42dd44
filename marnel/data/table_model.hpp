#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <giomm/listmodel.h>
#include <glibmm/object.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

namespace detail {
class RowStore;
}

class TableModel;

// The rows of a table model in order; row objects are made as they are read.
class RowList {
public:
  explicit RowList(const TableModel& model) : m_model(&model) {}

  class iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Glib::RefPtr<RowModel>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    iterator(const TableModel* model, guint position) : m_model(model), m_position(position) {}
    value_type operator*() const;
    iterator& operator++() {
      ++m_position;
      return *this;
    }
    bool operator==(const iterator& other) const { return m_position == other.m_position; }

  private:
    const TableModel* m_model;
    guint m_position;
  };

  guint size() const;
  bool empty() const { return size() == 0; }
  Glib::RefPtr<RowModel> operator[](guint position) const;
  iterator begin() const { return {m_model, 0}; }
  iterator end() const { return {m_model, size()}; }

private:
  const TableModel* m_model;
};

// Rows of a result or of any table, as a Gio::ListModel of RowModel items (usable under GTK list and
// column views). Rows read from a server are kept compactly: one block store of their texts, values
// made only when asked for, no object per cell and no row object until a row is asked for.
//
// get_text_at() reads a cell without making a value, for views and bulk readers (exports): it never
// allocates. get_value_at() of the model makes a new value for a row that has no row object alive;
// to change a value in place, take it from the row (get_row(i)->get_value_at or get_values), which
// keeps the change.
//
// Edits: new_row() gives a detached row (version 4, default values); append() and insert() put a
// detached row into the model and mark it inserted (4); remove() takes a row out (its row object, when
// alive, keeps its values); items-changed is emitted for each of them.
//
// A model and its rows are used by one thread at a time (a worker may fill a model and hand it over).
// The interface comes first: glibmm adds it to the class before the object is made.
class TableModel : public Gio::ListModel, public Glib::Object {
public:
  ~TableModel() override;

  static Glib::RefPtr<TableModel> create();
  // One unnamed column per type.
  static Glib::RefPtr<TableModel> create_with_types(const std::vector<DataType>& types);
  static Glib::RefPtr<TableModel> create_with_columns(std::vector<ColumnPtr> columns);
  // An empty model whose rows come from `entity` in `schema`.
  static Glib::RefPtr<TableModel> create_with_names(std::string schema, std::string entity);
  // An empty model whose rows come from the SQL text.
  static Glib::RefPtr<TableModel> create_with_sql(std::string statements);
  static GType get_type();

  // The columns, editable in place. Rows already stored keep the cells they were stored with.
  std::vector<ColumnPtr>& get_columns() { return m_columns; }
  const std::vector<ColumnPtr>& get_columns() const { return m_columns; }
  std::size_t get_n_columns() const { return m_columns.size(); }

  guint get_n_rows() const { return static_cast<guint>(m_rows.size()); }
  Glib::RefPtr<RowModel> get_row(guint position) const;
  RowList get_rows() const { return RowList(*this); }
  // The position of the row in this model; -1 when it is not one of its rows.
  int index_of(const RowModel& row) const;

  // The value at (column, row), both from 0; null when out of range.
  ValuePtr get_value_at(std::size_t column, guint row) const;
  // The stored text of a cell, or nullopt for NULL and out of range (see RowModel::get_text_at).
  std::optional<std::string_view> get_text_at(std::size_t column, guint row) const;

  // A detached row holding each column's default (ColumnModel::get_default; NULL for an
  // AUTO_INCREMENT column, the type's zero or empty value where no default is told), version 4.
  Glib::RefPtr<RowModel> new_row() const;
  void append(const Glib::RefPtr<RowModel>& row);
  // At `position`; -1 (or any position past the end) appends. The row must be detached.
  void insert(const Glib::RefPtr<RowModel>& row, int position);
  void remove(guint position);
  void clear();

  // Emits items-changed, for a caller that changed rows in place.
  void notify_items_changed(guint position, guint removed, guint added) { items_changed(position, removed, added); }

  // Where the rows come from: schema and table when the server names one table for every column.
  const std::string& get_schema() const { return m_schema; }
  void set_schema(std::string schema) { m_schema = std::move(schema); }
  const std::string& get_entity() const { return m_entity; }
  void set_entity(std::string entity) { m_entity = std::move(entity); }
  // The SQL text the rows were read with.
  const std::string& get_statements() const { return m_statements; }
  void set_statements(std::string statements) { m_statements = std::move(statements); }

  // Fast filling, for a provider reading a result: copies one row of texts (a null pointer is NULL;
  // one cell per column present when the first row is stored) into the compact store. Emits nothing:
  // fill a model before anyone watches it, or call notify_items_changed() afterwards.
  void append_text_row(const char* const* cells, const std::size_t* lengths);
  // Bytes some cells carry beside their text, never shown: column `of[k]`'s come in cell
  // get_n_columns() + k of each row append_text_row stores (a read of a text in its column's own
  // character set, which the text read through the connection's may not tell apart). Set before
  // the first row is stored; RowModel::get_carried_at reads them.
  void set_carried_columns(std::vector<std::size_t> of);
  // Bytes held by the compact store.
  std::size_t get_stored_bytes() const;

protected:
  TableModel();

  GType get_item_type_vfunc() override;
  guint get_n_items_vfunc() override;
  gpointer get_item_vfunc(guint position) override;

private:
  friend class RowModel;

  std::size_t position_of(std::uintptr_t slot, std::size_t hint) const;
  void adopt(RowModel& row, std::uintptr_t old_slot, detail::RowData* data);
  void forget(std::uintptr_t slot) { m_live.erase(slot); }
  ValuePtr stored_value(std::uintptr_t slot, std::size_t column) const;
  // Cells of a stored row that are values (the rest are carried bytes).
  std::size_t stored_values() const;
  // The store's cell holding column `column`'s carried bytes; 0 when it carries none.
  std::size_t carried_cell(std::size_t column) const;
  void release(std::uintptr_t slot);

  std::vector<ColumnPtr> m_columns;
  std::vector<DataType> m_stored_types;
  std::vector<std::size_t> m_carried;
  std::unique_ptr<detail::RowStore> m_store;
  // One entry per row: a stored row (tagged address, bit 0 set) or a detail::RowData pointer owned here.
  std::vector<std::uintptr_t> m_rows;
  // Row objects alive for stored rows.
  mutable std::unordered_map<std::uintptr_t, RowModel*> m_live;
  std::string m_schema;
  std::string m_entity;
  std::string m_statements;
};

}  // namespace orvandel::model::data
