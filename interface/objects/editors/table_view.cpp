/*
 * Ties a table designer's window to a MetaTable: vendor pages edit the parts of the table, and six
 * buttons trigger named "table" actions instead of doing the work themselves. Two things decide
 * which buttons can be pressed: the editor's modified flag for Save, and the page shown together
 * with the provider name for the row buttons. The provider name is recorded when the pages are
 * built, so the move buttons are judged properly only after that step.
 */
#include "interface/objects/editors/table_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/my_sql_page_check.hpp"
#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "interface/objects/mysql/my_sql_page_foreign.hpp"
#include "interface/objects/mysql/my_sql_page_index.hpp"
#include "interface/objects/mysql/my_sql_page_option.hpp"
#include "interface/objects/mysql/my_sql_page_trigger.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/pages/itable_page.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"

namespace orvandel::interface::objects {

void TableFactory::build_pages(const ObjectEditor::AddPage& add, const std::string& vendor) {
  // The match is exact, so "mysql" in lower case would add no pages.
  if (vendor != "MySQL") return;
  add([] { return Gtk::make_managed<mysql::MySQLPageColumn>(); }, "orvandel-object-column", _("Columns"));
  add([] { return Gtk::make_managed<mysql::MySQLPageIndex>(); }, "orvandel-object-index", _("Indexes"));
  add([] { return Gtk::make_managed<mysql::MySQLPageForeign>(); }, "orvandel-object-foreign", _("Foreign keys"));
  add([] { return Gtk::make_managed<mysql::MySQLPageCheck>(); }, "orvandel-object-check", _("Checks"));
  add([] { return Gtk::make_managed<mysql::MySQLPageTrigger>(); }, "orvandel-object-trigger", _("Triggers"));
  add([] { return Gtk::make_managed<mysql::MySQLPageOption>(); }, "orvandel-object-option", _("Options"));
  add([] { return Gtk::make_managed<CommentPage>(); }, "orvandel-object-comment", _("Comment"));
}

// Delegates so that one builder serves both the base editor and the button lookups; two builders
// would give two separate widget trees.
TableView::TableView() : TableView(helpers::create_builder("/app/gtk/Objects/Table/table.ui")) {}

TableView::TableView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelTableView"),
      ObjectEditor(builder),
      m_button_save(helpers::get_widget<Gtk::Button>(builder, "button_save")),
      m_button_append(helpers::get_widget<Gtk::Button>(builder, "button_append")),
      m_button_insert(helpers::get_widget<Gtk::Button>(builder, "button_insert")),
      m_button_delete(helpers::get_widget<Gtk::Button>(builder, "button_delete")),
      m_button_move_up(helpers::get_widget<Gtk::Button>(builder, "button_move_up")),
      m_button_move_down(helpers::get_widget<Gtk::Button>(builder, "button_move_down")) {
  // The buttons run the "table" commands; their sensitivity follows this editor, which a command
  // group shared by every table editor cannot say.
  const std::pair<Gtk::Button*, const char*> commands[] = {
      {&m_button_save, "table.save"},           {&m_button_append, "table.row_append"},
      {&m_button_insert, "table.row_insert"},   {&m_button_delete, "table.rows_delete"},
      {&m_button_move_up, "table.rows_moveup"}, {&m_button_move_down, "table.rows_movedown"}};
  // Button and action name are captured by value because the commands array ends with the
  // constructor. GTK looks the action up from the button through its ancestors, so a "table" group
  // must be installed on one of them; without it a click does nothing.
  for (auto [button, action] : commands)
    button->signal_clicked().connect(
        [button, action] { gtk_widget_activate_action(GTK_WIDGET(button->gobj()), action, nullptr); });
  helpers::SignalGuard::connect_swapped(
      panel_gobj(), "notify::modified", [](TableView* self) { self->update_save_button(); }, this);
  // The notification reports later changes, so the first state is set by hand.
  update_save_button();
}

Gtk::Widget* TableView::get_active_page() { return get_current_page(); }

// Until the editor is ready, or when make() throws a Glib::Error, the place still has has_extend
// set but carries no text. Other exception types pass through to the caller.
contracts::ide::IKeepsPlace::Place TableView::get_place() {
  Place place;
  place.has_extend = true;
  if (!get_ready()) return place;
  try {
    place.extend = make();
  } catch (const Glib::Error&) {
    // A designer whose state makes no statement keeps none.
  }
  return place;
}

ITablePage* TableView::get_active_list() { return dynamic_cast<ITablePage*>(get_current_page()); }

// Casts to WorkPage, not ITablePage, so a page without rows can be marked too. With no current
// page the cast gives null and nothing happens.
void TableView::mark_active_changed() {
  if (auto* page = dynamic_cast<WorkPage*>(get_current_page())) page->make_dirty_and_event();
}

ObjectEditor::MetaObjectPtr TableView::create_meta() const {
  return model::meta::MetaTable::create_with_names(get_database(), get_schema(), get_object());
}

// The provider is stored before pages are added, so a page change raised while adding them already
// sees it in current_page_changed.
void TableView::build_pages(const std::string& provider) {
  m_provider = provider;
  TableFactory::build_pages(page_adder(), provider);
}

std::string TableView::load_error_format() const { return _("Failed to load table: %1"); }

// A failed table save shows the server's message as it is.
std::string TableView::save_error_format() const { return "%1"; }

std::optional<ObjectEditor::NamePrompt> TableView::name_prompt() const {
  return NamePrompt{_("Data table name"), _("Input new table name here"), _("Untitled")};
}

// Gives one undo per trigger of the table as it was loaded, edited or not: an origin with two
// triggers yields two entries, in the origin's order. A new table has no name yet and an unfilled
// origin has no known triggers, so both give an empty plan.
std::vector<ObjectEditor::Undo> TableView::undo_plan() {
  std::vector<Undo> undos;
  auto* origin = dynamic_cast<const model::meta::MetaTable*>(get_origin().get());
  if (get_object().empty() || !origin || !origin->is_filled()) return undos;
  for (const auto& trigger : origin->get_triggers()) undos.push_back(undo_of(*trigger));
  return undos;
}

void TableView::update_save_button() { m_button_save.set_sensitive(get_dirty()); }

// With no page shown the cast gives null and all five row buttons go insensitive. On a list page
// with provider "PostgreSQL", append, insert and delete are on while both moves are off.
void TableView::current_page_changed() {
  const bool list = dynamic_cast<ITablePage*>(get_active_page()) != nullptr;
  m_button_append.set_sensitive(list);
  m_button_insert.set_sensitive(list);
  m_button_delete.set_sensitive(list);
  const bool moves = list && m_provider != "PostgreSQL";
  m_button_move_up.set_sensitive(moves);
  m_button_move_down.set_sensitive(moves);
}

}  // namespace orvandel::interface::objects
