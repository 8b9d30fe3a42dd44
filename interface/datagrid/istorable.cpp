#include "interface/datagrid/istorable.hpp"

#include <algorithm>

#include <glib.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

namespace {

GQuark original_quark() {
  static const GQuark quark = g_quark_from_static_string("COLUMN.ROW");
  return quark;
}

void attach_original(RowModel& row, const Glib::RefPtr<RowModel>& original) {
  g_object_set_qdata_full(G_OBJECT(row.gobj()), original_quark(), g_object_ref(original->gobj()), g_object_unref);
}

}  // namespace

Glib::RefPtr<RowModel> IStorable::get_original(const RowModel& row) {
  auto* data = g_object_get_qdata(G_OBJECT(const_cast<RowModel&>(row).gobj()), original_quark());
  if (!data) return {};
  return Glib::make_refptr_for_instance(dynamic_cast<RowModel*>(Glib::wrap_auto(G_OBJECT(g_object_ref(data)), false)));
}

bool IStorable::same_values(RowModel& a, RowModel& b) {
  if (a.get_n_values() != b.get_n_values()) return false;
  for (std::size_t i = 0; i < a.get_n_values(); ++i) {
    auto x = a.get_value_at(i), y = b.get_value_at(i);
    const bool xn = !x || x->get_is_null(), yn = !y || y->get_is_null();
    if (xn != yn || (!xn && x->to_string() != y->to_string())) return false;
  }
  return true;
}

int IStorable::index_in(const TableModel& model, const RowModel& row) { return model.index_of(row); }

void IStorable::update(const Glib::RefPtr<RowModel>& row, unsigned index, unsigned data_type,
                       const std::string& value) {
  g_return_if_fail(row);
  // The server computes a generated column: a value typed for it could never be saved.
  if (auto origin = get_model_origin(); origin && index < origin->get_n_columns() &&
                                        origin->get_columns()[index]->has_flag(model::data::COLUMN_GENERATED))
    return;
  if (row->get_version() == model::data::ROW_UNCHANGED) row->set_version(model::data::ROW_UPDATED);
  if (index < row->get_n_values())
    row->set_value_at(index, model::data::ivalue_factory(static_cast<model::data::DataType>(data_type), value));
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
  update_dirty(true);
}

void IStorable::update_direct(const Glib::RefPtr<RowModel>& row) {
  g_return_if_fail(row);
  if (row->get_version() == model::data::ROW_UNCHANGED) row->set_version(model::data::ROW_UPDATED);
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
  if (auto origin = get_model_origin()) {
    const int index = origin->index_of(*row);
    if (index >= 0) origin->notify_items_changed(static_cast<guint>(index), 1, 1);
  }
  update_dirty(true);
}

void IStorable::edit(const Glib::RefPtr<RowModel>& row) {
  g_return_if_fail(row);
  if (!get_original(*row) && row->get_version() == model::data::ROW_UNCHANGED) {
    auto copy = row->clone();
    m_cache.push_back(copy);
    attach_original(*row, copy);
  }
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
  auto origin = get_model_origin();
  update_active(origin, row, origin ? origin->index_of(*row) : -1, StoreAction::UPDATE);
}

IStorable::CellEdit IStorable::begin_cell_edit(const Glib::RefPtr<RowModel>& row, unsigned index) {
  CellEdit cell{row, index, row ? row->get_value_at(index) : nullptr, row ? row->get_version() : 0, false};
  g_return_val_if_fail(row, cell);
  cell.first = !get_original(*row) && cell.version == model::data::ROW_UNCHANGED;
  edit(row);
  return cell;
}

void IStorable::cancel_cell_edit(const CellEdit& cell) {
  g_return_if_fail(cell.row);
  auto& row = *cell.row;
  if (cell.value && cell.index < row.get_n_values()) row.set_value_at(cell.index, cell.value);
  auto original = get_original(row);
  // Another change made while the cell was edited (a value viewer) keeps the row changed.
  const bool changed = original && !same_values(*original, row);
  row.set_version(changed && cell.version == model::data::ROW_UNCHANGED ? model::data::ROW_UPDATED : cell.version);
  if (cell.first && !changed) {
    if (original) std::erase(m_cache, original);
    g_object_set_qdata(G_OBJECT(row.gobj()), original_quark(), nullptr);
    std::erase(m_changed, cell.row);
  }
  if (get_data_dirty()) settle_dirty();
}

void IStorable::append() {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  auto row = origin->new_row();
  origin->append(row);
  m_changed.push_back(row);
  update_dirty(true);
  update_active(origin, row, -1, StoreAction::APPEND);
}

void IStorable::row_new_and_insert(int index) {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  auto row = origin->new_row();
  origin->insert(row, index);
  m_changed.push_back(row);
  update_dirty(true);
  update_active(origin, row, index, StoreAction::INSERT);
}

void IStorable::row_new_and_clone(int index) {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  if (origin->get_n_rows() == 0) return;
  const guint source = index < 0 || static_cast<guint>(index) >= origin->get_n_rows() ? origin->get_n_rows() - 1
                                                                                      : static_cast<guint>(index);
  auto copy = origin->get_row(source)->clone();
  origin->insert(copy, index);
  copy->set_version(model::data::ROW_INSERTED);
  m_changed.push_back(copy);
  update_dirty(true);
  update_active(origin, copy, index, StoreAction::INSERT);
}

void IStorable::delete_row(int index) {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  g_return_if_fail(index >= 0 && static_cast<guint>(index) < origin->get_n_rows());
  auto row = origin->get_row(static_cast<guint>(index));
  const bool inserted = row->get_version() == model::data::ROW_INSERTED;
  origin->remove(static_cast<guint>(index));
  row->set_version(model::data::ROW_DELETED);
  std::erase(m_changed, row);
  // A row that never reached the server has nothing to delete there.
  if (!inserted) m_cache.push_back(row);
  update_dirty(true);
  update_active(origin, row, index, StoreAction::DELETE);
}

void IStorable::discard() {
  m_cache.clear();
  for (auto& row : m_changed) g_object_set_qdata(G_OBJECT(row->gobj()), original_quark(), nullptr);
  m_changed.clear();
  update_dirty(false);
  update_active(get_model_origin(), {}, 3, StoreAction::UPDATE);
}

void IStorable::mark_saved(const Glib::RefPtr<RowModel>& row, const Glib::RefPtr<RowModel>& stored) {
  g_return_if_fail(row);
  if (auto original = get_original(*row)) std::erase(m_cache, original);
  if (row->get_version() == model::data::ROW_DELETED) std::erase(m_cache, row);
  if (stored && row->get_version() != model::data::ROW_DELETED && !same_values(*stored, *row)) {
    m_cache.push_back(stored);
    attach_original(*row, stored);
    row->set_version(model::data::ROW_UPDATED);
    if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
    return;
  }
  g_object_set_qdata(G_OBJECT(row->gobj()), original_quark(), nullptr);
  row->set_version(model::data::ROW_UNCHANGED);
  std::erase(m_changed, row);
}

IStorable::Rows IStorable::get_pending_rows() const {
  Rows rows;
  auto origin = get_model_origin();
  std::vector<std::pair<int, Glib::RefPtr<RowModel>>> live;
  for (const auto& row : m_changed) {
    const int version = row->get_version();
    if (version != model::data::ROW_INSERTED && version != model::data::ROW_UPDATED) continue;
    const int index = origin ? origin->index_of(*row) : -1;
    if (index >= 0) live.emplace_back(index, row);
  }
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, row] : live) rows.push_back(row);
  for (const auto& row : m_cache)
    if (row->get_version() == model::data::ROW_DELETED) rows.push_back(row);
  return rows;
}

}  // namespace orvandel::interface::datagrid
