/*
 * Edits a table's triggers as rows of a list, with two text cells and two choice cells. The
 * constructor gives each column a pair of functions that read and write the row's trigger
 * directly, and all columns share one change handler. initialize_async() fills the two choice
 * lists, which the cells fetch through the page when they need them. rows_of() takes the triggers
 * out of the table, and store_rows() puts the edited list back.
 */
#include "interface/objects/mysql/my_sql_page_trigger.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>

#include "interface/dialogs/code_view_dialog.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaTrigger;
using vossa::contracts::database::DbMetaType;

namespace {
// The cast is unchecked, so these cells may only be given triggers; rows_of() keeps to that by
// listing nothing else.
MetaTrigger& trigger_of(MetaCells::Object& object) { return static_cast<MetaTrigger&>(object); }
}  // namespace

MySQLPageTrigger::MySQLPageTrigger()
    : MySQLPageTrigger(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/trigger.ui")) {}

MySQLPageTrigger::MySQLPageTrigger(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageTrigger"), ListPage(builder) {
  auto changed = changed_handler();
  set_cells("column_name",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_name(); },
                             [](MetaCells::Object& o, const std::string& t) { o.set_name(t); }, changed));
  // The extra function opens a dialog on the cell's own entry, for bodies too long for one line;
  // BODY_TEMPLATE is passed along for an empty body.
  set_cells("column_body",
            MetaCells::entry([](MetaCells::Object& o) { return trigger_of(o).get_body(); },
                             [](MetaCells::Object& o, const std::string& t) { trigger_of(o).set_body(t); }, changed,
                             [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) {
                               present_owned(new dialogs::CodeViewDialog(entry, _("Trigger body"), BODY_TEMPLATE));
                             }));
  set_cells(
      "column_time",
      MetaCells::choice([this](MetaCells::Object&) { return m_times; },
                        [](MetaCells::Object& o) { return trigger_of(o).get_timing(); },
                        [](MetaCells::Object& o, const std::string& t) { trigger_of(o).set_timing(t); }, changed));
  set_cells("column_event",
            MetaCells::choice([this](MetaCells::Object&) { return m_events; },
                              [](MetaCells::Object& o) { return trigger_of(o).get_event(); },
                              [](MetaCells::Object& o, const std::string& t) { trigger_of(o).set_event(t); }, changed));
}

void MySQLPageTrigger::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                        vossa::foundation::AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, std::move(callback));
  fill_text_model_with_type(m_times, DbMetaType::TRIGGER_FIRE_TIME, true, "");
  fill_text_model_with_type(m_events, DbMetaType::TRIGGER_FIRE_EVENT, true, "");
}

// Copies the pointers and not the triggers, so a row and the table refer to the same trigger. An
// object that isn't a table gives an empty list.
ITablePage::MetaList MySQLPageTrigger::rows_of(const model::meta::MetaObject& object) const {
  MetaList rows;
  if (auto* table = dynamic_cast<const model::meta::MetaTable*>(&object))
    for (const auto& trigger : table->get_triggers()) rows.push_back(trigger);
  return rows;
}

// Replaces the table's whole list: a row that was removed is gone, the order of the rows becomes
// the order of the triggers, and no rows leave an empty list. Rows of another type are skipped,
// and an object that isn't a table stays as it is.
void MySQLPageTrigger::store_rows(model::meta::MetaObject& object, const MetaList& rows) const {
  auto* table = dynamic_cast<model::meta::MetaTable*>(&object);
  if (!table) return;
  std::vector<std::shared_ptr<MetaTrigger>> triggers;
  for (const auto& row : rows)
    if (auto trigger = std::dynamic_pointer_cast<MetaTrigger>(row)) triggers.push_back(trigger);
  table->get_triggers() = std::move(triggers);
}

}  // namespace orvandel::interface::objects::mysql
