/*
 * Binds the rows of the foreign key grid to MetaForeignKey objects and feeds the lists their cells
 * choose from. The constructor wires the cells; initialize_async then reads the fixed lists and
 * the database names, and tables_of adds a table list per database, kept in m_tables. The table
 * being designed is held weakly in m_edited, set by activate, and offer_self puts it among the
 * tables of the page's database. That step runs both from activate and when the list arrives, so
 * either may come first.
 */
#include "interface/objects/mysql/my_sql_page_foreign.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>

#include "interface/datagrid/selectable_columns_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/my_sql_page_check.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaForeignKey;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {
// The cast is unchecked, so the cells that use it may only be given foreign key rows; rows_of asks
// for this type alone.
MetaForeignKey& key_of(MetaCells::Object& object) { return static_cast<MetaForeignKey&>(object); }
// The mark of a key that refers to its own table, which the builder reads.
constexpr const char* SELF = "__self__";
}  // namespace

MySQLPageForeign::MySQLPageForeign()
    : MySQLPageForeign(helpers::create_builder("/app/mysql/gtk/Objects/Table/mysql/foreign.ui")) {}

MySQLPageForeign::MySQLPageForeign(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelMySQLPageForeign"), ListPage(builder) {
  auto changed = changed_handler();
  set_cells("column_name",
            MetaCells::entry([](MetaCells::Object& o) { return o.get_name(); },
                             [](MetaCells::Object& o, const std::string& t) { o.set_name(t); }, changed));
  set_cells(
      "column_local",
      MetaCells::entry([](MetaCells::Object& o) { return key_of(o).get_local_columns(); },
                       [](MetaCells::Object& o, const std::string& t) { key_of(o).set_local_columns(t); }, changed,
                       [this](Gtk::Entry& entry, const MetaCells::ObjectPtr&) { pick_local_columns(entry); }));
  set_cells(
      "column_database",
      MetaCells::choice([this](MetaCells::Object&) { return m_databases; },
                        [](MetaCells::Object& o) { return key_of(o).get_refer_schema(); },
                        [](MetaCells::Object& o, const std::string& t) { key_of(o).set_refer_schema(t); }, changed));
  // The list depends on the row: a key with schema "sales" is offered the tables of "sales", a key
  // without one those of the page's database.
  auto table_cell = MetaCells::choice([this](MetaCells::Object& o) { return tables_of(key_of(o).get_refer_schema()); },
                                      [](MetaCells::Object& o) {
                                        auto& key = key_of(o);
                                        return key.get_refer_table().empty() && key.get_attribute_or(SELF) == "true"
                                                   ? this_table()
                                                   : key.get_refer_table();
                                      },
                                      [](MetaCells::Object& o, const std::string& t) {
                                        auto& key = key_of(o);
                                        // A table not yet named is referred to by the mark, and the builder writes its
                                        // name.
                                        if (t == this_table()) {
                                          // The name is emptied because the getter shows the
                                          // placeholder only without one; storing the placeholder
                                          // as a name would make the key refer to a table called
                                          // that.
                                          key.set_attribute(SELF, "true");
                                          key.set_refer_table("");
                                        } else {
                                          // The mark has to go: left in place, it would make
                                          // pick_refer_columns offer the columns of the table
                                          // being designed although another table was chosen.
                                          key.remove_attribute(SELF);
                                          key.set_refer_table(t);
                                        }
                                      },
                                      changed, {"refer_schema", "refer_table"});
  set_cells("column_table", table_cell);
  set_cells("column_refer",
            MetaCells::entry(
                [](MetaCells::Object& o) { return key_of(o).get_refer_columns(); },
                [](MetaCells::Object& o, const std::string& t) { key_of(o).set_refer_columns(t); }, changed,
                [this](Gtk::Entry& entry, const MetaCells::ObjectPtr& object) { pick_refer_columns(entry, object); }));
  set_cells(
      "column_match",
      MetaCells::choice([this](MetaCells::Object&) { return m_matches; },
                        [](MetaCells::Object& o) { return key_of(o).get_match_method(); },
                        [](MetaCells::Object& o, const std::string& t) { key_of(o).set_match_method(t); }, changed));
  set_cells(
      "column_ondelete",
      MetaCells::choice([this](MetaCells::Object&) { return m_actions; },
                        [](MetaCells::Object& o) { return key_of(o).get_delete_action(); },
                        [](MetaCells::Object& o, const std::string& t) { key_of(o).set_delete_action(t); }, changed));
  set_cells(
      "column_onupdate",
      MetaCells::choice([this](MetaCells::Object&) { return m_actions; },
                        [](MetaCells::Object& o) { return key_of(o).get_update_action(); },
                        [](MetaCells::Object& o, const std::string& t) { key_of(o).set_update_action(t); }, changed));
}

void MySQLPageForeign::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                        AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  // The base gets an empty callback because this page reports completion itself, after the
  // database list has been read.
  WorkPage::initialize_async(conn, database, schema, {});
  fill_text_model_with_type(m_actions, DbMetaType::FOREIGNKEY_ACTION, true, "");
  fill_text_model_with_type(m_matches, DbMetaType::FOREIGNKEY_MATCH, true, "");
  auto statement = conn->statement();
  // Without a statement the query text is empty. The caller's callback does not wait for the
  // tables requested just before it, which have their own completion handler.
  fill_lists_async({{m_databases, statement ? statement->show_databases() : std::string()}}, [this, callback] {
    // The page's own tables, which most keys refer to.
    tables_of(get_database());
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

// Returns the list at once, possibly still empty, and fills that same object later. An empty name
// shares the entry of the page's own database: on a page for "shop", both "" and "shop" look up
// "shop".
Glib::RefPtr<Gtk::StringList> MySQLPageForeign::tables_of(const std::string& wanted) {
  const std::string database = wanted.empty() ? get_database() : wanted;
  auto found = m_tables.find(database);
  if (found != m_tables.end()) return found->second;
  auto list = Gtk::StringList::create({});
  // Stored before the query starts, so that a second request while it is pending finds this list
  // and does not run the query again.
  m_tables[database] = list;
  auto connection = get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  if (!statement) return list;
  fill_lists_async({{list, statement->show_tables(database, database), 0, false}}, [this, database] {
    if (database == get_database()) offer_self();
    // The rows of that database show their table now that it is listed.
    for (const auto& row : get_rows()) {
      auto key = std::dynamic_pointer_cast<MetaForeignKey>(row);
      const std::string& schema = key ? key->get_refer_schema() : std::string();
      // An empty schema counts as the page's own database: when the tables of "shop" arrive there,
      // keys with "" or "shop" are notified and one with "crm" is not.
      if (key && (schema.empty() ? get_database() : schema) == database) key->signal_notify().emit("refer_table");
    }
  });
  return list;
}

// Only a weak reference is kept, so the page does not keep the table alive and later users must
// lock it and cope with null.
void MySQLPageForeign::activate(const MetaObjectPtr& object_editing) {
  g_return_if_fail(object_editing != nullptr);
  m_edited = object_editing;
  offer_self();
}

std::string MySQLPageForeign::this_table() { return _("(this table)"); }

// Does nothing until both the edited table and the list of the page's database are known; the
// later of activate and the list's arrival completes the work.
void MySQLPageForeign::offer_self() {
  auto edited = m_edited.lock();
  auto found = m_tables.find(get_database());
  if (!edited || found == m_tables.end()) return;
  // The table being designed may refer to itself, though the server does not list it yet.
  const std::string name = edited->get_name().empty() ? this_table() : edited->get_name();
  const auto& list = found->second;
  for (guint i = 0; i < list->get_n_items(); ++i)
    if (list->get_string(i).raw() == name) return;
  list->append(name);
}

ITablePage::MetaList MySQLPageForeign::rows_of(const model::meta::MetaObject& object) const {
  return constraints_of<MetaForeignKey>(object);
}

void MySQLPageForeign::store_rows(model::meta::MetaObject& object, const MetaList& rows) const {
  store_constraints<MetaForeignKey>(object, rows);
}

void MySQLPageForeign::row_created(model::meta::MetaObject& row) {
  // A key most often refers to a table of its own table's database.
  if (auto* key = dynamic_cast<MetaForeignKey*>(&row); key && key->get_refer_schema().empty())
    key->set_refer_schema(get_database());
}

void MySQLPageForeign::pick_local_columns(Gtk::Entry& entry) {
  auto* dialog = new datagrid::SelectableColumnsDialog(datagrid::TextTarget::of(entry), _("Columns"));
  // If the table is gone or is not a MetaTable the dialog still opens, with nothing loaded into
  // it.
  auto edited = std::dynamic_pointer_cast<model::meta::MetaTable>(m_edited.lock());
  if (edited) dialog->load_with_table(*edited);
  present_owned(dialog);
}

// Takes the columns from the table object in memory when the key refers to the table being
// designed, and otherwise from the server's description of the referenced table.
void MySQLPageForeign::pick_refer_columns(Gtk::Entry& entry, const MetaObjectPtr& object) {
  auto key = std::dynamic_pointer_cast<MetaForeignKey>(object);
  auto connection = get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  if (!key || !statement) return;
  const std::string database = key->get_refer_schema().empty() ? get_database() : key->get_refer_schema();
  auto edited = std::dynamic_pointer_cast<model::meta::MetaTable>(m_edited.lock());
  // With table "orders" in page database "shop", a key to "orders" with schema "" or "shop" refers
  // to itself, while one to "orders" in "crm" does not. The mark covers a table that has no name
  // to compare.
  const bool self = key->get_attribute_or(SELF) == "true" ||
                    (edited && database == get_database() && key->get_refer_table() == edited->get_name());
  if (self && edited) {
    // Its columns as designed, saved or not.
    auto* dialog = new datagrid::SelectableColumnsDialog(datagrid::TextTarget::of(entry), _("Columns"));
    dialog->load_with_table(*edited);
    present_owned(dialog);
    return;
  }
  int column = 0;
  // show_structure also sets column, the position of the result column that load_with_sql is to
  // list.
  const std::string sql = statement->show_structure(database, database, key->get_refer_table(), &column);
  auto* dialog = new datagrid::SelectableColumnsDialog(datagrid::TextTarget::of(entry), _("Columns"));
  dialog->load_with_sql(connection, sql, static_cast<unsigned>(column));
  present_owned(dialog);
}

}  // namespace orvandel::interface::objects::mysql
