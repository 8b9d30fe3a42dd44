/*
 * Gives one row two forms behind the same methods. While m_data is null the row is still in the
 * model's store: reads go through m_slot, and value objects already handed out sit in m_cache.
 * Once m_data is set, it alone holds the values and the version. Edits pass through materialize(),
 * which moves a stored row to the second form and gives the model ownership; a detached row owns
 * its data through m_own. A non-zero revision marks a value changed in place, so the stored text
 * and carried bytes no longer speak for that cell.
 */
#include "marnel/data/row_model.hpp"

#include <glib.h>

#include "marnel/data/row_data.hpp"
#include "marnel/data/row_store.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_null.hpp"

namespace orvandel::model::data {

RowModel::RowModel() : Glib::ObjectBase("OrvandelModelDataRowModel"), Glib::Object() {}

RowModel::~RowModel() {
  if (!m_model) return;
  // A value changed in place while the row was still stored must outlive this object.
  if (!m_data && cache_changed()) materialize();
  // The model keeps the data after this object is gone, so only the pointer back to it is cleared;
  // a row still stored has its slot forgotten instead.
  if (m_data) m_data->handle = nullptr;
  else m_model->forget(m_slot);
}

GType RowModel::get_type() {
  // Registering the class once, before any other thread can make a row, keeps registration race-free.
  static const GType type = [] {
    // The probe has no model, so its destructor returns at once.
    auto probe = Glib::make_refptr_for_instance(new RowModel());
    return G_OBJECT_TYPE(probe->gobj());
  }();
  return type;
}

Glib::RefPtr<RowModel> RowModel::create(std::size_t n_values) {
  std::vector<ValuePtr> values;
  values.reserve(n_values);
  for (std::size_t i = 0; i < n_values; ++i) values.push_back(ValueNull::create());
  return create_with_values(std::move(values));
}

Glib::RefPtr<RowModel> RowModel::create_with_values(std::vector<ValuePtr> values, int version) {
  // Runs the guarded registration before this call constructs its own row.
  get_type();
  auto row = Glib::make_refptr_for_instance(new RowModel());
  row->m_own = std::make_unique<detail::RowData>();
  row->m_own->version = version;
  row->m_own->values = std::move(values);
  row->m_data = row->m_own.get();
  return row;
}

std::size_t RowModel::get_n_values() const {
  if (m_data) return m_data->values.size();
  return m_model->stored_values();
}

ValuePtr RowModel::get_value_at(std::size_t index) const {
  if (m_data) return index < m_data->values.size() ? m_data->values[index] : nullptr;
  std::size_t n = m_model->stored_values();
  if (index >= n) return nullptr;
  if (m_cache.empty()) m_cache.resize(n);
  // An empty cache entry means not read yet; keeping the object lets later calls return the same
  // one, with changes made to it.
  if (!m_cache[index]) m_cache[index] = m_model->stored_value(m_slot, index);
  return m_cache[index];
}

std::optional<std::string_view> RowModel::get_text_at(std::size_t index) const {
  const ValueObject* value = nullptr;
  if (m_data) {
    if (index >= m_data->values.size()) return std::nullopt;
    value = m_data->values[index].get();
  } else {
    if (index >= m_model->stored_values()) return std::nullopt;
    // A cached value at revision 0 still equals the store, so its text is taken from there; only a
    // changed one answers for itself.
    if (index < m_cache.size() && m_cache[index] && m_cache[index]->get_revision() != 0) value = m_cache[index].get();
    else return m_model->m_store->cell(m_slot, index);
  }
  if (!value || value->get_is_null()) return std::nullopt;
  return value->get_stored();
}

std::optional<std::string_view> RowModel::get_carried_at(std::size_t index) const {
  if (m_data) {
    // Both tests are needed: the pointer shows whether another value was put in the cell, the
    // revision whether the same one was changed in place.
    for (const auto& carried : m_data->carried)
      if (carried.column == index && index < m_data->values.size() && m_data->values[index] == carried.value &&
          carried.value->get_revision() == 0)
        return carried.bytes;
    return std::nullopt;
  }
  if (!m_model || !m_model->m_store) return std::nullopt;
  const std::size_t cell = m_model->carried_cell(index);
  // Cell 0 stands for a column without carried bytes.
  if (cell == 0) return std::nullopt;
  if (index < m_cache.size() && m_cache[index] && m_cache[index]->get_revision() != 0) return std::nullopt;
  return m_model->m_store->cell(m_slot, cell);
}

// The caller may change anything through the reference, so the row leaves the store even if it is
// only read.
std::vector<ValuePtr>& RowModel::get_values() { return materialize().values; }

void RowModel::set_value_at(std::size_t index, ValuePtr value) {
  auto& data = materialize();
  g_return_if_fail(index < data.values.size());
  data.values[index] = value ? std::move(value) : ValueNull::create();
}

int RowModel::get_version() const { return m_data ? m_data->version : ROW_UNCHANGED; }

void RowModel::set_version(int version) {
  // A stored row already reports ROW_UNCHANGED, so setting that must not cost it its place in the
  // store.
  if (!m_data && version == ROW_UNCHANGED) return;
  materialize().version = version;
}

Glib::RefPtr<RowModel> RowModel::clone() const {
  std::size_t n = get_n_values();
  std::vector<ValuePtr> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    // An unread cell is made straight from the store, which avoids filling this row's cache only
    // to clone from it.
    if (!m_data && !(i < m_cache.size() && m_cache[i])) {
      values[i] = m_model->stored_value(m_slot, i);  // already a value of its own
    } else {
      auto value = get_value_at(i);
      values[i] = value ? value->clone() : ValueNull::create();
    }
  }
  auto copy = create_with_values(std::move(values), get_version());
  // Carried bytes are tied to a value object by pointer, so they are bound anew to the copies.
  copy->m_data->carried = carried_of(copy->m_data->values);
  return copy;
}

std::vector<detail::Carried> RowModel::carried_of(const std::vector<ValuePtr>& values) const {
  std::vector<detail::Carried> carried;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto bytes = get_carried_at(i); bytes && values[i] && values[i]->get_revision() == 0)
      carried.push_back({i, std::string(*bytes), values[i]});
  return carried;
}

bool RowModel::cache_changed() const {
  for (const auto& value : m_cache)
    if (value && value->get_revision() != 0) return true;
  return false;
}

std::unique_ptr<detail::RowData> RowModel::values_from_store() {
  auto data = std::make_unique<detail::RowData>();
  std::size_t n = m_model->stored_values();
  data->values.resize(n);
  // Reuses cached objects so that pointers callers already hold remain the row's values, in-place
  // changes included.
  for (std::size_t i = 0; i < n; ++i)
    data->values[i] = i < m_cache.size() && m_cache[i] ? m_cache[i] : m_model->stored_value(m_slot, i);
  // Has to come before the cache is cleared: get_carried_at() looks there for changed values while
  // m_data is null.
  if (!m_model->m_carried.empty()) data->carried = carried_of(data->values);
  data->handle = this;
  m_cache.clear();
  m_cache.shrink_to_fit();
  return data;
}

detail::RowData& RowModel::materialize() {
  // Ownership passes to the model here; adopt() must leave m_data set, since it is dereferenced
  // next.
  if (!m_data) m_model->adopt(*this, m_slot, values_from_store().release());
  return *m_data;
}

// For a row that is in a model. With m_data set, the row takes over data the model owned, so the
// model must let go of it without deleting it.
void RowModel::detach_from_model() {
  if (m_data) {
    m_own.reset(m_data);
  } else {
    // Reads the store through m_model, which is therefore cleared last.
    m_own = values_from_store();
    m_data = m_own.get();
    m_slot = 0;
  }
  m_model = nullptr;
}

}  // namespace orvandel::model::data
