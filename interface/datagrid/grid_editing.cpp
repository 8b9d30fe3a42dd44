#include "interface/datagrid/grid_editing.hpp"

#include <utility>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/text.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/grid_rows.hpp"
#include "interface/datagrid/member_list.hpp"
#include "marnel/data/value_null.hpp"

namespace orvandel::interface::datagrid {

GridEditing::GridEditing(DataGridView& view, GridRows& rows) : m_view(view), m_rows(rows) {}

GridEditing::~GridEditing() { close(); }

void GridEditing::close() {
  set_editing_cell(nullptr);
  close_choices();
}

GridCell* GridEditing::editing_cell() const {
  return m_editing_cell ? GridCell::find(m_editing_cell, nullptr) : nullptr;
}

void GridEditing::set_editing_cell(GridCell* cell) {
  GtkWidget* widget = cell ? GTK_WIDGET(cell->gobj()) : nullptr;
  if (widget == m_editing_cell) return;
  if (m_editing_cell)
    g_object_remove_weak_pointer(G_OBJECT(m_editing_cell), reinterpret_cast<gpointer*>(&m_editing_cell));
  m_editing_cell = widget;
  if (m_editing_cell) g_object_add_weak_pointer(G_OBJECT(m_editing_cell), reinterpret_cast<gpointer*>(&m_editing_cell));
}

void GridEditing::commit_edit() {
  auto* cell = editing_cell();
  if (cell && cell->get_editing()) cell->stop_editing(true);
}

Glib::ustring GridEditing::get_read_only_notice() const {
  return m_notice && m_notice->get_visible() ? m_label_notice->get_text() : Glib::ustring();
}

void GridEditing::show_notice(const std::string& text) {
  if (text.empty()) {
    if (m_notice) m_notice->set_visible(false);
    return;
  }
  // Right under the rows, across the whole grid: a refusal is read where the user looks, and its
  // lines wrap at any width of the window.
  if (!m_notice) {
    m_notice = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    m_notice->add_css_class("datagrid-notice");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-warning-symbolic");
    icon->set_valign(Gtk::Align::START);
    m_label_notice = Gtk::make_managed<Gtk::Label>();
    m_label_notice->set_wrap(true);
    m_label_notice->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    m_label_notice->set_xalign(0);
    m_label_notice->set_hexpand(true);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_icon_name("window-close-symbolic");
    close->add_css_class("flat");
    close->set_valign(Gtk::Align::START);
    close->set_tooltip_text(_("Hide this notice"));
    close->signal_clicked().connect([this] { m_notice->set_visible(false); });
    m_notice->append(*icon);
    m_notice->append(*m_label_notice);
    m_notice->append(*close);
    if (auto* root = m_notice_after ? dynamic_cast<Gtk::Box*>(m_notice_after->get_parent()) : nullptr)
      root->insert_child_after(*m_notice, *m_notice_after);
  }
  m_label_notice->set_text(text);
  m_notice->set_visible(true);
}

void GridEditing::editable_editing_handler(GridCell& cell) {
  if (!cell.get_editing()) {
    if (m_choices && m_choices->get_parent() == &cell) close_choices();
    // Escape shows the old text again but the row already holds what was typed: take it back. An
    // edit that ends on the value it started with is no change either, nor one the column refuses
    // (an empty number where it takes no NULL): the cell shows its value again.
    // Ticks are kept as a list's box keeps them: Escape closes the list, it takes nothing back.
    const bool picked = std::exchange(m_choices_picked, false);
    if (m_cell_edit && m_cell_edit->row == cell.get_row() && m_cell_edit->index == cell.get_index()) {
      const auto& row = *cell.get_row();
      const bool refused = !m_view.value_of_text(row, m_cell_edit->index, static_cast<unsigned>(cell.get_data_type()),
                                                 cell.get_text().raw());
      const bool unchanged = m_view.same_value(row.get_value_at(m_cell_edit->index), m_cell_edit->value);
      if ((!cell.get_committed() && !picked) || unchanged || refused) m_view.cancel_cell_edit(*m_cell_edit);
      // The cell shows the value as stored, in its style (NULL, a number read from "007").
      cell.fill(cell.get_row());
      m_cell_edit.reset();
    }
    if (editing_cell() == &cell) set_editing_cell(nullptr);
    return;
  }
  // One cell is edited at a time: the one left keeps what was typed into it before this one starts,
  // whenever its field noticed it lost the keyboard.
  if (auto* other = editing_cell(); other && other != &cell) other->stop_editing(true);
  // The transposed layout shares values with the loaded rows and keeps no edits: it is read-only. So
  // is a generated column, whose values the server computes.
  const bool generated = is_generated_column(cell.get_index());
  if (m_view.get_transposed() || !m_view.get_editable() || generated) {
    cell.stop_editing(false);
    // Typing into it does nothing: say why, where the user looks next.
    show_notice(!m_view.get_editable() ? _("Query results are read-only: edit the table's data instead")
                : m_view.get_transposed()
                    ? _("The transposed layout is read-only")
                    : Glib::ustring::compose(_("Column %1 is generated: the server computes its values"),
                                             m_rows.shown()->get_columns()[cell.get_index()]->get_name()));
    return;
  }
  // A cell that opens: a generated column's notice no longer holds.
  show_notice({});
  if (!cell.get_row()) return;
  set_editing_cell(&cell);
  m_cell_edit = m_view.begin_cell_edit(cell.get_row(), static_cast<unsigned>(cell.get_index()));
  open_choices(cell);
  if (m_view.get_viewer_name() != "hide" && m_rows.shown() && cell.get_index() < m_rows.shown()->get_n_columns())
    m_view.signal_viewer_bind().emit(m_rows.shown(), cell.get_row(), cell.get_index(),
                                     m_rows.shown()->get_columns()[cell.get_index()]->get_name());
}

void GridEditing::open_choices(GridCell& cell) {
  close_choices();
  m_choices_picked = false;
  if (!m_rows.shown() || cell.get_index() >= m_rows.shown()->get_n_columns()) return;
  const auto& column = *m_rows.shown()->get_columns()[cell.get_index()];
  const auto type = column.get_data_type();
  if ((type != model::data::DataType::ENUM && type != model::data::DataType::SET) || column.get_members().empty())
    return;
  auto* list = Gtk::make_managed<MemberList>(column.get_members(), type == model::data::DataType::SET,
                                             !column.has_flag(model::data::COLUMN_NOT_NULL));
  auto value = cell.get_row()->get_value_at(cell.get_index());
  list->show_value(value && !value->get_is_null() ? std::optional<std::string>(value->to_string()) : std::nullopt);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(320);
  scroll->set_child(*list);
  // Beside the cell, leaving the keys to its text field: the members may be typed as well.
  m_choices = Gtk::make_managed<Gtk::Popover>();
  m_choices->set_autohide(false);
  m_choices->set_position(Gtk::PositionType::BOTTOM);
  m_choices->set_child(*scroll);
  // A child of the cell: the focus moving into it stays in the cell being edited, and the cell
  // closes it when its edit ends (also when it goes, which ends the edit first).
  m_choices->set_parent(cell);
  m_choices_follow = cell.signal_changed().connect([list, &cell] { list->show_value(std::string(cell.get_text())); });
  const bool several = type == model::data::DataType::SET;
  list->signal_picked().connect([this, &cell, several](const std::optional<std::string>& picked) {
    auto row = cell.get_row();
    if (!cell.get_editing() || !row) return;
    const auto index = static_cast<unsigned>(cell.get_index());
    // The row takes the pick as it is (the empty member or NULL, whatever the field shows), and the
    // field only shows it.
    if (picked) m_view.update(row, index, static_cast<unsigned>(cell.get_data_type()), *picked);
    else m_view.update_value(row, index, model::data::ValueNull::create(cell.get_data_type()));
    const bool blocked = cell.changed_connection().blocked();
    cell.changed_connection().block();
    m_choices_follow.block();
    // NULL is no text: the field's placeholder says it.
    cell.get_field()->set_text(picked ? Glib::ustring(*picked) : Glib::ustring());
    cell.get_field()->set_placeholder_text(picked ? Glib::ustring() : Glib::ustring(IGridable::null_text));
    m_choices_follow.unblock();
    if (!blocked) cell.changed_connection().unblock();
    // One member is the whole value; a set is picked member by member.
    if (several && picked) {
      m_choices_picked = true;
      return;
    }
    cell.stop_editing(true);
  });
  m_choices->popup();
}

void GridEditing::close_choices() {
  m_choices_follow.disconnect();
  if (!m_choices) return;
  GtkWidget* choices = GTK_WIDGET(std::exchange(m_choices, nullptr)->gobj());
  gtk_popover_popdown(GTK_POPOVER(choices));
  // A pick ends the edit from inside the list's own handler: the list goes once that is over.
  g_object_ref(choices);
  Glib::signal_idle().connect_once([choices] {
    if (gtk_widget_get_parent(choices)) gtk_widget_unparent(choices);
    g_object_unref(choices);
  });
}

bool GridEditing::is_generated_column(std::size_t index) const {
  return !m_view.get_transposed() && m_rows.shown() && index < m_rows.shown()->get_n_columns() &&
         m_rows.shown()->get_columns()[index]->has_flag(model::data::COLUMN_GENERATED);
}

void GridEditing::editable_changed_handler(GridCell& cell) {
  if (!cell.get_row() || m_view.get_transposed() || !m_view.get_editable() || !cell.get_editing()) return;
  m_view.update(cell.get_row(), static_cast<unsigned>(cell.get_index()), static_cast<unsigned>(cell.get_data_type()),
                cell.get_text().raw());
  // The field shows at once whether its column takes what it holds.
  cell.show_pending();
}

void GridEditing::editable_overflow_handler(GridCell& cell, std::string_view text) {
  auto row = cell.get_row();
  if (!row || !cell.get_editing() || !m_cell_edit || m_cell_edit->row != row ||
      m_cell_edit->index != static_cast<unsigned>(cell.get_index()))
    return;
  // The row takes the text whole; or it refuses it, and the edit is taken back with the cell marked,
  // as a paste into the grid leaves it. The field, which could hold only its start, is done with.
  const auto index = static_cast<unsigned>(cell.get_index());
  const bool stored = m_view.update(row, index, static_cast<unsigned>(cell.get_data_type()), text);
  if (!stored) m_cell_edit->refusal = m_view.get_refusal(*row, index);
  cell.stop_editing(stored);
}

void GridEditing::editable_too_long_handler(GridCell& cell) {
  if (!m_rows.shown() || cell.get_index() >= m_rows.shown()->get_n_columns()) return;
  auto text = cell.get_row() ? cell.get_row()->get_text_at(cell.get_index()) : std::nullopt;
  const auto length = text ? g_utf8_strlen(text->data(), static_cast<gssize>(text->size())) : 0;
  show_notice(Glib::ustring::compose(
      _("%1 holds %2 characters, more than a cell edits without cutting them: edit it in the text viewer"),
      m_rows.shown()->get_columns()[cell.get_index()]->get_name(), length));
}

void GridEditing::update_cell_value(const std::optional<std::string>& new_value) {
  auto positions = m_rows.selected_positions();
  g_return_if_fail(!positions.empty());
  g_return_if_fail(!m_view.get_transposed());
  g_return_if_fail(m_rows.shown() &&
                   static_cast<std::size_t>(m_view.get_column_active()) < m_rows.shown()->get_n_columns());
  auto row = m_rows.row_at(positions.front());
  if (!row || is_generated_column(static_cast<std::size_t>(m_view.get_column_active()))) return;
  const auto type =
      m_rows.shown()->get_columns()[static_cast<std::size_t>(m_view.get_column_active())]->get_data_type();
  m_view.edit(row);
  if (new_value)
    m_view.update(row, static_cast<unsigned>(m_view.get_column_active()), static_cast<unsigned>(type), *new_value);
  else
    m_view.update_value(row, static_cast<unsigned>(m_view.get_column_active()), model::data::ValueNull::create(type));
  const int index = m_rows.shown()->index_of(*row);
  if (index >= 0) m_rows.shown()->notify_items_changed(static_cast<guint>(index), 1, 1);
}

model::data::ValuePtr GridEditing::query_cell_value() const {
  auto positions = m_rows.selected_positions();
  g_return_val_if_fail(!positions.empty(), nullptr);
  auto row = m_rows.row_at(positions.front());
  g_return_val_if_fail(row && static_cast<std::size_t>(m_view.get_column_active()) < row->get_n_values(), nullptr);
  return row->get_value_at(static_cast<std::size_t>(m_view.get_column_active()));
}

}  // namespace orvandel::interface::datagrid
