/*
 * Renders the bound table as text in a non-editable code editor. Binding changes and filter
 * changes both end in update_view_content, which has build_text make the whole text anew from the
 * model and hands it to the editor. The filter lives in m_filter and is mirrored in the action's
 * state for the menu. The drop-down is made in the constructor and moves in and out of the
 * toolbar, while the editor appears only with the first initialize; until then set_text does
 * nothing.
 */
#include "interface/datagrid/viewers/transpose_viewer.hpp"

#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/i18n.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>
#include <gtksourceview/gtksource.h>

#include "interface/app/app_formats.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::interface::datagrid {

using vossa::foundation::AsyncCallback;

namespace {

// A missing value and a NULL one read the same, so every row still yields an entry and positions
// stay aligned.
std::string cell_text(const model::data::ValuePtr& value) {
  if (!value || value->get_is_null()) return "(Null)";
  return value->to_string();
}

}  // namespace

TransposeViewer::TransposeViewer() {
  set_name("transpose");
  m_actions = Gio::SimpleActionGroup::create();
  m_filter_action =
      Gio::SimpleAction::create("filter", Glib::VARIANT_TYPE_STRING, Glib::Variant<Glib::ustring>::create("active"));
  // The handler must store the state through set_filter, as a stateful action with its own
  // "activate" handler does not change it by itself.
  m_filter_action->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    set_filter(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
  });
  m_actions->add_action(m_filter_action);
  insert_action_group("TransposeViewer", m_actions);

  std::vector<Glib::ustring> names;
  // Only the labels go into the list; the keys are left behind, and the order is that of plains().
  for (const auto& [key, label] : app::AppFormats::plains()) names.push_back(label);
  m_dropdown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(names));
  m_dropdown->set_enable_search(true);
  m_dropdown->set_valign(Gtk::Align::CENTER);
  // The toolbar holds the drop-down only while the page shows; the viewer owns it throughout. A
  // sunk reference, so that it goes with the viewer even if it never reached a toolbar.
  g_object_ref_sink(m_dropdown->gobj());
}

// Gives back the reference sunk in the constructor; a toolbar that still holds the drop-down has
// its own.
TransposeViewer::~TransposeViewer() { m_dropdown->unreference(); }

void TransposeViewer::initialize(Gtk::Box& toolbar) {
  // Must come before the m_initialized test: deactivate takes the drop-down out, and a later
  // initialize has to put it back. The parent test keeps it from being added twice.
  if (!m_dropdown->get_parent()) toolbar.append(*m_dropdown);
  if (m_initialized) return;
  m_code = Gtk::make_managed<editor::CodeView>();
  // Without the settings service (a bare test) the editor works as a plain one.
  if (auto setting = helpers::ServiceHelper::setting()) m_code->initialize(setting, nullptr, true);
  m_view = m_code->editor;
  // Edits here would be lost: the text is made from the table, never read back.
  gtk_text_view_set_editable(GTK_TEXT_VIEW(m_view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_view), GTK_WRAP_WORD_CHAR);
  m_code->set_hexpand(true);
  m_code->set_vexpand(true);
  append(*m_code);

  auto section = Gio::Menu::create();
  auto active = Gio::MenuItem::create(_("Active"), "");
  active->set_action_and_target("TransposeViewer.filter", Glib::Variant<Glib::ustring>::create("active"));
  section->append_item(active);
  auto all = Gio::MenuItem::create(_("All"), "");
  all->set_action_and_target("TransposeViewer.filter", Glib::Variant<Glib::ustring>::create("all"));
  section->append_item(all);
  // The section joins the editor's own menu if that can be appended to; otherwise a new menu
  // holding just this section is set.
  if (auto* extra = gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(m_view)); extra && G_IS_MENU(extra)) {
    g_menu_append_section(G_MENU(extra), nullptr, G_MENU_MODEL(section->gobj()));
  } else {
    auto menu = Gio::Menu::create();
    menu->append_section(section);
    gtk_text_view_set_extra_menu(GTK_TEXT_VIEW(m_view), G_MENU_MODEL(menu->gobj()));
  }
  CellViewerBase::initialize(toolbar);
  update_view_content();
}

void TransposeViewer::deactivate(Gtk::Box& toolbar) {
  // Gtk::Box can only remove its own child, so a call with another toolbar, or a second call, does
  // nothing.
  if (m_dropdown->get_parent() == &toolbar) toolbar.remove(*m_dropdown);
}

// The callback still completes, so a caller waiting for it is not left hanging.
void TransposeViewer::import_async(const std::string&, AsyncCallback<void> callback) { complete_later(callback); }

void TransposeViewer::export_async(const std::string&, AsyncCallback<void> callback) { complete_later(callback); }

// Works before initialize as well: the redraw is dropped, but m_filter is kept and used by the
// first one.
void TransposeViewer::set_filter(const std::string& filter) {
  m_filter = filter;
  m_filter_action->set_state(Glib::Variant<Glib::ustring>::create(filter));
  update_view_content();
}

std::string TransposeViewer::get_text() const { return m_code ? m_code->get_text() : std::string(); }

void TransposeViewer::set_text(const std::string& text) {
  if (m_code) m_code->set_text(text);
}

// For rows (1, x) and (2, y), "active" with column 1 gives "x\ny\n", and "all" gives "1,2\nx,y\n",
// one line per column.
std::string TransposeViewer::build_text(const model::data::TableModel& model, int column, const std::string& filter) {
  std::string text;
  const guint rows = model.get_n_rows();
  if (filter == "active") {
    // A negative column means none is chosen; cast to std::size_t it would become a huge index.
    if (column < 0) return text;
    for (guint k = 0; k < rows; ++k) text += cell_text(model.get_row(k)->get_value_at(std::size_t(column))) + "\n";
    return text;
  }
  for (std::size_t j = 0; j < model.get_n_columns(); ++j) {
    std::string line;
    for (guint k = 0; k < rows; ++k) line += cell_text(model.get_row(k)->get_value_at(j)) + ",";
    // Each cell adds a comma, so the last one is cut. Without rows the line is empty, where
    // pop_back would be undefined, and the column gives a blank line.
    if (!line.empty()) line.pop_back();
    text += line + "\n";
  }
  return text;
}

void TransposeViewer::update_view_content() {
  if (!m_row_model || !m_table_model) return set_text("");
  set_text(build_text(*m_table_model, m_column_index, m_filter));
}

}  // namespace orvandel::interface::datagrid
