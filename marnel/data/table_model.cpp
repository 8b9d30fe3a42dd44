/*
 * Keeps a table's rows as one list of machine words, each naming either a row in the compact store
 * or an editable RowData owned by the list. Bulk filling goes through append_text_row() into the
 * store; insert() takes over a detached row's RowData, and adopt() swaps a stored row for one. Row
 * objects are made by get_row() and found again through m_live or RowData::handle, so that a row
 * has one object at a time. Both are plain pointers that keep nothing alive, so a live object is
 * detached before its row goes.
 */
#include "marnel/data/table_model.hpp"

#include <glib.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/row_data.hpp"
#include "marnel/data/row_store.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::model::data {

using detail::RowData;
using detail::RowStore;

namespace {
// Valid only for a slot whose bit 0 is clear: RowData is aligned to more than one byte, so its
// address is even and cannot be taken for a stored row.
RowData* as_data(std::uintptr_t slot) { return reinterpret_cast<RowData*>(slot); }

// What a new row holds in a column before anything is written into it. An AUTO_INCREMENT column's
// number and an expression's value are the server's to make when the row is stored; a column that
// has no default and takes no NULL holds nothing yet.
ValuePtr starting_value(const ColumnModel& column) {
  const DataType type = column.get_data_type();
  if (column.has_flag(COLUMN_AUTO_INCREMENT)) return ValueNull::create(type);
  const auto& declared = column.get_default();
  // No default told at all, which differs from a default told to be NULL: that one gets past this
  // line with neither an expression nor a value.
  if (!declared) return default_value(type);
  if (!declared->expression.empty()) return ValueString::create(declared->expression, type);
  if (declared->value) return value_from_stored(type, *declared->value);
  if (column.has_flag(COLUMN_NOT_NULL)) return ValueString::create({}, type);
  return ValueNull::create(type);
}
}  // namespace

Glib::RefPtr<RowModel> RowList::iterator::operator*() const { return m_model->get_row(m_position); }

guint RowList::size() const { return m_model->get_n_rows(); }

Glib::RefPtr<RowModel> RowList::operator[](guint position) const { return m_model->get_row(position); }

TableModel::TableModel() : Glib::ObjectBase("OrvandelModelDataTableModel"), Gio::ListModel(), Glib::Object() {}

TableModel::~TableModel() {
  // Row objects that outlive the model keep their values.
  for (auto& [slot, row] : m_live) row->detach_from_model();
  m_live.clear();
  // Stored rows need no step of their own here, as their bytes go with m_store.
  for (auto slot : m_rows)
    if (!RowStore::is_stored(slot)) release(slot);
}

GType TableModel::get_type() {
  static const GType type = [] {
    // Built with new and not through create(), which calls get_type() and would enter this
    // static's initializer again while it is still running.
    RowModel::get_type();
    auto probe = Glib::make_refptr_for_instance(new TableModel());
    return G_OBJECT_TYPE(probe->gobj());
  }();
  return type;
}

Glib::RefPtr<TableModel> TableModel::create() {
  get_type();
  return Glib::make_refptr_for_instance(new TableModel());
}

Glib::RefPtr<TableModel> TableModel::create_with_types(const std::vector<DataType>& types) {
  std::vector<ColumnPtr> columns;
  columns.reserve(types.size());
  for (auto type : types) columns.push_back(ColumnModel::create_full({}, type));
  return create_with_columns(std::move(columns));
}

Glib::RefPtr<TableModel> TableModel::create_with_columns(std::vector<ColumnPtr> columns) {
  auto model = create();
  model->m_columns = std::move(columns);
  return model;
}

Glib::RefPtr<TableModel> TableModel::create_with_names(std::string schema, std::string entity) {
  auto model = create();
  model->m_schema = std::move(schema);
  model->m_entity = std::move(entity);
  return model;
}

Glib::RefPtr<TableModel> TableModel::create_with_sql(std::string statements) {
  auto model = create();
  model->m_statements = std::move(statements);
  return model;
}

// Gives the row's existing object when there is one, so that two callers asking for the same row
// share their edits. Past the end it gives an empty pointer.
Glib::RefPtr<RowModel> TableModel::get_row(guint position) const {
  if (position >= m_rows.size()) return {};
  std::uintptr_t slot = m_rows[position];
  RowModel* row = nullptr;
  if (RowStore::is_stored(slot)) {
    auto found = m_live.find(slot);
    if (found != m_live.end()) row = found->second;
  } else {
    row = as_data(slot)->handle;
  }
  if (row) {
    row->m_hint = position;
    // make_refptr_for_instance() takes over a reference without adding one, so the existing object
    // needs one more for this caller.
    row->reference();
    return Glib::make_refptr_for_instance(row);
  }
  auto made = Glib::make_refptr_for_instance(new RowModel());
  made->m_model = const_cast<TableModel*>(this);
  made->m_hint = position;
  if (RowStore::is_stored(slot)) {
    made->m_slot = slot;
    // The map holds a bare pointer, so the entry has to be dropped through forget() or release()
    // once the object is gone.
    m_live.emplace(slot, made.get());
  } else {
    made->m_data = as_data(slot);
    as_data(slot)->handle = made.get();
  }
  return made;
}

ValuePtr TableModel::get_value_at(std::size_t column, guint row) const {
  if (row >= m_rows.size()) return nullptr;
  std::uintptr_t slot = m_rows[row];
  if (!RowStore::is_stored(slot)) {
    auto& values = as_data(slot)->values;
    return column < values.size() ? values[column] : nullptr;
  }
  // A live row object is asked before the store, since it answers for the row while it exists; the
  // empty() test spares bulk readers a hash lookup per cell.
  if (!m_live.empty()) {
    auto found = m_live.find(slot);
    if (found != m_live.end()) return found->second->get_value_at(column);
  }
  // Limits the column to those present when the store was made: a column added later has no cell,
  // and the carried cells behind the values must not show up as columns.
  if (column >= stored_values()) return nullptr;
  return stored_value(slot, column);
}

std::optional<std::string_view> TableModel::get_text_at(std::size_t column, guint row) const {
  if (row >= m_rows.size()) return std::nullopt;
  std::uintptr_t slot = m_rows[row];
  if (RowStore::is_stored(slot)) {
    if (!m_live.empty()) {
      auto found = m_live.find(slot);
      if (found != m_live.end()) return found->second->get_text_at(column);
    }
    if (column >= stored_values()) return std::nullopt;
    return m_store->cell(slot, column);
  }
  // The view returned below points into the value object, so it is good only while that value
  // stays unchanged and alive.
  auto& values = as_data(slot)->values;
  if (column >= values.size() || !values[column] || values[column]->get_is_null()) return std::nullopt;
  return values[column]->get_stored();
}

Glib::RefPtr<RowModel> TableModel::new_row() const {
  std::vector<ValuePtr> values;
  values.reserve(m_columns.size());
  for (const auto& column : m_columns) values.push_back(starting_value(*column));
  return RowModel::create_with_values(std::move(values), ROW_INSERTED);
}

void TableModel::append(const Glib::RefPtr<RowModel>& row) { insert(row, -1); }

void TableModel::insert(const Glib::RefPtr<RowModel>& row, int position) {
  g_return_if_fail(row);
  g_return_if_fail(row->m_model == nullptr);
  // With 3 rows, positions -1, 3 and 7 all become 3.
  guint at =
      position < 0 || static_cast<std::size_t>(position) > m_rows.size() ? get_n_rows() : static_cast<guint>(position);
  // From here the list owns the RowData through a bare pointer, and release() decides who gets it
  // afterwards. Setting handle makes get_row() return this same object.
  RowData* data = row->m_own.release();
  data->version = ROW_INSERTED;
  data->handle = row.get();
  m_rows.insert(m_rows.begin() + at, reinterpret_cast<std::uintptr_t>(data));
  row->m_model = this;
  row->m_hint = at;
  // Emitted last, because a listener may read the model at once and must find the row in place.
  items_changed(at, 0, 1);
}

void TableModel::remove(guint position) {
  g_return_if_fail(position < m_rows.size());
  std::uintptr_t slot = m_rows[position];
  m_rows.erase(m_rows.begin() + position);
  release(slot);
  items_changed(position, 1, 0);
}

void TableModel::clear() {
  auto rows = std::move(m_rows);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  m_rows.clear();
  // Live objects are detached while the store still exists, since their slots are addresses inside
  // its blocks.
  for (auto slot : rows) release(slot);
  m_store.reset();
  if (!rows.empty()) items_changed(0, static_cast<guint>(rows.size()), 0);
}

// Ends the list's hold on a row that has already left m_rows. A stored row's bytes stay in their
// block until the whole store goes, so removing rows does not lower get_stored_bytes().
void TableModel::release(std::uintptr_t slot) {
  if (RowStore::is_stored(slot)) {
    auto found = m_live.find(slot);
    if (found == m_live.end()) return;
    RowModel* row = found->second;
    m_live.erase(found);
    row->detach_from_model();
    return;
  }
  RowData* data = as_data(slot);
  // With an object alive the RowData is left to it; without one, nobody else would free it.
  if (data->handle) data->handle->detach_from_model();
  else delete data;
}

void TableModel::append_text_row(const char* const* cells, const std::size_t* lengths) {
  // The first row fixes the layout: the cell count and the types are taken now, so later edits to
  // m_columns do not change how stored cells are read. After clear() the next row takes them
  // afresh.
  if (!m_store) {
    m_stored_types.clear();
    for (const auto& column : m_columns) m_stored_types.push_back(column->get_data_type());
    m_store = std::make_unique<RowStore>(m_columns.size() + m_carried.size());
  }
  m_rows.push_back(m_store->append(cells, lengths));
}

void TableModel::set_carried_columns(std::vector<std::size_t> of) {
  // The store's cell count already includes the carried cells, so it cannot change once a row is
  // in.
  g_return_if_fail(!m_store);
  m_carried = std::move(of);
}

// Needs a store, which holds whenever a stored slot is at hand.
std::size_t TableModel::stored_values() const { return m_store->get_n_columns() - m_carried.size(); }

// With 3 columns and m_carried = {2}, rows have 4 cells, stored_values() is 3, and column 2 gives
// cell 3. Carried cells follow the values, so 0 can mean none.
std::size_t TableModel::carried_cell(std::size_t column) const {
  for (std::size_t k = 0; k < m_carried.size(); ++k)
    if (m_carried[k] == column) return stored_values() + k;
  return 0;
}

std::size_t TableModel::get_stored_bytes() const { return m_store ? m_store->get_allocated() : 0; }

// Hints go stale when rows are inserted or removed before them, so one is believed only if the
// slot matches; otherwise the whole list is searched. A slot not found gives m_rows.size().
std::size_t TableModel::position_of(std::uintptr_t slot, std::size_t hint) const {
  if (hint < m_rows.size() && m_rows[hint] == slot) return hint;
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i] == slot) return i;
  return m_rows.size();
}

int TableModel::index_of(const RowModel& row) const {
  if (row.m_model != this) return -1;
  const auto slot = row.m_data ? reinterpret_cast<std::uintptr_t>(row.m_data) : row.m_slot;
  const std::size_t position = position_of(slot, row.m_hint);
  if (position >= m_rows.size()) return -1;
  // Remembered so that the next lookup does not search again.
  row.m_hint = position;
  return static_cast<int>(position);
}

// Replaces a stored row by an editable one at the same position. The list takes ownership of data,
// and the m_live entry goes because its key no longer names a row in the list.
void TableModel::adopt(RowModel& row, std::uintptr_t old_slot, RowData* data) {
  std::size_t position = position_of(old_slot, row.m_hint);
  g_assert(position < m_rows.size());
  m_rows[position] = reinterpret_cast<std::uintptr_t>(data);
  m_live.erase(old_slot);
  row.m_slot = 0;
  row.m_data = data;
  row.m_hint = position;
}

ValuePtr TableModel::stored_value(std::uintptr_t slot, std::size_t column) const {
  DataType type = m_stored_types[column];
  auto cell = m_store->cell(slot, column);
  if (!cell) return ValueNull::create(type);
  return value_from_stored(type, *cell);
}

GType TableModel::get_item_type_vfunc() { return RowModel::get_type(); }

guint TableModel::get_n_items_vfunc() { return get_n_rows(); }

gpointer TableModel::get_item_vfunc(guint position) {
  try {
    auto row = get_row(position);
    if (!row) return nullptr;
    // The caller of a GListModel's get_item owns one reference; the RefPtr drops its own on
    // return.
    row->reference();
    return row->gobj();
  } catch (const std::exception& e) {
    g_critical("TableModel::get_item: %s", e.what());
    return nullptr;
  }
}

}  // namespace orvandel::model::data
