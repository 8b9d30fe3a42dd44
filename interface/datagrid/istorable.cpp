#include "interface/datagrid/istorable.hpp"

#include <algorithm>
#include <map>

#include <giomm/error.h>
#include <glib.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/number_check.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_spatial.hpp"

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

// A row the grid added and that is not stored yet: the cells written into it, and the values it
// started with (a viewer that changes a value in place names no column).
struct NewRow {
  std::vector<bool> written;
  Glib::RefPtr<RowModel> start;
};

GQuark new_row_quark() {
  static const GQuark quark = g_quark_from_static_string("COLUMN.NEW");
  return quark;
}

NewRow* new_row_of(const RowModel& row) {
  return static_cast<NewRow*>(g_object_get_qdata(G_OBJECT(const_cast<RowModel&>(row).gobj()), new_row_quark()));
}

void attach_new_row(RowModel& row, std::vector<bool> written, const Glib::RefPtr<RowModel>& start) {
  g_object_set_qdata_full(G_OBJECT(row.gobj()), new_row_quark(), new NewRow{std::move(written), start},
                          [](gpointer data) { delete static_cast<NewRow*>(data); });
}

void forget_new_row(RowModel& row) { g_object_set_qdata(G_OBJECT(row.gobj()), new_row_quark(), nullptr); }

// The refused cells of a row: column index and why.
using Refusals = std::map<unsigned, std::string>;

GQuark refusals_quark() {
  static const GQuark quark = g_quark_from_static_string("COLUMN.REFUSED");
  return quark;
}

Refusals* refusals_of(const RowModel& row) {
  return static_cast<Refusals*>(g_object_get_qdata(G_OBJECT(const_cast<RowModel&>(row).gobj()), refusals_quark()));
}

Refusals& own_refusals(RowModel& row) {
  if (auto* refusals = refusals_of(row)) return *refusals;
  auto* refusals = new Refusals();
  g_object_set_qdata_full(G_OBJECT(row.gobj()), refusals_quark(), refusals,
                          [](gpointer data) { delete static_cast<Refusals*>(data); });
  return *refusals;
}

void drop_refusals(RowModel& row) { g_object_set_qdata(G_OBJECT(row.gobj()), refusals_quark(), nullptr); }

// A refused text as a notice shows it: whole when it is short; else its start and its length, so that
// a file pasted into a cell costs the notice (a label and its tooltip) nothing.
std::string shown_refused(std::string_view text, bool quoted) {
  constexpr int HEAD = 40;
  const char* start = text.data();
  const char* end = start + text.size();
  const char* cut = start;
  for (int n = 0; cut && cut < end && n < HEAD; ++n) cut = g_utf8_find_next_char(cut, end);
  if (!cut || cut >= end) return quoted ? "\"" + std::string(text) + "\"" : std::string(text);
  const std::string head(start, cut);
  const auto length = g_utf8_strlen(start, static_cast<gssize>(text.size()));
  return quoted ? Glib::ustring::compose(_("\"%1\u2026\" (%2 characters)"), head, length).raw()
                : Glib::ustring::compose(_("%1\u2026 (%2 characters)"), head, length).raw();
}

bool generated_at(const TableModel* origin, unsigned index) {
  return origin && index < origin->get_n_columns() &&
         origin->get_columns()[index]->has_flag(model::data::COLUMN_GENERATED);
}

// A column whose value the server gives a new row: its AUTO_INCREMENT number, a default it works out
// (CURRENT_TIMESTAMP, uuid()), or the time of the row's last change. A copy of a row leaves it to the
// server as a new row does.
bool is_servers(const model::data::ColumnModel& column, const std::vector<std::string>& updated_by_server) {
  const auto& declared = column.get_default();
  const std::string& name = column.get_original_name().empty() ? column.get_name() : column.get_original_name();
  return column.has_flag(model::data::COLUMN_AUTO_INCREMENT) || (declared && !declared->expression.empty()) ||
         std::find(updated_by_server.begin(), updated_by_server.end(), name) != updated_by_server.end();
}

// Types whose values have no empty form: an empty text there means no value at all.
bool takes_empty_text(model::data::DataType type) {
  return model::data::is_text_type(type) || (model::data::is_binary_type(type) && type != model::data::DataType::BIT);
}

// A BIT or a geometry as typed, or null when the server could not store it as meant: a geometry's
// text its ST_GeomFromText answers with NULL, a number too wide for the BIT.
model::data::ValuePtr checked_value(const model::data::ColumnPtr& column, const model::data::ValuePtr& old,
                                    model::data::DataType type, std::string_view text) {
  if (type == model::data::DataType::BIT) {
    auto number = model::data::bit_text::read(text);
    if (!number || (column && !model::data::bit_text::fits(*number, column->get_data_size()))) return nullptr;
    return model::data::ValueBinary::create(model::data::bit_text::bytes_of(*number), type);
  }
  // Text without an SRID keeps the cell's: the cell shows its geometry without it.
  auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(old.get());
  const std::uint32_t srid = spatial && !spatial->get_is_null() ? spatial->get_srid().value_or(0) : 0;
  auto bytes = model::data::ValueSpatial::parse(text, srid);
  return bytes ? model::data::ValueSpatial::create(std::move(*bytes), type) : nullptr;
}

}  // namespace

Glib::RefPtr<RowModel> IStorable::get_original(const RowModel& row) {
  auto* data = g_object_get_qdata(G_OBJECT(const_cast<RowModel&>(row).gobj()), original_quark());
  if (!data) return {};
  return Glib::make_refptr_for_instance(dynamic_cast<RowModel*>(Glib::wrap_auto(G_OBJECT(g_object_ref(data)), false)));
}

bool IStorable::same_value(const model::data::ValuePtr& x, const model::data::ValuePtr& y) {
  const bool xn = !x || x->get_is_null(), yn = !y || y->get_is_null();
  if (xn || yn) return xn == yn;
  // A geometry's text leaves out its SRID.
  auto* xs = dynamic_cast<const model::data::ValueSpatial*>(x.get());
  auto* ys = dynamic_cast<const model::data::ValueSpatial*>(y.get());
  if (xs && ys) return xs->get_bytes() == ys->get_bytes();
  return x->to_string() == y->to_string();
}

void IStorable::redraw_row(const Glib::RefPtr<RowModel>& row) {
  auto origin = get_model_origin();
  const int index = origin && row ? origin->index_of(*row) : -1;
  if (index >= 0) origin->notify_items_changed(static_cast<guint>(index), 1, 1);
}

bool IStorable::same_values(RowModel& a, RowModel& b) {
  if (a.get_n_values() != b.get_n_values()) return false;
  for (std::size_t i = 0; i < a.get_n_values(); ++i)
    if (!same_value(a.get_value_at(i), b.get_value_at(i))) return false;
  return true;
}

std::optional<std::vector<bool>> IStorable::get_written(const RowModel& row) {
  if (auto* fresh = new_row_of(row)) return fresh->written;
  return std::nullopt;
}

void IStorable::mark_written(RowModel& row, unsigned index, bool written) {
  auto* fresh = new_row_of(row);
  if (fresh && index < fresh->written.size()) fresh->written[index] = written;
}

model::data::ColumnPtr IStorable::column_at(unsigned index) const {
  auto origin = get_model_origin();
  return origin && index < origin->get_n_columns() ? origin->get_columns()[index] : nullptr;
}

model::data::ValuePtr IStorable::value_of_text(const RowModel& row, unsigned index, unsigned data_type,
                                               std::string_view value) const {
  const auto type = static_cast<model::data::DataType>(data_type);
  auto column = column_at(index);
  if (!value.empty() && (type == model::data::DataType::BIT || model::data::is_spatial_type(type))) {
    // Typing passes through an empty text (NULL): the value before the edit holds the SRID to keep.
    auto current = row.get_value_at(index);
    auto original = get_original(row);
    if ((!current || current->get_is_null()) && original && index < original->get_n_values())
      current = original->get_value_at(index);
    return checked_value(column, current, type, value);
  }
  if (!value.empty() && model::data::check_number(type, value, column.get()) != model::data::NumberCheck::NUMBER)
    return nullptr;
  // A number stands as the server stores it: a YEAR typed 0 is 2000, " 5" is 5.
  if (!value.empty())
    return model::data::ivalue_factory(type, model::data::stored_number_text(type, value, column.get()));
  if (takes_empty_text(type)) return model::data::ivalue_factory(type, value);
  // A new row's AUTO_INCREMENT column holds NULL until the server numbers it.
  const bool numbered =
      column && column->has_flag(model::data::COLUMN_AUTO_INCREMENT) && row.get_version() == model::data::ROW_INSERTED;
  if (column && column->has_flag(model::data::COLUMN_NOT_NULL) && !numbered) return nullptr;
  return model::data::ValueNull::create(type);
}

int IStorable::index_in(const TableModel& model, const RowModel& row) { return model.index_of(row); }

bool IStorable::update(const Glib::RefPtr<RowModel>& row, unsigned index, unsigned data_type, std::string_view value) {
  g_return_val_if_fail(row, false);
  if (generated_at(get_model_origin().get(), index)) return false;
  auto column = column_at(index);
  const auto type = static_cast<model::data::DataType>(data_type);
  // Checked once: a refused text may be a whole file pasted.
  const bool number = !value.empty() && type != model::data::DataType::BIT && !model::data::is_spatial_type(type);
  const auto check = number ? model::data::check_number(type, value, column.get()) : model::data::NumberCheck::NUMBER;
  auto stored = check == model::data::NumberCheck::NUMBER ? value_of_text(*row, index, data_type, value) : nullptr;
  if (!stored) {
    const std::string name = column ? column->get_name() : std::string();
    auto origin = get_model_origin();
    const int at = origin ? origin->index_of(*row) + 1 : 0;
    Glib::ustring notice;
    if (value.empty()) notice = Glib::ustring::compose(_("%1 cannot be empty: the column takes no NULL"), name);
    else if (type == model::data::DataType::BIT)
      notice = Glib::ustring::compose(
          _("Row %1, column %2: %3 is not a number of %4 bits (type it in decimal, as 0x\u2026 or as b'\u2026')"), at,
          name, shown_refused(value, true), column ? column->get_data_size() : 64);
    else if (model::data::is_spatial_type(type))
      notice = Glib::ustring::compose(
          _("Row %1, column %2: %3 is not well-known text the server reads, such as POINT(1 2), perhaps after SRID=n;"),
          at, name, shown_refused(value, true));
    // A text the server would read as 0, or clip, is no value of the column in any SQL mode.
    else if (check == model::data::NumberCheck::OUT_OF_RANGE)
      notice = Glib::ustring::compose(_("%1 cannot hold %2: it is out of the column's range"), name,
                                      shown_refused(value, false));
    else notice = Glib::ustring::compose(_("%1 takes a number: %2 is not one"), name, shown_refused(value, true));
    refuse(row, index, notice);
    return false;
  }
  update_value(row, index, stored);
  return true;
}

void IStorable::update_value(const Glib::RefPtr<RowModel>& row, unsigned index, model::data::ValuePtr value) {
  g_return_if_fail(row && value);
  // The server computes a generated column: a value typed for it could never be saved.
  if (generated_at(get_model_origin().get(), index)) return;
  if (row->get_version() == model::data::ROW_UNCHANGED) row->set_version(model::data::ROW_UPDATED);
  if (index < row->get_n_values()) row->set_value_at(index, std::move(value));
  mark_written(*row, index);
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
  forget_refusal(row, index);
  show_notice(refusals_notice());
  update_dirty(true);
}

std::string IStorable::get_refusal(const RowModel& row, unsigned index) {
  auto* refusals = refusals_of(row);
  if (!refusals) return {};
  auto found = refusals->find(index);
  return found == refusals->end() ? std::string() : found->second;
}

void IStorable::refuse(const Glib::RefPtr<RowModel>& row, unsigned index, const std::string& notice) {
  own_refusals(*row)[index] = notice;
  std::erase_if(m_refused, [&](const Refused& cell) { return cell.row == row && cell.index == index; });
  m_refused.push_back({row, index});
  show_notice(refusals_notice());
  if (!get_data_dirty()) update_dirty(true);
}

void IStorable::forget_refusal(const Glib::RefPtr<RowModel>& row, unsigned index) {
  auto* refusals = refusals_of(*row);
  if (!refusals || !refusals->erase(index)) return;
  if (refusals->empty()) drop_refusals(*row);
  std::erase_if(m_refused, [&](const Refused& cell) { return cell.row == row && cell.index == index; });
  // The notice of the last refusal stays until something else is said.
  if (!m_refused.empty()) show_notice(refusals_notice());
}

void IStorable::forget_refusals(const Glib::RefPtr<RowModel>& row) {
  if (!refusals_of(*row)) return;
  drop_refusals(*row);
  std::erase_if(m_refused, [&](const Refused& cell) { return cell.row == row; });
  show_notice(refusals_notice());
}

void IStorable::forget_refusals_elsewhere() {
  auto origin = get_model_origin();
  Rows gone;
  for (const auto& cell : m_refused)
    if ((!origin || origin->index_of(*cell.row) < 0) && std::find(gone.begin(), gone.end(), cell.row) == gone.end())
      gone.push_back(cell.row);
  for (const auto& row : gone) forget_refusals(row);
  if (!gone.empty() && get_data_dirty()) settle_dirty();
}

std::string IStorable::refusals_notice() const {
  if (m_refused.empty()) return {};
  const auto& last = m_refused.back();
  const std::string notice = get_refusal(*last.row, last.index);
  if (m_refused.size() == 1) return notice;
  return Glib::ustring::compose(_("%1 (%2 cells refused what was put into them; they are marked)"), notice,
                                m_refused.size());
}

void IStorable::check_refusals() const {
  if (m_refused.empty() || m_leaving) return;
  // A page of refused cells is not read in a message box: the first few name the others.
  constexpr std::size_t NAMED = 8;
  auto origin = get_model_origin();
  std::string cells;
  for (std::size_t i = 0; i < m_refused.size() && i < NAMED; ++i) {
    const auto& cell = m_refused[i];
    auto column = column_at(cell.index);
    const int at = origin ? origin->index_of(*cell.row) : -1;
    const std::string place =
        at < 0
            ? Glib::ustring::compose(_("column %1"), column ? column->get_name() : std::string()).raw()
            : Glib::ustring::compose(_("row %1, column %2"), at + 1, column ? column->get_name() : std::string()).raw();
    cells += (cells.empty() ? "" : "; ") + place;
  }
  if (m_refused.size() > NAMED) cells += "; \u2026";
  const auto& first = m_refused.front();
  const Glib::ustring message =
      m_refused.size() == 1
          ? Glib::ustring::compose(_("%1 holds a refused text (%2): type a value the column takes, or discard the "
                                     "edits. Nothing was saved."),
                                   cells, get_refusal(*first.row, first.index))
          : Glib::ustring::compose(_("%1 cells hold refused texts (%2): type values their columns take, or discard "
                                     "the edits. Nothing was saved."),
                                   m_refused.size(), cells);
  throw Gio::Error(Gio::Error::INVALID_DATA, message);
}

void IStorable::update_direct(const Glib::RefPtr<RowModel>& row) {
  g_return_if_fail(row);
  if (row->get_version() == model::data::ROW_UNCHANGED) row->set_version(model::data::ROW_UPDATED);
  if (auto* fresh = new_row_of(*row); fresh && fresh->start)
    for (std::size_t i = 0; i < fresh->written.size() && i < row->get_n_values(); ++i)
      if (!same_value(row->get_value_at(i), fresh->start->get_value_at(i))) fresh->written[i] = true;
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
  IStorable::redraw_row(row);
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
  CellEdit cell{row, index, row ? row->get_value_at(index) : nullptr, row ? row->get_version() : 0, false, false, {}};
  g_return_val_if_fail(row, cell);
  cell.refusal = get_refusal(*row, index);
  cell.first = !get_original(*row) && cell.version == model::data::ROW_UNCHANGED;
  if (auto written = get_written(*row); written && index < written->size()) cell.written = (*written)[index];
  edit(row);
  return cell;
}

void IStorable::cancel_cell_edit(const CellEdit& cell) {
  g_return_if_fail(cell.row);
  auto& row = *cell.row;
  if (cell.value && cell.index < row.get_n_values()) row.set_value_at(cell.index, cell.value);
  mark_written(row, cell.index, cell.written);
  // What was typed is taken back, its refusal with it; one from before the edit stands again.
  if (cell.refusal.empty()) forget_refusal(cell.row, cell.index);
  else if (get_refusal(row, cell.index) != cell.refusal) refuse(cell.row, cell.index, cell.refusal);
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

void IStorable::adopt_new_row(const Glib::RefPtr<RowModel>& row) {
  g_return_if_fail(row);
  attach_new_row(*row, std::vector<bool>(row->get_n_values(), false), row->clone());
  if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end()) m_changed.push_back(row);
}

void IStorable::append() {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  auto row = origin->new_row();
  origin->append(row);
  adopt_new_row(row);
  update_dirty(true);
  update_active(origin, row, -1, StoreAction::APPEND);
}

void IStorable::row_new_and_insert(int index) {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  auto row = origin->new_row();
  origin->insert(row, index);
  adopt_new_row(row);
  update_dirty(true);
  update_active(origin, row, index, StoreAction::INSERT);
}

void IStorable::row_new_and_clone(int index) {
  auto origin = get_model_origin();
  g_return_if_fail(origin);
  if (origin->get_n_rows() == 0) return;
  const guint source = index < 0 || static_cast<guint>(index) >= origin->get_n_rows() ? origin->get_n_rows() - 1
                                                                                      : static_cast<guint>(index);
  auto from = origin->get_row(source);
  auto copy = from->clone();
  auto fresh = origin->new_row();
  // What the source holds is written; a source not stored yet passes on only what was written into it.
  std::vector<bool> written = get_written(*from).value_or(std::vector<bool>(copy->get_n_values(), true));
  written.resize(copy->get_n_values(), true);
  const auto& columns = origin->get_columns();
  for (std::size_t i = 0; i < columns.size() && i < copy->get_n_values(); ++i)
    if (is_servers(*columns[i], m_updated_by_server)) {
      auto start = fresh->get_value_at(i);
      copy->set_value_at(i, start ? start->clone() : model::data::ValueNull::create(columns[i]->get_data_type()));
      written[i] = false;
    }
  origin->insert(copy, index);
  copy->set_version(model::data::ROW_INSERTED);
  attach_new_row(*copy, std::move(written), fresh);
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
  // Nothing of a deleted row is left to mend.
  forget_refusals(row);
  // A row that never reached the server has nothing to delete there.
  if (!inserted) m_cache.push_back(row);
  update_dirty(true);
  update_active(origin, row, index, StoreAction::DELETE);
}

void IStorable::discard() {
  m_cache.clear();
  for (auto& cell : m_refused) drop_refusals(*cell.row);
  if (!m_refused.empty()) show_notice({});
  m_refused.clear();
  for (auto& row : m_changed) {
    g_object_set_qdata(G_OBJECT(row->gobj()), original_quark(), nullptr);
    forget_new_row(*row);
  }
  m_changed.clear();
  m_saving.clear();
  update_dirty(false);
  update_active(get_model_origin(), {}, 3, StoreAction::UPDATE);
}

void IStorable::mark_saved(const Glib::RefPtr<RowModel>& row, const Glib::RefPtr<RowModel>& stored) {
  g_return_if_fail(row);
  if (auto original = get_original(*row)) std::erase(m_cache, original);
  if (row->get_version() == model::data::ROW_DELETED) std::erase(m_cache, row);
  // Stored now: the server holds every column.
  forget_new_row(*row);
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

IStorable::Rows IStorable::get_rows_to_save() const {
  Rows rows;
  for (auto& row : get_pending_rows()) {
    if (std::find(m_saving.begin(), m_saving.end(), row) != m_saving.end()) continue;
    if (m_leaving && row->get_version() != model::data::ROW_DELETED) {
      // A delete is sent at once; the row being entered is sent when it is left in its turn.
      if (row == m_entering) continue;
      // A row with a refused cell waits for it to be mended: sent now it would lose what was meant.
      if (refusals_of(*row)) continue;
      // Nothing was asked of a new row nothing was written into.
      auto written = get_written(*row);
      if (written && std::none_of(written->begin(), written->end(), [](bool w) { return w; })) continue;
    }
    rows.push_back(row);
  }
  return rows;
}

void IStorable::begin_saving(const Rows& rows) {
  for (const auto& row : rows)
    if (std::find(m_saving.begin(), m_saving.end(), row) == m_saving.end()) m_saving.push_back(row);
}

void IStorable::end_saving(const Rows& rows) {
  for (const auto& row : rows) std::erase(m_saving, row);
}

}  // namespace orvandel::interface::datagrid
