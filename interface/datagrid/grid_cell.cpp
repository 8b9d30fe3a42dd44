#include "interface/datagrid/grid_cell.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/listitem.h>
#include <gtkmm/root.h>
#include <gtkmm/text.h>

#include "interface/datagrid/igridable.hpp"
#include "interface/datagrid/istorable.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_spatial.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;

namespace {

// A cell shows the start of a long geometry's text; the viewers show it whole.
constexpr std::size_t SHOWN_CHARACTERS = 200;
// And the start of a long text: a label lays out all it holds, which for a file takes seconds.
constexpr int SHOWN_TEXT_CHARACTERS = 1000;

// The first `count` characters of the text, and whether that leaves some out.
std::string_view head_of(std::string_view text, int count, bool& cut) {
  const char* end = text.data() + text.size();
  const char* at = text.data();
  for (int n = 0; at && at < end && n < count; ++n) at = g_utf8_find_next_char(at, end);
  cut = at && at < end;
  return cut ? text.substr(0, static_cast<std::size_t>(at - text.data())) : text;
}

std::string shown_text(const model::data::ValueObject& value) {
  if (auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(&value)) {
    Glib::ustring text = spatial->to_string();
    if (text.size() > SHOWN_CHARACTERS) text = text.substr(0, SHOWN_CHARACTERS) + "\u2026";
    return text;
  }
  // A BIT shows its number in decimal, which reads back as the same bits when typed.
  auto* binary = dynamic_cast<const model::data::ValueBinary*>(&value);
  return binary && value.get_data_type() != DataType::BIT ? vossa::helpers::DatabaseHelper::summary(*binary)
                                                          : value.to_string();
}

// Marks a cell's widget, so that a widget the grid picks is told a cell without a wrapper lookup.
GQuark cell_quark() {
  static const GQuark quark = g_quark_from_static_string("orvandel-grid-cell");
  return quark;
}

// What a BIT or geometry cell takes typed, and a geometry's SRID, which its text leaves out.
Glib::ustring forms_tip(DataType type, const model::data::ValueObject* value) {
  if (type == DataType::BIT) return _("A number: type it in decimal, as 0x\u2026 (hexadecimal) or as b'\u2026' (bits)");
  auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(value);
  const std::uint32_t srid = spatial && !spatial->get_is_null() ? spatial->get_srid().value_or(0) : 0;
  return Glib::ustring::compose(_("SRID %1. Takes well-known text such as POINT(1 2), which keeps this SRID, or "
                                  "SRID=n; before it for another"),
                                srid);
}

}  // namespace

void GridCell::show_forms(const model::data::ValueObject* value) {
  if (m_refusal.empty() && (m_type == DataType::BIT || model::data::is_spatial_type(m_type)))
    set_tooltip_text(forms_tip(m_type, value));
}

GridCell::GridCell(std::size_t index, DataType type) : m_index(index), m_type(type) {
  set_focusable(true);
  g_object_set_qdata(G_OBJECT(gobj()), cell_quark(), this);
  // Measured and placed by the cell itself (below); the box only lets the children go when it is
  // disposed.
  set_layout_manager({});
  m_label.set_xalign(0);
  append(m_label);
}

GridCell::~GridCell() {
  m_drop.disconnect();
  m_leave.disconnect();
  if (gobj()) g_object_set_qdata(G_OBJECT(gobj()), cell_quark(), nullptr);
  // The box lets its children go when it is disposed, which may come first.
  if (m_field && m_field->get_parent()) remove(*m_field);
  delete m_field;
  if (m_label.get_parent()) remove(m_label);
}

GridCell* GridCell::find(GtkWidget* widget, GtkWidget* top) {
  for (; widget && widget != top; widget = gtk_widget_get_parent(widget))
    if (auto* cell = static_cast<GridCell*>(g_object_get_qdata(G_OBJECT(widget), cell_quark()))) return cell;
  return nullptr;
}

void GridCell::for_each(GtkWidget* top, const std::function<void(GridCell&)>& visit) {
  for (auto* child = gtk_widget_get_first_child(top); child; child = gtk_widget_get_next_sibling(child)) {
    if (auto* cell = static_cast<GridCell*>(g_object_get_qdata(G_OBJECT(child), cell_quark()))) visit(*cell);
    else for_each(child, visit);
  }
}

int GridCell::get_position() const {
  if (!m_item || !m_row) return -1;
  const guint position = m_item->get_position();
  return position == GTK_INVALID_LIST_POSITION ? -1 : static_cast<int>(position);
}

Gtk::SizeRequestMode GridCell::get_request_mode_vfunc() const { return m_label.get_request_mode(); }

void GridCell::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                             int& minimum_baseline, int& natural_baseline) const {
  m_label.measure(orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
}

void GridCell::size_allocate_vfunc(int width, int height, int baseline) {
  const Gtk::Allocation whole(0, 0, width, height);
  m_label.size_allocate(whole, baseline);
  if (m_field && m_field->get_visible()) m_field->size_allocate(whole, baseline);
  // A popover the grid hangs on the cell (the members of an ENUM or SET) follows it.
  for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(gobj())); child; child = gtk_widget_get_next_sibling(child))
    if (GTK_IS_POPOVER(child)) gtk_popover_present(GTK_POPOVER(child));
}

Glib::ustring GridCell::get_text() const {
  if (m_editing) return m_field->get_text();
  if (m_cut && m_row)
    if (auto stored = m_row->get_text_at(m_index)) return std::string(*stored);
  return m_label.get_text();
}

void GridCell::set_text(const Glib::ustring& text) {
  m_label.set_text(text);
  m_cut = false;
  if (m_field) m_field->set_text(text);
}

void GridCell::start_editing() {
  if (m_editing) return;
  // A NULL is no text to type after: the field starts empty and says what the cell holds.
  Glib::ustring text;
  if (!m_null && m_cut && m_row) {
    if (auto stored = m_row->get_text_at(m_index)) text = std::string(*stored);
  } else if (!m_null) {
    text = m_label.get_text();
  }
  // The field would cut a text it cannot hold: such a value is edited in a viewer.
  if (text.bytes() > FIELD_BYTES) {
    m_signal_too_long.emit();
    return;
  }
  m_drop.disconnect();
  if (!m_field) {
    m_field = new Gtk::Text();
    helpers::SignalGuard::connect_swapped(
        m_field->gobj(), "activate", [](GridCell* self) { self->stop_editing(true); }, this);
    m_field->signal_changed().connect([this] {
      if (m_editing) m_signal_changed.emit();
    });
    // A menu or dialog may take focus for a moment: commit only when it has not come back.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect([this] { focus_left(); });
    m_field->add_controller(focus);
    helpers::SignalGuard::connect(
        m_field->gobj(), "insert-text",
        [](GtkEditable* editable, const char* added, int length, int* position, gpointer self) {
          static_cast<GridCell*>(self)->inserting(editable, added, length, position);
        },
        this);
    append(*m_field);
  } else {
    m_field->set_visible(true);
  }
  m_field->set_text(text);
  m_field->set_placeholder_text(m_null ? Glib::ustring(IGridable::null_text) : Glib::ustring());
  // The label keeps its room, so the column keeps its width; the field covers it.
  m_label.set_opacity(0);
  m_editing = true;
  add_css_class("editing");
  // The field takes keys only once it is on screen.
  if (m_field->get_mapped()) {
    m_field->grab_focus();
  } else {
    auto grab = std::make_shared<sigc::connection>();
    *grab = m_field->signal_map().connect([this, grab] {
      grab->disconnect();
      if (m_editing) m_field->grab_focus();
    });
  }
  m_signal_editing.emit();
}

void GridCell::inserting(GtkEditable* editable, const char* added, int length, const int* position) {
  if (!m_editing) return;
  const std::string_view adding(added, length < 0 ? std::strlen(added) : static_cast<std::size_t>(length));
  const char* text = gtk_editable_get_text(editable);
  const std::string_view having(text);
  if (having.size() + adding.size() <= FIELD_BYTES) return;
  // The field would keep only its first bytes: the whole text goes to the owner instead.
  g_signal_stop_emission_by_name(editable, "insert-text");
  const auto at = static_cast<std::size_t>(g_utf8_offset_to_pointer(text, *position) - text);
  overflow(having, at, at, adding);
}

void GridCell::overflow(std::string_view having, std::size_t from, std::size_t to, std::string_view text) {
  if (from == 0 && to == having.size()) return m_signal_overflow.emit(text);
  std::string whole;
  whole.reserve(having.size() - (to - from) + text.size());
  whole.append(having.substr(0, from)).append(text).append(having.substr(to));
  m_signal_overflow.emit(whole);
}

void GridCell::paste(std::string_view text) {
  if (!m_editing) return;
  auto* editable = GTK_EDITABLE(m_field->gobj());
  int start = 0, end = 0;
  gtk_editable_get_selection_bounds(editable, &start, &end);
  const char* having = gtk_editable_get_text(editable);
  const std::string_view shown(having);
  const auto from = static_cast<std::size_t>(g_utf8_offset_to_pointer(having, start) - having);
  const auto to = static_cast<std::size_t>(g_utf8_offset_to_pointer(having, end) - having);
  // Handed over whole, the field left as it is.
  if (shown.size() - (to - from) + text.size() > FIELD_BYTES) return overflow(shown, from, to, text);
  gtk_editable_delete_selection(editable);
  int position = gtk_editable_get_position(editable);
  gtk_editable_insert_text(editable, text.data(), static_cast<int>(text.size()), &position);
  if (m_editing) gtk_editable_set_position(editable, position);
}

void GridCell::focus_left() {
  if (!m_editing || m_leave.connected()) return;
  m_leave = Glib::signal_timeout().connect(
      [this] {
        auto* root = get_root();
        auto* focus = root ? root->get_focus() : nullptr;
        if (m_editing && !(focus && (focus == this || focus->is_ancestor(*this)))) stop_editing(true);
        return false;
      },
      100);
}

void GridCell::stop_editing(bool commit) {
  if (!m_editing) return;

  m_leave.disconnect();
  // The keyboard comes back to the cell only from its own field: a click or Tab into another cell
  // keeps it there.
  auto* root = get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  const bool focused = focus && (focus == this || focus->is_ancestor(*this));
  if (commit) {
    m_label.set_text(m_field->get_text());
    m_cut = false;
  }
  m_committed = commit;
  m_editing = false;
  m_field->set_visible(false);
  m_label.set_opacity(1);
  remove_css_class("editing");
  if (focused && get_mapped()) grab_focus();
  // The field may be in the middle of handling its own key: it goes once that is over.
  m_drop = Glib::signal_idle().connect([this] {
    drop_field();
    return false;
  });
  m_signal_editing.emit();
  if (std::exchange(m_unbound, false)) m_row.reset();
}

void GridCell::drop_field() {
  if (!m_field || m_editing) return;
  remove(*m_field);
  delete m_field;
  m_field = nullptr;
}

bool GridCell::grab_focus_vfunc() {
  if (m_editing) return m_field->grab_focus();
  return Gtk::Box::grab_focus_vfunc();
}

void GridCell::set_style(const char* style) {
  if (m_style == style) return;
  if (!m_style.empty()) remove_css_class(m_style);
  m_style = style;
  add_css_class(m_style);
}

void GridCell::on_unmap() {
  // A cell that goes away while edited keeps what was typed, and leaves no focus check pending.
  if (get_editing()) stop_editing(true);
  Gtk::Box::on_unmap();
}

void GridCell::clear_row() {
  if (m_editing) m_unbound = true;
  else m_row.reset();
}

void GridCell::fill(const Glib::RefPtr<model::data::RowModel>& row) {
  const bool blocked = m_changed.blocked();
  m_changed.block();
  // A recycled cell's edit belongs to the row it was typed into.
  if (m_editing && row != m_row) stop_editing(true);
  m_unbound = false;
  m_row = row;
  if (row && m_index < row->get_n_values()) {
    std::optional<std::string> text;
    m_cut = false;
    if (model::data::is_binary_type(m_type) || model::data::is_spatial_type(m_type)) {
      auto value = row->get_value_at(m_index);
      if (value && !value->get_is_null()) text = shown_text(*value);
      show_forms(value.get());
    } else if (auto stored = row->get_text_at(m_index)) {
      // By bytes: ustring's (pointer, count) constructor counts characters, and the store's texts
      // are not terminated. A long text shows its start; an edit takes it whole from the row.
      bool cut = false;
      const auto head = head_of(*stored, SHOWN_TEXT_CHARACTERS, cut);
      text.emplace(head.begin(), head.end());
      if (cut) *text += "\u2026";
      m_cut = cut;
    }
    m_null = !text;
    // The field being typed into keeps its text: only the label behind it follows the row.
    m_label.set_text(text ? Glib::ustring(*text) : Glib::ustring(IGridable::null_text));
    set_style(text ? IGridable::cell_class(m_type) : "datagrid-dbnull");
  }
  show_pending();
  if (!blocked) m_changed.unblock();
}

void GridCell::show_pending() {
  const int version = m_row ? m_row->get_version() : model::data::ROW_UNCHANGED;
  const bool pending = version == model::data::ROW_INSERTED || version == model::data::ROW_UPDATED;
  if (pending != has_css_class("datagrid-dirty")) {
    if (pending) add_css_class("datagrid-dirty");
    else remove_css_class("datagrid-dirty");
  }
  // A cell that refused what was put into it says so until it is mended; its field while typed into.
  const std::string refusal = m_row ? IStorable::get_refusal(*m_row, static_cast<unsigned>(m_index)) : std::string();
  if (m_field) {
    if (refusal.empty()) m_field->remove_css_class("error");
    else m_field->add_css_class("error");
  }
  if (refusal == m_refusal) return;
  m_refusal = refusal;
  if (refusal.empty()) {
    remove_css_class("datagrid-refused");
    set_tooltip_text({});
    if (m_row && m_index < m_row->get_n_values()) show_forms(m_row->get_value_at(m_index).get());
  } else {
    add_css_class("datagrid-refused");
    set_tooltip_text(refusal);
  }
}

}  // namespace orvandel::interface::datagrid
