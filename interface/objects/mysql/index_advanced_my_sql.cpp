/*
 * Shows an index's attributes in five combo rows, a switch and two text rows, some of them hidden
 * depending on the server's kind and version. Data goes from the attributes into the rows in load
 * and back in save; initialize_async has to fill the lists first if stored values are to be found
 * in them. A value that cannot be selected waits in m_kept under its attribute key until the user
 * picks something in that row. Code that sets the rows blocks m_handlers meanwhile, so that
 * showing values does not mark the page as changed.
 */
#include "interface/objects/mysql/index_advanced_my_sql.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/code_view_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::objects::mysql {

using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// The search is case-sensitive and runs over the whole version text: "10.6.12-MariaDB" matches,
// while "8.0.36" does not and is handled as MySQL.
bool is_mariadb(vossa::contracts::database::IConnection& connection) {
  return connection.get_version().find("MariaDB") != std::string::npos;
}

}  // namespace

IndexAdvancedMySQL::IndexAdvancedMySQL()
    : IndexAdvancedMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Index/advanced_mysql.ui")) {}

IndexAdvancedMySQL::IndexAdvancedMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelIndexAdvancedMySQL"),
      m_switch_visible(helpers::get_widget<Gtk::Switch>(builder, "switch_advanced_visible")),
      m_engine_attribute(FormRows::entry(builder, "text_advanced_engine_attribute")),
      m_engine_attribute2(FormRows::entry(builder, "text_advanced_engine_attribute2")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The order is fixed: initialize_async pairs these entries with its kinds array by position and
  // fills entry 2, the parser, by query.
  m_choices = {{"KEY_BLOCK_SIZE", FormRows::combo(builder, "combo_advanced_block"), Gtk::StringList::create({})},
               {"USING", FormRows::combo(builder, "combo_advanced_method"), Gtk::StringList::create({})},
               {"PARSER", FormRows::combo(builder, "combo_advanced_parser"), Gtk::StringList::create({})},
               {"ALGORITHM", FormRows::combo(builder, "combo_advanced_algorithm"), Gtk::StringList::create({})},
               {"LOCK", FormRows::combo(builder, "combo_advanced_lock"), Gtk::StringList::create({})}};
  for (auto& choice : m_choices) {
    FormRows::set_model(choice.row, choice.list);
    // The key is captured by value because the loop variable is gone when the handler runs.
    // Dropping the kept value here stops save from falling back on it after the user has made a
    // choice.
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(choice.row), "selected", [this, key = choice.key] {
      m_kept.erase(key);
      make_dirty_and_event();
    }));
  }
  m_handlers.push_back(m_switch_visible.property_active().signal_changed().connect([this] { make_dirty_and_event(); }));
  for (auto* row : {m_engine_attribute, m_engine_attribute2})
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(row), "text", [this] { make_dirty_and_event(); }));
  helpers::get_widget<Gtk::Button>(builder, "button_engine_attribute").signal_clicked().connect([this] {
    open_json_editor(m_engine_attribute);
  });
  helpers::get_widget<Gtk::Button>(builder, "button_engine_attribute2").signal_clicked().connect([this] {
    open_json_editor(m_engine_attribute2);
  });
}

// The base class gets an empty callback, because the page is ready only when the parser list has
// arrived; the caller's callback runs at that point instead.
void IndexAdvancedMySQL::initialize_async(const Connection& conn, const std::string& database,
                                          const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  const bool mariadb = is_mariadb(*conn);
  const unsigned major = conn->get_major_version(), minor = conn->get_minor_version();
  // MariaDB has to be ruled out first, since its major version 10 or 11 would also pass the test
  // for 8. The switch below thus shows for MySQL 8.0, MariaDB 10.6 and 11.0, but not for MySQL 5.7
  // or MariaDB 10.5.
  const bool mysql8 = !mariadb && major >= 8;
  // MariaDB calls an invisible index ignored.
  const bool visibility = mysql8 || (mariadb && (major > 10 || (major == 10 && minor >= 6)));
  gtk_widget_set_visible(FormRows::row_of(GTK_WIDGET(m_switch_visible.gobj())), visibility);
  gtk_widget_set_visible(GTK_WIDGET(m_engine_attribute), mysql8);
  gtk_widget_set_visible(GTK_WIDGET(m_engine_attribute2), mysql8);
  for (auto& handler : m_handlers) handler.block();
  // Runs parallel to m_choices: a new choice needs its kind at the same position, or the loop
  // below fills the wrong list or reads past the end.
  const DbMetaType kinds[] = {DbMetaType::INDEX_KEY_BLOCK_SIZE, DbMetaType::INDEX_METHOD, DbMetaType::INDEX_PARSER,
                              DbMetaType::INDEX_ALGORITHM, DbMetaType::INDEX_LOCK};
  for (std::size_t i = 0; i < m_choices.size(); ++i)
    if (kinds[i] != DbMetaType::INDEX_PARSER) fill_text_model_with_type(m_choices[i].list, kinds[i], true, "");
  auto inspector = conn->inspector();
  // The parser list comes from a query, and only the first one offered is used. Without an
  // inspector or a query, the SQL passed on is empty.
  auto queries = inspector ? inspector->support(DbMetaType::INDEX_PARSER) : std::vector<std::string>{};
  // The dirty flag is reset before the caller hears back, so a load started from the callback
  // finds filled lists and an unchanged page.
  fill_lists_async({{m_choices[2].list, queries.empty() ? std::string() : queries.front()}}, [this, callback] {
    for (auto& handler : m_handlers) handler.unblock();
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

void IndexAdvancedMySQL::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  for (auto& handler : m_handlers) handler.block();
  // Values kept for a previously loaded object must go, or save would write them into this one.
  m_kept.clear();
  for (auto& choice : m_choices) {
    const std::string value = object->get_attribute_or(choice.key);
    // If the index stores a parser the list does not offer, its name goes into m_kept["PARSER"],
    // and save writes it back unless the user picks another.
    if (!FormRows::select(choice.row, value)) m_kept[choice.key] = value;
  }
  // An index without the attribute counts as visible, and only the exact text "false" turns the
  // switch off.
  m_switch_visible.set_active(object->get_attribute_or("VISIBLE", "true") != "false");
  FormRows::set_text(m_engine_attribute, object->get_attribute_or("ENGINE_ATTRIBUTE"));
  FormRows::set_text(m_engine_attribute2, object->get_attribute_or("SECONDARY_ENGINE_ATTRIBUTE"));
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

// Writes every attribute whether or not its row is shown, so what load put into a hidden row goes
// back to the object too.
void IndexAdvancedMySQL::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  for (const auto& choice : m_choices) {
    auto kept = m_kept.find(choice.key);
    object->set_attribute(choice.key, FormRows::selected_or(choice.row, kept == m_kept.end() ? "" : kept->second));
  }
  object->set_attribute("VISIBLE", m_switch_visible.get_active() ? "true" : "false");
  object->set_attribute("ENGINE_ATTRIBUTE", FormRows::text(m_engine_attribute));
  object->set_attribute("SECONDARY_ENGINE_ATTRIBUTE", FormRows::text(m_engine_attribute2));
  m_dirty = false;
}

void IndexAdvancedMySQL::open_json_editor(AdwEntryRow* row) {
  // The dialog is given a plain reference, so something must hold the RefPtr after this method
  // returns; the capture in the empty hide handler does that.
  auto field = EntryRowField::create(row);
  auto* dialog = new dialogs::CodeViewDialog(*field, _("JSON expression"), "");
  // The field lives as long as the dialog.
  dialog->signal_hide().connect([field] {});
  dialog->editor.set_language("json");
  present_owned(dialog);
}

}  // namespace orvandel::interface::objects::mysql
