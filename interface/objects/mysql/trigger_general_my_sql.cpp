/*
 * Edits the general properties of one trigger through six combo rows held in m_choices.
 * Initialising fills their lists from the connection, load() selects the trigger's values, and
 * save() reads them back into the trigger. A value that its list lacks is kept beside the combo,
 * so that it isn't lost on saving. The handlers are blocked while code changes the selections,
 * because they drop the kept value and mark the page dirty.
 */
#include "interface/objects/mysql/trigger_general_my_sql.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaTrigger;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

TriggerGeneralMySQL::TriggerGeneralMySQL()
    : TriggerGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Trigger/general_mysql.ui")) {}

TriggerGeneralMySQL::TriggerGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelTriggerGeneralMySQL") {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The constants DEFINER to TRIGGER index m_choices, so the order of these ids has to match them.
  for (const char* id : {"combo_general_definer", "combo_general_entity", "combo_general_fire_time",
                         "combo_general_fire_event", "combo_general_exec_order", "combo_general_trigger"})
    m_choices.push_back({id, FormRows::combo(builder, id), Gtk::StringList::create({}), {}});
  for (std::size_t i = 0; i < m_choices.size(); ++i) {
    FormRows::set_model(m_choices[i].row, m_choices[i].list);
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_choices[i].row), "selected", [this, i] {
      // A choice made by the user replaces the loaded value, so the kept text must not come back
      // on saving.
      m_choices[i].kept.clear();
      if (i == ORDER) order_changed();
      make_dirty_and_event();
    }));
  }
  gtk_widget_set_visible(GTK_WIDGET(m_choices[TRIGGER].row), false);
}

void TriggerGeneralMySQL::initialize_async(const Connection& conn, const std::string& database,
                                           const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  // Filling a list can move its selection, so the handlers stay blocked until the callback below
  // has run. load() unblocks them itself and therefore belongs after that.
  for (auto& handler : m_handlers) handler.block();
  fill_text_model_with_type(m_choices[ORDER].list, DbMetaType::TRIGGER_ORDER, true, "");
  fill_text_model_with_type(m_choices[TIME].list, DbMetaType::TRIGGER_FIRE_TIME, false, "");
  fill_text_model_with_type(m_choices[EVENT].list, DbMetaType::TRIGGER_FIRE_EVENT, false, "");
  auto statement = conn->statement();
  int users = 0, tables = 0, triggers = 0;
  std::vector<ListFill> fills;
  if (statement)
    fills = {{m_choices[DEFINER].list, statement->show_users(database, schema, &users), 0, true},
             {m_choices[ENTITY].list, statement->show_tables(database, schema, &tables), 0, false},
             {m_choices[TRIGGER].list, statement->show_triggers(database, schema, &triggers), 0, false}};
  if (statement) {
    // The statement calls receive these numbers by pointer, so the columns are copied in once the
    // calls have been made and the list is built.
    fills[0].column = static_cast<unsigned>(users);
    fills[1].column = static_cast<unsigned>(tables);
    fills[2].column = static_cast<unsigned>(triggers);
  }
  fill_lists_async(std::move(fills), [this, callback] {
    // Order, time and event start on their first entry, while entity and trigger start with
    // nothing selected, so no table or trigger is suggested.
    for (int i : {ORDER, TIME, EVENT}) adw_combo_row_set_selected(m_choices[i].row, 0);
    adw_combo_row_set_selected(m_choices[ENTITY].row, GTK_INVALID_LIST_POSITION);
    adw_combo_row_set_selected(m_choices[TRIGGER].row, GTK_INVALID_LIST_POSITION);
    // Called by hand, since the blocked handlers don't do it when the order is reset.
    order_changed();
    for (auto& handler : m_handlers) handler.unblock();
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

// The other trigger only matters when an order is set. The test uses value(), so an order that the
// list lacks but that was kept also shows the row.
void TriggerGeneralMySQL::order_changed() {
  const bool placed = !value(m_choices[ORDER]).empty();
  gtk_widget_set_visible(GTK_WIDGET(m_choices[TRIGGER].row), placed);
}

// Remembers the value only if the combo couldn't select it. A definer missing from the user list
// is kept this way, and value() gives it back to save() as long as the user picks nothing else.
void TriggerGeneralMySQL::select(Choice& choice, const std::string& value) {
  choice.kept = FormRows::select(choice.row, value) ? "" : value;
}

std::string TriggerGeneralMySQL::value(const Choice& choice) const {
  return FormRows::selected_or(choice.row, choice.kept);
}

void TriggerGeneralMySQL::load(const MetaObjectPtr& object) {
  auto trigger = std::dynamic_pointer_cast<MetaTrigger>(object);
  g_return_if_fail(trigger != nullptr);
  for (auto& handler : m_handlers) handler.block();
  select(m_choices[DEFINER], trigger->get_definer());
  select(m_choices[ENTITY], trigger->get_target());
  select(m_choices[TIME], trigger->get_timing());
  select(m_choices[EVENT], trigger->get_event());
  select(m_choices[ORDER], trigger->get_order());
  select(m_choices[TRIGGER], trigger->get_order_trigger());
  // Needs the order selected above, and the blocked handler won't call it.
  order_changed();
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

void TriggerGeneralMySQL::save(const MetaObjectPtr& object) {
  auto trigger = std::dynamic_pointer_cast<MetaTrigger>(object);
  g_return_if_fail(trigger != nullptr);
  trigger->set_definer(value(m_choices[DEFINER]));
  trigger->set_target(value(m_choices[ENTITY]));
  trigger->set_timing(value(m_choices[TIME]));
  trigger->set_event(value(m_choices[EVENT]));
  // MySQL knows only row-level triggers, so this is fixed and has no editor.
  trigger->set_for_each("ROW");
  const std::string order = value(m_choices[ORDER]);
  trigger->set_order(order);
  // The hidden combo may still hold a selection from before the order was cleared, so without an
  // order the other trigger is written as empty.
  trigger->set_order_trigger(order.empty() ? std::string() : value(m_choices[TRIGGER]));
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
