/*
 * Maps a set of combo rows and switches to named attributes of a meta object, so that a concrete
 * page needs just a builder file and a table of ids, keys and list kinds. Initialising fills the
 * lists and selects their first entries, loading shows the stored attributes, and saving writes
 * them back. Values the widgets cannot represent are held beside them, so that opening and saving
 * an object does not alter them.
 */
#include "interface/objects/mysql/attribute_page.hpp"

#include <adwaita.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects::mysql {

using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

AttributePage::AttributePage(const Glib::RefPtr<Gtk::Builder>& builder, std::vector<Choice> choices,
                             std::vector<Switch> switches, bool write_empty)
    : m_write_empty(write_empty) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  for (const auto& choice : choices) {
    m_rows.push_back({choice, FormRows::combo(builder, choice.id), Gtk::StringList::create({}), {}});
    FormRows::set_model(m_rows.back().row, m_rows.back().list);
  }
  // Runs after all rows exist and captures the index, not a reference, since growing m_rows moves
  // its elements. A new selection replaces the value kept from loading, so that value is dropped.
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_rows[i].row), "selected", [this, i] {
      m_rows[i].kept.clear();
      make_dirty_and_event();
    }));
  for (const auto& each : switches) {
    auto* row = GTK_SWITCH(helpers::get_widget<Gtk::Widget>(builder, each.id).gobj());
    m_switches.emplace_back(each, row);
    m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(row), "active", [this] { make_dirty_and_event(); }));
  }
}

void AttributePage::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                     AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  // The handlers stay blocked until the lists have arrived; otherwise filling them would mark the
  // page changed.
  for (auto& handler : m_handlers) handler.block();
  std::vector<ListFill> fills;
  auto statement = conn->statement();
  for (auto& row : m_rows) {
    // Users are read from the server with a query, the other kinds through the text list for their
    // type. Without a statement object the user row gets no fill.
    if (row.choice.kind != DbMetaType::USER) {
      fill_text_model_with_type(row.list, row.choice.kind, true, "");
    } else if (statement) {
      int column = 0;
      // show_users also sets the column to read from its result, so it has to be called before the
      // fill is put together.
      std::string sql = statement->show_users(database, schema, &column);
      fills.push_back({row.list, sql, static_cast<unsigned>(column), true});
    }
  }
  fill_lists_async(std::move(fills), [this, callback] {
    for (auto& row : m_rows) adw_combo_row_set_selected(row.row, 0);
    for (auto& handler : m_handlers) handler.unblock();
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

void AttributePage::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  for (auto& handler : m_handlers) handler.block();
  for (auto& row : m_rows) {
    auto value = object->get_attribute(row.choice.key);
    // With m_write_empty unset, a missing attribute leaves the row as it is; with it set, the
    // attribute is treated as an empty value.
    if (!value && !m_write_empty) continue;
    // Assigned after the selection is made: a value the list does not hold is kept as text for
    // save to use.
    row.kept = FormRows::select(row.row, value.value_or("")) ? "" : value.value_or("");
  }
  for (auto& [each, row] : m_switches) {
    auto& loaded = m_loaded[each.key];
    // The raw text is stored as well as shown, because save compares the switch with it. A missing
    // attribute gives an empty text and an inactive switch.
    loaded = object->get_attribute_or(each.key);
    gtk_switch_set_active(row, loaded == "true" || loaded == "SQL");
  }
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

void AttributePage::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  for (auto& row : m_rows) {
    const std::string value = FormRows::selected_or(row.row, row.kept);
    // An empty choice is skipped unless the page writes empty values, so the object keeps what it
    // already holds under that key.
    if (value.empty() && !m_write_empty) continue;
    object->set_attribute(row.choice.key, value);
  }
  for (auto& [each, row] : m_switches) {
    // A switch left as loaded keeps the stored text ("SQL" reads as on), so that nothing differs.
    const bool active = gtk_switch_get_active(row);
    // Loaded as "SQL" and left on, the switch writes "SQL"; turned off it writes "false". An
    // attribute that was missing loaded as empty text, so it is written as "true" or "false".
    auto loaded = m_loaded.find(each.key);
    if (loaded != m_loaded.end() && (loaded->second == "true" || loaded->second == "SQL") == active &&
        !loaded->second.empty())
      object->set_attribute(each.key, loaded->second);
    else object->set_attribute(each.key, active ? "true" : "false");
  }
  m_dirty = false;
}

// Writes empty values, so an emptied row clears the attribute on the object.
ViewAdvancedMySQL::ViewAdvancedMySQL()
    : Glib::ObjectBase("OrvandelViewAdvancedMySQL"),
      AttributePage(helpers::create_builder("/app/mysql/gtk/Objects/View/advanced_mysql.ui"),
                    {{"combo_advanced_definer", "DEFINER", DbMetaType::USER},
                     {"combo_advanced_algorithm", "ALGORITHM", DbMetaType::VIEW_ALGORITHM},
                     {"combo_advanced_security", "SECURITY", DbMetaType::VIEW_SECURITY},
                     {"combo_advanced_check", "CHECK", DbMetaType::VIEW_CHECK_OPTION}},
                    {}, true) {}

// Does not write empty values, so a row without a choice leaves its attribute alone. "LANGUAGE" is
// a switch here, and the stored text "SQL" shows it as on.
FunctionAdvancedMySQL::FunctionAdvancedMySQL()
    : Glib::ObjectBase("OrvandelFunctionAdvancedMySQL"),
      AttributePage(helpers::create_builder("/app/mysql/gtk/Objects/Routine/advanced_mysql.ui"),
                    {{"combo_advanced_definer", "DEFINER", DbMetaType::USER},
                     {"combo_advanced_security", "SECURITY", DbMetaType::VIEW_SECURITY},
                     {"combo_advanced_nature", "DATA_ACCESS", DbMetaType::ROUTINE_DATA_ACCESS}},
                    {{"switch_advanced_deterministic", "DETERMINISTIC"}, {"switch_advanced_language", "LANGUAGE"}},
                    false) {}

}  // namespace orvandel::interface::objects::mysql
