/*
 * Edits a database's name, default character set, collation and two on/off options as one form
 * page. The constructor wires the rows to change handlers. initialize_async then fills both lists,
 * load copies the object into the widgets and save copies them back. The handlers are blocked
 * while code, not the user, sets the widgets, so that filling or loading does not count as an
 * edit. A stored character set or collation that its list lacks is kept beside the row and saved
 * again unless the user picks another.
 */
#include "interface/objects/mysql/database_general_my_sql.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::objects::mysql {

using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

DatabaseGeneralMySQL::DatabaseGeneralMySQL()
    : DatabaseGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Database/general_mysql.ui")) {}

DatabaseGeneralMySQL::DatabaseGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelDatabaseGeneralMySQL"),
      m_entry_name(FormRows::entry(builder, "entry_general_name")),
      m_combo_charset(FormRows::combo(builder, "combo_general_charset")),
      m_combo_collation(FormRows::combo(builder, "combo_general_collation")),
      m_switch_encryption(helpers::get_widget<Gtk::Switch>(builder, "switch_general_encryption")),
      m_switch_readonly(helpers::get_widget<Gtk::Switch>(builder, "switch_general_readonly")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  FormRows::set_model(m_combo_charset, m_model_charset);
  FormRows::set_model(m_combo_collation, m_model_collation);
  // The whole list-box row is hidden, title included, and not just the switch in it. Both rows
  // stay hidden until initialize_async knows the server's version.
  for (auto* toggle : {&m_switch_encryption, &m_switch_readonly})
    gtk_widget_set_visible(FormRows::row_of(GTK_WIDGET(toggle->gobj())), false);
  auto changed = [this] { make_dirty_and_event(); };
  m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_entry_name), "text", changed));
  // The kept value stands for a stored character set that the list lacks. Once the selection moves
  // it must go, or save would bring it back whenever the row is without a selection again.
  m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_combo_charset), "selected", [this] {
    m_kept_charset.clear();
    charset_changed();
    make_dirty_and_event();
  }));
  m_handlers.push_back(FormRows::on_notify(GTK_WIDGET(m_combo_collation), "selected", [this] {
    m_kept_collation.clear();
    make_dirty_and_event();
  }));
  m_handlers.push_back(m_switch_encryption.property_active().signal_changed().connect(changed));
  m_handlers.push_back(m_switch_readonly.property_active().signal_changed().connect(changed));
}

void DatabaseGeneralMySQL::initialize_async(const Connection& conn, const std::string& database,
                                            const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  // The base gets an empty callback because the caller's may run only after both lists are filled,
  // at the end of the completion below.
  WorkPage::initialize_async(conn, database, schema, {});
  // Encryption and read-only databases are MySQL 8's.
  const bool mysql8 = conn->get_version().find("MariaDB") == std::string::npos && conn->get_major_version() >= 8;
  for (auto* toggle : {&m_switch_encryption, &m_switch_readonly})
    gtk_widget_set_visible(FormRows::row_of(GTK_WIDGET(toggle->gobj())), mysql8);
  // Refilling a list moves its row's selection. The handlers stay blocked until the fill
  // completes, or the page would turn dirty and charset_changed would query collations for a
  // choice nobody made.
  for (auto& handler : m_handlers) handler.block();
  auto first = [&conn](DbMetaType kind) { return FormRows::first_query(*conn, kind); };
  fill_lists_async({{m_model_charset, first(DbMetaType::CHARSET)}, {m_model_collation, first(DbMetaType::COLLATION)}},
                   [this, callback] {
                     adw_combo_row_set_selected(m_combo_charset, 0);
                     adw_combo_row_set_selected(m_combo_collation, 0);
                     for (auto& handler : m_handlers) handler.unblock();
                     m_dirty = false;
                     if (callback) callback(std::make_shared<AsyncResult<void>>());
                   });
}

// Narrows the collation list to the chosen character set. Without a choice, a connection or an
// inspector the list stays as it is.
void DatabaseGeneralMySQL::charset_changed() {
  const std::string charset = FormRows::selected(m_combo_charset);
  auto connection = get_connection();
  auto inspector = connection ? connection->inspector() : nullptr;
  if (charset.empty() || !inspector) return;
  auto queries = inspector->support(DbMetaType::COLLATION);
  // The second collation query is the one that takes a character set. An inspector that offers
  // fewer than two leaves the list unfiltered.
  if (queries.size() < 2) return;
  fill_lists_async({{m_model_collation, FormRows::format_query(*connection, queries[1], charset)}}, {});
}

void DatabaseGeneralMySQL::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  // With the handlers blocked, selecting the stored character set does not run charset_changed, so
  // the collation is looked up in the list as it stands.
  for (auto& handler : m_handlers) handler.block();
  FormRows::set_text(m_entry_name, object->get_name());
  const std::string charset = object->get_attribute_or("CHARACTER");
  const std::string collation = object->get_attribute_or("COLLATE");
  // If the list has the stored value, the kept text is empty. If it lacks it, say "abc", the row
  // shows no selection, "abc" is kept, and save writes "abc" back.
  m_kept_charset = FormRows::select(m_combo_charset, charset) ? "" : charset;
  m_kept_collation = FormRows::select(m_combo_collation, collation) ? "" : collation;
  m_switch_encryption.set_active(object->get_attribute_or("ENCRYPTION", "false") == "true");
  m_switch_readonly.set_active(object->get_attribute_or("READONLY", "false") == "true");
  for (auto& handler : m_handlers) handler.unblock();
  m_dirty = false;
}

void DatabaseGeneralMySQL::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  object->set_name(FormRows::text(m_entry_name));
  const std::string charset = FormRows::selected_or(m_combo_charset, m_kept_charset);
  const std::string collation = FormRows::selected_or(m_combo_collation, m_kept_collation);
  // An empty result means nothing was chosen and nothing kept, so the object's attribute is left
  // untouched rather than overwritten with "".
  if (!charset.empty()) object->set_attribute("CHARACTER", charset);
  if (!collation.empty()) object->set_attribute("COLLATE", collation);
  object->set_attribute("ENCRYPTION", m_switch_encryption.get_active() ? "true" : "false");
  object->set_attribute("READONLY", m_switch_readonly.get_active() ? "true" : "false");
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
