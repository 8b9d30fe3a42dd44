/*
 * Turns a choice of connection, database and schema into a tree of tables and views with switches,
 * and reads the switched-on ones in full on request. Control runs as a chain: a new connection
 * fills the database list, a new database builds the schema rows, and a schema row gets its
 * children from children_of. The switch state lives on the metadata objects under SELECTION, not
 * in the widgets, so the column factories, switch_row and show_switches meet there. Server calls
 * raise m_busy before they start and lower it first thing in their answer, which runs under
 * m_cancellable. get_dataset_async needs the tree and the hold, so it belongs in a "response"
 * handler.
 */
#include "interface/model/entity_dialog.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeexpander.h>

#include "interface/business/connection_manager.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

// A hold on a shared connection, given back to the connection manager when the last user is done.
struct EntityDialog::Hold {
  explicit Hold(Connection held) : connection(std::move(held)) {}
  // Runs when the last shared_ptr to the hold goes, which may be the dialog's or the one carried
  // by get_dataset_async's work.
  ~Hold() {
    if (connection) business::ConnectionManager::get_singleton().release(connection);
  }
  // A copy would release the same connection a second time; sharing goes through shared_ptr<Hold>
  // instead.
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  Connection connection;
};

namespace meta = ::orvandel::model::meta;
using contracts::MetaItem;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {
// The key under which an object keeps its switch state: 0 is off, anything else is on.
constexpr const char* SELECTION = meta::MetaObject::SELECTION;

// Compares the address of the class info, so it matches the exact class and a null object is no
// schema.
bool is_schema(const std::shared_ptr<meta::MetaObject>& object) {
  return object && &object->get_class_info() == &meta::MetaSchema::class_info();
}

// The first column of every row, as text.
std::vector<std::string> first_texts(const Glib::RefPtr<::orvandel::model::data::TableModel>& rows, int column) {
  // `column` is the index the statement builder reported for the wanted name. A null cell becomes
  // an empty string, so there is one text per row, and null rows give an empty list.
  std::vector<std::string> texts;
  if (!rows) return texts;
  for (guint i = 0; i < rows->get_n_rows(); ++i) {
    auto value = rows->get_row(i)->get_value_at(static_cast<std::size_t>(column));
    texts.push_back(value ? value->to_string() : "");
  }
  return texts;
}

// Replaces the whole list in one splice. On the database list this can move the drop-down's
// selection and so run database_changed_handler before the call returns.
void set_names(const Glib::RefPtr<Gtk::StringList>& list, const std::vector<std::string>& names) {
  std::vector<Glib::ustring> texts(names.begin(), names.end());
  list->splice(0, list->get_n_items(), texts);
}

// The switch's handler, kept on the switch while it shows a row.
struct SwitchBinding {
  // The bind handler hands this to the switch as object data, whose destroy function disconnects
  // the handler and frees the struct. show_switches finds it there to block the connection and
  // read the object.
  sigc::connection connection;
  std::shared_ptr<meta::MetaObject> object;
};
}  // namespace

// The temporary builder lives until the delegated constructor returns, long enough for the lookups
// there.
EntityDialog::EntityDialog() : EntityDialog(helpers::create_builder("/app/gtk/Dialogs/entities.ui")) {}

EntityDialog::EntityDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelEntityDialog"),
      m_combo_connections(helpers::get_widget<Gtk::DropDown>(builder, "combo_connections")),
      m_combo_databases(helpers::get_widget<Gtk::DropDown>(builder, "combo_databases")),
      m_entities(helpers::get_widget<Gtk::ColumnView>(builder, "entities")),
      m_model_connections(helpers::get_object<Gtk::StringList>(builder, "model_connections")),
      m_model_databases(helpers::get_object<Gtk::StringList>(builder, "model_databases")),
      m_selection(helpers::get_object<Gtk::SingleSelection>(builder, "selection")) {
  set_title(_("Import from database"));
  set_default_size(600, 450);
  set_modal(true);
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  build_columns(builder);

  auto& ok = helpers::get_widget<Gtk::Button>(builder, "btn_ok");
  // The signal goes out before close, while m_tree, m_database and m_hold are still in place for a
  // listener that calls get_dataset_async.
  ok.signal_clicked().connect([this] {
    m_signal_response.emit();
    close();
  });
  helpers::get_widget<Gtk::Button>(builder, "btn_cancel").signal_clicked().connect([this] { close(); });
  set_default_widget(ok);

  if (auto servers = helpers::ServiceHelper::servers()) {
    std::vector<Glib::ustring> titles;
    for (const auto& server : servers->unite_servers()) {
      // Skipped in both lists, because a position in the drop-down is used as the index into
      // m_uuids.
      if (!server) continue;
      titles.push_back(server->get_title());
      m_uuids.push_back(server->get_uuid());
    }
    m_model_connections->splice(0, m_model_connections->get_n_items(), titles);
  }
  // Connected after the titles are in, so filling the list does not open a connection by itself;
  // the explicit call at the end of the constructor does it once.
  m_combo_connections.property_selected().signal_changed().connect([this] { connection_changed_handler(); });
  m_combo_databases.property_selected().signal_changed().connect([this] { database_changed_handler(); });
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  // The first connection is opened at once.
  if (!m_uuids.empty()) connection_changed_handler();
}

// Cancelling comes first, so that answers capturing this dialog are stopped before its members go.
EntityDialog::~EntityDialog() {
  m_cancellable->cancel();
  release_connection();
}

// Dropping the hold gives the connection back only if no running work shares it. Both members go
// together, so a null m_connection tells the handlers that nothing is open.
void EntityDialog::release_connection() {
  m_hold.reset();
  m_connection.reset();
}

void EntityDialog::show_error(const std::string& text) {
  Gtk::Widget* parent = helpers::ActionHelper::main_window();
  if (!parent) parent = this;
  dialogs::MessageBox::error(parent, text, "");
}

void EntityDialog::build_columns(const Glib::RefPtr<Gtk::Builder>& builder) {
  auto name_factory = Gtk::SignalListItemFactory::create();
  name_factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    expander->set_indent_for_icon(false);
    auto* label = Gtk::make_managed<Gtk::Inscription>();
    label->set_hexpand(true);
    label->set_xalign(0);
    expander->set_child(*label);
    item->set_child(*expander);
  });
  // The expander needs its row for the indent and the arrow, so a list item that carries no tree
  // row is left as it is.
  name_factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    if (!expander || !row) return;
    expander->set_list_row(row);
    auto object = MetaItem::object_of(row);
    auto* label = dynamic_cast<Gtk::Inscription*>(expander->get_child());
    // A row without an object is the placeholder children_of shows while a schema is being read.
    label->set_text(object ? object->get_name() : _("Loading..."));
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_object")->set_factory(name_factory);

  auto type_factory = Gtk::SignalListItemFactory::create();
  type_factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Inscription>();
    label->set_xalign(0.5);
    item->set_child(*label);
  });
  type_factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Inscription*>(item->get_child());
    auto object = MetaItem::object_of(item->get_item());
    if (!label) return;
    // Same exact-class test as is_schema. A placeholder gets blank text, which also clears what a
    // recycled label showed before, and a class not listed here shows its own name.
    if (!object) label->set_text("");
    else if (is_schema(object)) label->set_text(_("Schema"));
    else if (&object->get_class_info() == &meta::MetaTable::class_info()) label->set_text(_("Table"));
    else if (&object->get_class_info() == &meta::MetaView::class_info()) label->set_text(_("View"));
    else label->set_text(object->get_class_info().name());
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_type")->set_factory(type_factory);

  auto switch_factory = Gtk::SignalListItemFactory::create();
  switch_factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_halign(Gtk::Align::CENTER);
    toggle->set_valign(Gtk::Align::CENTER);
    item->set_child(*toggle);
  });
  switch_factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* toggle = dynamic_cast<Gtk::Switch*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    auto object = MetaItem::object_of(row);
    if (!toggle) return;
    // A placeholder has no state to switch. Visibility is set both ways because the same widget
    // may serve a real row next.
    toggle->set_visible(object != nullptr);
    if (!object) return;
    // The value is shown before the handler is connected, so showing never writes it back.
    toggle->set_active(object->get_data(SELECTION) != 0);
    auto* binding = new SwitchBinding();
    binding->object = object;
    // The captured RefPtr, despite its name, is a full reference: the row stays alive until the
    // handler is disconnected.
    binding->connection = toggle->property_active().signal_changed().connect(
        [this, toggle, weak = Glib::RefPtr<Gtk::TreeListRow>(row)] { switch_row(weak, toggle->get_active()); });
    // The switch owns the binding from here. Setting the key again, clearing it or destroying the
    // switch runs the function below, so a handler never outlives its binding.
    g_object_set_data_full(G_OBJECT(toggle->gobj()), "ListItem", binding, [](gpointer data) {
      auto* held = static_cast<SwitchBinding*>(data);
      held->connection.disconnect();
      delete held;
    });
  });
  // Clearing the data disconnects the handler before the switch is reused; otherwise showing
  // another row's value would be written to the old row's object.
  switch_factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* toggle = dynamic_cast<Gtk::Switch*>(item->get_child()))
      g_object_set_data(G_OBJECT(toggle->gobj()), "ListItem", nullptr);
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")->set_factory(switch_factory);
}

void EntityDialog::connection_changed_handler() {
  const guint position = m_combo_connections.get_selected();
  // With nothing selected the position is GTK's invalid position, the largest guint, so this test
  // covers that case and an empty list too.
  if (position >= m_uuids.size()) return;
  auto servers = helpers::ServiceHelper::servers();
  auto server = servers ? servers->find(m_uuids[position]) : nullptr;
  if (!server) return;
  // The old connection is given back and the database names are cleared before the new one is
  // opened. The clearing may call database_changed_handler, which returns at once because
  // m_connection is already null.
  release_connection();
  set_names(m_model_databases, {});
  ++m_busy;
  business::ConnectionManager::get_singleton().open_async(
      server, true,
      [this, server](const auto& result) {
        auto& manager = business::ConnectionManager::get_singleton();
        Connection connection;
        std::string failure;
        try {
          connection = manager.open_finish(result);
        } catch (const Glib::Error& error) {
          failure = error.what();
        }
        // Lowered before the outcome is looked at, so a failed open does not leave the dialog
        // marked busy.
        --m_busy;
        if (!connection) {
          dialogs::MessageBox::error(*this, failure, "");
          return;
        }
        // The hold, the connection and the provider must all be set before the names are filled in
        // below, since that can start database_changed_handler, which reads them.
        m_hold = std::make_shared<Hold>(connection);
        m_connection = connection;
        m_provider = server->get_provider();
        const std::string initial = server->get_initial();
        if (m_provider == "SQLite") {
          // Shows the file name without its folders: for data\shop.db the cut is at 4 and
          // substr(5) gives shop.db. A name without a backslash is kept whole.
          const auto cut = initial.find_last_of('\\');
          set_names(m_model_databases, {cut == std::string::npos ? initial : initial.substr(cut + 1)});
        } else if (m_provider == "Oracle" || m_provider == "PostgreSQL" || m_provider == "SQLServer") {
          // These providers offer just the database saved with the connection; no query is needed.
          set_names(m_model_databases, {initial});
        } else if (m_provider == "MySQL" || m_provider == "MariaDB") {
          // Here the server is asked for its databases. show_databases returns the SQL and writes
          // into `column` which result column holds the name.
          int column = 0;
          const std::string sql = connection->statement()->show_databases(&column);
          // The second request counts for itself: m_busy goes from 1 to 0 when the open is
          // answered and back to 1 here, within one callback.
          ++m_busy;
          connection->execute_as_model_async(
              sql,
              [this, connection, column](const auto& rows) {
                --m_busy;
                try {
                  set_names(m_model_databases, first_texts(connection->execute_as_model_finish(rows), column));
                } catch (const Glib::Error& error) {
                  gchar* text = g_strdup_printf(_("Load database failed: %s"), error.what());
                  show_error(text);
                  g_free(text);
                }
              },
              m_cancellable);
        }
      },
      m_cancellable);
}

void EntityDialog::database_changed_handler() {
  auto item = std::dynamic_pointer_cast<Gtk::StringObject>(m_combo_databases.get_selected_item());
  // Reached with no item when the list has been cleared, and with no connection while another one
  // is being opened.
  if (!item || !m_connection) return;
  m_database = item->get_string();
  // Builds the root rows and puts the new tree into the selection. It is captured by value in the
  // answer below, because this function has returned by then.
  auto build = [this](const std::vector<std::string>& names) {
    auto store = Gio::ListStore<MetaItem>::create();
    for (const auto& name : names)
      store->append(MetaItem::create(meta::MetaSchema::create_with_names(m_database, name)));
    // The first false keeps the items as TreeListRow objects, which the factories cast to and
    // switch_row needs for finding parents. The second leaves the schemas collapsed at first.
    m_tree = Gtk::TreeListModel::create(
        store, [this](const Glib::RefPtr<Glib::ObjectBase>& object) { return children_of(object); }, false, false);
    m_selection->set_model(m_tree);
  };
  if (m_provider == "SQLite") {
    // A SQLite database gets the one fixed schema, so no query is made.
    build({"main"});
    return;
  }
  if (m_provider != "MySQL" && m_provider != "MariaDB" && m_provider != "Oracle" && m_provider != "PostgreSQL" &&
      m_provider != "SQLServer") {
    vossa::foundation::LoggingService::warning(nullptr, "default: unknown database.");
    build({});
    return;
  }
  int column = 0;
  const std::string sql = m_connection->statement()->show_table_schemas(m_database, &column);
  ++m_busy;
  // The answer must be finished on the connection that ran the query, and m_connection may have
  // been replaced meanwhile.
  auto connection = m_connection;
  connection->execute_as_model_async(
      sql,
      [this, connection, column, build](const auto& rows) {
        --m_busy;
        // Stays empty when the query fails, and build still runs, so the schemas of the previously
        // chosen database do not remain on view.
        std::vector<std::string> names;
        try {
          names = first_texts(connection->execute_as_model_finish(rows), column);
        } catch (const Glib::Error& error) {
          gchar* text = g_strdup_printf(_("Load table space failed: %s"), error.what());
          show_error(text);
          g_free(text);
        }
        // The temporary and toast schemas are PostgreSQL's own; in MySQL a schema is a database, and
        // one named "attempts" is one like any other.
        if (m_provider == "PostgreSQL")
          std::erase_if(names, [](const std::string& name) {
            // Lowercased so that the search ignores case: pg_temp_1 and pg_toast are both dropped.
            const std::string lower = Glib::ustring(name).lowercase();
            return lower.find("temp") != std::string::npos || lower.find("toast") != std::string::npos;
          });
        build(names);
      },
      m_cancellable);
}

Glib::RefPtr<Gio::ListModel> EntityDialog::children_of(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto object = MetaItem::object_of(item);
  // No model means the row cannot be expanded, which makes tables and views the leaves.
  if (!is_schema(object)) return {};
  auto schema = std::static_pointer_cast<meta::MetaSchema>(object);
  auto store = Gio::ListStore<MetaItem>::create();
  // Replaces whatever the list holds, the placeholder included, with tables first and then views.
  // The items wrap the schema's own objects, so their switch state is shared with the schema's
  // lists.
  auto fill = [schema](const Glib::RefPtr<Gio::ListStore<MetaItem>>& list) {
    std::vector<Glib::RefPtr<MetaItem>> items;
    for (const auto& table : schema->get_tables()) items.push_back(MetaItem::create(table));
    for (const auto& view : schema->get_views()) items.push_back(MetaItem::create(view));
    list->splice(0, list->get_n_items(), items);
  };
  // An already filled schema is listed without asking the server again, which also keeps the
  // states of its objects.
  if (schema->is_filled() || !m_connection) {
    fill(store);
    return store;
  }
  // The list is returned with this one row and changed in place when the answer comes, so the tree
  // needs no rebuilding.
  store->append(MetaItem::create_placeholder());
  auto connection = m_connection;
  ++m_busy;
  // The first function runs on the worker and touches just the connection and the schema; the
  // second gets the answer and may use the dialog and its widgets.
  connection->run_async<bool>(
      [connection, schema] {
        connection->adapter()->fill_meta_object(*schema, false, true);
        return true;
      },
      [this, schema, store, fill](const std::shared_ptr<AsyncResult<bool>>& result) {
        --m_busy;
        try {
          // A failure on the worker comes out here, before any state is passed on.
          result->get();
          // A schema switched on before it was opened passes its state to its objects.
          const auto state = schema->get_data(SELECTION);
          for (const auto& table : schema->get_tables()) table->set_data(SELECTION, state);
          for (const auto& view : schema->get_views()) view->set_data(SELECTION, state);
        } catch (const Glib::Error& error) {
          show_error(error.what());
        }
        // Also runs after an error, so the loading row goes away even when nothing could be read.
        fill(store);
      },
      m_cancellable);
  return store;
}

// On passes down, off passes down and up. With a schema and its tables a and b all on, turning b
// off sets b and the schema to 0 while a keeps 1. Turning b on again leaves the schema at 0,
// because on is not passed up.
void EntityDialog::switch_row(const Glib::RefPtr<Gtk::TreeListRow>& row, bool on) {
  auto object = MetaItem::object_of(row);
  if (!object) return;
  object->set_data(SELECTION, on ? 1 : 0);
  if (is_schema(object)) {
    auto schema = std::static_pointer_cast<meta::MetaSchema>(object);
    for (const auto& table : schema->get_tables()) table->set_data(SELECTION, on ? 1 : 0);
    for (const auto& view : schema->get_views()) view->set_data(SELECTION, on ? 1 : 0);
  }
  // Switching off passes up: a schema is on only while all of it is.
  if (!on)
    for (auto parent = row->get_parent(); parent; parent = parent->get_parent())
      if (auto above = MetaItem::object_of(parent)) above->set_data(SELECTION, 0);
  // The rows show their switches again, after the switch that was turned has had its say; the list
  // stays where it is.
  Glib::signal_idle().connect_once([this, closing = m_cancellable] {
    // The idle call may run after the dialog is gone. `closing` is its own reference to the
    // cancellable, so it can be tested before any member is touched.
    if (!closing->is_cancelled()) show_switches(m_entities);
  });
}

// Walks the widget tree depth first, so it reaches the switches of rows that currently have
// widgets; other rows get their value when they are bound.
void EntityDialog::show_switches(Gtk::Widget& root) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    auto* toggle = dynamic_cast<Gtk::Switch*>(child);
    if (!toggle) {
      show_switches(*child);
      continue;
    }
    auto* binding = static_cast<SwitchBinding*>(g_object_get_data(G_OBJECT(toggle->gobj()), "ListItem"));
    // A switch without a binding shows no object at the moment, for instance on a placeholder row.
    if (!binding || !binding->object) continue;
    const bool on = binding->object->get_data(SELECTION) != 0;
    if (toggle->get_active() == on) continue;
    // Unblocked, the change would call switch_row as if the user had made it. Showing a schema as
    // off after one of its tables was switched off would then switch off all its other tables.
    binding->connection.block();
    toggle->set_active(on);
    binding->connection.unblock();
  }
}

void EntityDialog::get_dataset_async(AsyncCallback<Database> callback,
                                     const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  // Takes the schemas from the tree's rows in their order. They are the tree's own objects, not
  // copies, so the trimming below shortens the very lists the rows were made from.
  auto database = meta::MetaDatabase::create_with_name(m_database);
  if (m_tree)
    for (guint i = 0; auto row = m_tree->get_row(i); ++i)
      if (auto object = MetaItem::object_of(row); is_schema(object))
        database->get_schemas().push_back(std::static_pointer_cast<meta::MetaSchema>(object));
  auto hold = m_hold;
  // With no open connection there is nothing to fill. The answer still goes through the main loop,
  // so the callback does not run inside this call in either case.
  if (!hold) {
    vossa::foundation::invoke_on_main_loop(
        [callback, database, cancellable] {
          if (!cancellable || !cancellable->is_cancelled()) callback(std::make_shared<AsyncResult<Database>>(database));
        },
        G_PRIORITY_DEFAULT);
    return;
  }
  // The hold goes with the work, so the connection stays open after the dialog is gone.
  hold->connection->run_async<Database>(
      [hold, database] {
        auto adapter = hold->connection->adapter();
        for (const auto& schema : database->get_schemas()) {
          auto& tables = schema->get_tables();
          // Runs from the end so that erasing does not disturb what is still to visit. With a on,
          // b off and c on, c is filled, b is erased and erase returns c's new position, and the
          // next step back lands on a.
          for (auto it = tables.end(); it != tables.begin();) {
            --it;
            if ((*it)->get_data(SELECTION) == 0) it = tables.erase(it);
            else adapter->fill_meta_object(**it, true, true);
          }
          // The views are trimmed and filled in the same way, after the schema's tables.
          auto& views = schema->get_views();
          for (auto it = views.end(); it != views.begin();) {
            --it;
            if ((*it)->get_data(SELECTION) == 0) it = views.erase(it);
            else adapter->fill_meta_object(**it, true, true);
          }
        }
        return database;
      },
      std::move(callback), cancellable);
}

// A null result gives a null database; a failure kept in the result is raised by get.
EntityDialog::Database EntityDialog::get_dataset_finish(const std::shared_ptr<AsyncResult<Database>>& result) {
  return result ? result->get() : nullptr;
}

}  // namespace orvandel::interface::model
