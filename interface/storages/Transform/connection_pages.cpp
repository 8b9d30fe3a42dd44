/*
 * Lets the user pick server, database and schema for both sides of a transform, with one shared
 * base page and a source and a target page that differ in which servers they list and when they
 * count as completed. Each pick drives the next: a server opens a connection and loads its
 * databases, a database loads its schemas. The work runs asynchronously, so m_generation tells
 * late replies from current ones, m_filling silences the handlers while lists are refilled, and
 * the pending names carry a loaded profile through the chain. completion() writes the choices to
 * the option map.
 */
#include "interface/storages/Transform/connection_pages.hpp"

#include <algorithm>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>

#include "interface/business/connection_manager.hpp"
#include "interface/business/server_vendors.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/data/option_map.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/transform/itransform.hpp"

namespace orvandel::interface::storages::transform {

using vossa::contracts::data::get_option;
using Connection = TransformAssistant::Connection;

// The side selects the builder ids: "SOURCE" binds the source combos and lists, any other text the
// target ones. It also becomes the middle part of the option keys, so it has to be "SOURCE" or
// "TARGET" for the lookups elsewhere to match.
ConnectionPage::ConnectionPage(TransformAssistant& wizard, const char* side, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      combo_connection(helpers::get_c_widget<AdwComboRow>(
          builder, side == std::string("SOURCE") ? "combo_source_connection" : "combo_target_connection")),
      combo_database(helpers::get_c_widget<AdwComboRow>(
          builder, side == std::string("SOURCE") ? "combo_source_database" : "combo_target_database")),
      combo_schema(helpers::get_c_widget<AdwComboRow>(
          builder, side == std::string("SOURCE") ? "combo_source_schema" : "combo_target_schema")),
      servers(helpers::get_object<Gtk::StringList>(
          builder, side == std::string("SOURCE") ? "servers_source" : "servers_target")),
      databases(helpers::get_object<Gtk::StringList>(
          builder, side == std::string("SOURCE") ? "list_source_databases" : "list_target_databases")),
      schemas(helpers::get_object<Gtk::StringList>(
          builder, side == std::string("SOURCE") ? "list_source_schemas" : "list_target_schemas")),
      button_load(helpers::get_widget<Gtk::Button>(builder, "button_load")),
      m_transform(wizard),
      m_side(side) {
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  button_load.signal_clicked().connect([this] { m_transform.load(); });
  // A loaded profile names both sides.
  wizard.signal_changed().connect(sigc::mem_fun(*this, &ConnectionPage::assistant_changed_handler));
  auto changed = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ConnectionPage*>(self)->database_changed_handler();
  };
  // This notification also fires when code changes the selection, not just when the user does.
  // Handlers that must stay quiet during a refill rely on m_filling.
  connect_swapped(combo_database, "notify::selected", changed, this);
  auto schema_changed = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ConnectionPage*>(self)->schema_changed_handler();
  };
  connect_swapped(combo_schema, "notify::selected", schema_changed, this);
}

// For the source side, key("DATABASE") gives "OPTION|SOURCE|DATABASE".
std::string ConnectionPage::key(const char* word) const { return std::string("OPTION|") + m_side + "|" + word; }

std::string ConnectionPage::selected_text(AdwComboRow* combo, const Glib::RefPtr<Gtk::StringList>& list) const {
  // With nothing selected the position is GTK_INVALID_LIST_POSITION, the largest guint, so the
  // range test below turns it into an empty text.
  const guint position = adw_combo_row_get_selected(combo);
  return position < list->get_n_items() ? std::string(list->get_string(position)) : std::string();
}

std::string ConnectionPage::get_database() const { return selected_text(combo_database, databases); }

std::string ConnectionPage::get_schema() const { return selected_text(combo_schema, schemas); }

// Replaces the whole list and leaves nothing selected. Both steps can fire notify::selected, so
// callers raise m_filling around the call.
void ConnectionPage::fill(const Glib::RefPtr<Gtk::StringList>& list, AdwComboRow* combo,
                          const std::vector<std::string>& items) {
  std::vector<Glib::ustring> texts(items.begin(), items.end());
  list->splice(0, list->get_n_items(), texts);
  adw_combo_row_set_selected(combo, GTK_INVALID_LIST_POSITION);
}

// Rebuilds the server list from the saved profiles that lists() accepts for this side. Titles and
// m_servers stay in step, shifted by one for the "None" entry: combo position 3 is m_servers[2].
void ConnectionPage::initialize() {
  auto setting = helpers::ServiceHelper::servers();
  m_servers.clear();
  if (setting)
    for (const auto& server : setting->unite_servers())
      if (lists(*server)) m_servers.push_back(server);
  // The first entry picks nothing: a list of one profile must still let the user pick it.
  std::vector<std::string> titles{_("None")};
  for (const auto& server : m_servers) titles.push_back(server->get_title());
  m_filling = true;
  fill(servers, combo_connection, titles);
  adw_combo_row_set_selected(combo_connection, 0);
  m_filling = false;
  auto changed = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ConnectionPage*>(self)->connection_changed_handler();
  };
  // Connected just from the ORIGINAL state, which the next assignment ends. A second connection
  // would make each pick run the handler twice and open the server twice.
  if (m_state == PageState::ORIGINAL) connect_swapped(combo_connection, "notify::selected", changed, this);
  m_state = PageState::INITIALIZED;
}

// Takes an index into m_servers and skips the "None" entry. The change is not silenced, so it
// opens the connection as a user's pick does.
void ConnectionPage::select_server(unsigned index) { adw_combo_row_set_selected(combo_connection, index + 1); }

std::shared_ptr<ConnectionPage::Server> ConnectionPage::selected_server() const {
  const guint position = adw_combo_row_get_selected(combo_connection);
  // Position 0 is "None", and an invalid position lies beyond the list; both give null.
  return position >= 1 && position <= m_servers.size() ? m_servers[position - 1] : nullptr;
}

// A name missing from the list clears the selection. A name that is found runs
// database_changed_handler(), which stores it and loads the schemas.
void ConnectionPage::select_database(const std::string& name) {
  const int index = helpers::DataHelper::find_string_list(databases, name, false);
  adw_combo_row_set_selected(combo_database, index < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(index));
}

void ConnectionPage::select_schema(const std::string& name) {
  const int index = helpers::DataHelper::find_string_list(schemas, name, false);
  adw_combo_row_set_selected(combo_schema, index < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(index));
}

void ConnectionPage::set_connection(Connection connection) {
  if (std::string(m_side) == "SOURCE") m_transform.set_server_source(std::move(connection), true);
  else m_transform.set_server_target(std::move(connection), true);
}

// Starts over for the newly picked server: gives up the old connection, empties both lists, opens
// the new connection and then loads its databases. The two replies arrive later, and each must
// check that its pick is still the current one.
void ConnectionPage::connection_changed_handler() {
  if (m_filling) return;
  // Numbers this pick. If server A is pick 1 and B is picked before A has opened, A's reply finds
  // 1 against 2, hands its connection back and leaves B's lists alone.
  const unsigned generation = ++m_generation;
  // The wizard's hold goes back to the manager; other holders keep the connection open.
  set_connection(nullptr);
  // Emptying the lists changes the selections, which must not be taken for a choice of database or
  // schema.
  m_filling = true;
  fill(databases, combo_database, {});
  fill(schemas, combo_schema, {});
  m_filling = false;
  auto server = selected_server();
  if (!server) {
    connection_opened(false);
    return;
  }
  // A target whose provider is "UNKNOWN" is not opened, while a source with that provider is.
  if (std::string(m_side) == "TARGET" && server->get_provider() == "UNKNOWN") {
    connection_opened(false);
    return;
  }
  // Counts the requests under way. Each reply lowers it first, before any early return, so that
  // the count stays balanced.
  ++m_busy;
  auto& manager = business::ConnectionManager::get_singleton();
  manager.open_async(
      server, false,
      [this, generation, server](const std::shared_ptr<vossa::foundation::AsyncResult<Connection>>& result) {
        --m_busy;
        Connection connection;
        try {
          connection = business::ConnectionManager::get_singleton().open_finish(result);
        } catch (const Glib::Error& error) {
          open_failed(error.what());
          connection_opened(false);
          return;
        }
        if (generation != m_generation) {
          // A later pick took over while this one opened.
          business::ConnectionManager::get_singleton().release(connection);
          return;
        }
        if (!connection || connection->get_status() != vossa::contracts::database::DBStatus::Opened) {
          // The manager can return a connection that is not open. The wizard has not taken hold of
          // it yet, so it is released here.
          if (connection) business::ConnectionManager::get_singleton().release(connection);
          open_failed(_("Failed to open connection"));
          connection_opened(false);
          return;
        }
        set_connection(connection);
        ++m_busy;
        // The worker just gathers names; the widgets are touched in the reply.
        connection->run_async<std::vector<std::string>>(
            [connection] {
              std::vector<std::string> names;
              for (const auto& entry : helpers::DataHelper::list_databases(*connection)) names.push_back(entry.first);
              return names;
            },
            [this, generation](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::string>>>& names) {
              --m_busy;
              // Another server was picked meanwhile, so these names belong to a connection no
              // longer shown.
              if (generation != m_generation) return;
              try {
                // names->get() rethrows a failure of the worker before fill() runs. The catch
                // block therefore lowers the flag too; left raised, it would make the handlers
                // ignore every later pick.
                m_filling = true;
                fill(databases, combo_database, names->get());
                // Lowered before the single entry is selected, because that selection has to reach
                // database_changed_handler() to load the schemas.
                m_filling = false;
                // A single choice cannot be picked from the list: it is taken.
                if (databases->get_n_items() == 1 && m_pending_database.empty())
                  adw_combo_row_set_selected(combo_database, 0);
              } catch (const Glib::Error& error) {
                m_filling = false;
                dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Load database failed: %1"), error.what()),
                                           "");
              }
              // Reported even if listing the databases failed, since the connection itself is
              // open.
              connection_opened(true);
              // The exchange empties the pending name before the selection is made, so a profile's
              // database is applied once and does not override a later pick.
              if (!m_pending_database.empty()) select_database(std::exchange(m_pending_database, {}));
            },
            get_cancellable());
      },
      get_cancellable());
}

// Stores the database and reloads the schemas for it. An empty selection is ignored, so clearing
// the combo neither changes the option nor starts a request.
void ConnectionPage::database_changed_handler() {
  if (m_filling) return;
  const std::string database = get_database();
  if (database.empty()) return;
  m_wizard.get_options()[key("DATABASE")] = database;
  m_filling = true;
  fill(schemas, combo_schema, {});
  m_filling = false;
  auto connection = std::string(m_side) == "SOURCE" ? m_transform.get_server_source() : m_transform.get_server_target();
  if (connection) {
    // Copied without being raised, as a new database belongs to the same connection pick. The
    // reply is dropped once another server has been picked.
    const unsigned generation = m_generation;
    ++m_busy;
    connection->run_async<std::vector<std::string>>(
        [connection, database] { return helpers::DataHelper::list_schemas(*connection, database); },
        [this, generation](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::string>>>& names) {
          --m_busy;
          if (generation != m_generation) return;
          try {
            // Same guard as for the databases: raised for the refill, lowered before the single
            // schema is selected and again on failure. A pending schema suppresses that automatic
            // pick, so the profile's name decides.
            m_filling = true;
            fill(schemas, combo_schema, names->get());
            m_filling = false;
            // A database with one schema (every MySQL database) needs no second pick.
            if (schemas->get_n_items() == 1 && m_pending_schema.empty()) adw_combo_row_set_selected(combo_schema, 0);
          } catch (const Glib::Error& error) {
            m_filling = false;
            dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Load database failed: %1"), error.what()), "");
          }
          if (!m_pending_schema.empty()) select_schema(std::exchange(m_pending_schema, {}));
        },
        get_cancellable());
  }
  // Called without waiting for the schemas, so the target page is completed as soon as a database
  // is chosen.
  database_chosen();
}

void ConnectionPage::schema_changed_handler() {
  if (m_filling) return;
  const std::string schema = get_schema();
  if (!schema.empty()) m_wizard.get_options()[key("SCHEMA")] = schema;
}

void ConnectionPage::completion() {
  auto& options = m_wizard.get_options();
  if (auto server = selected_server()) {
    // Written for the source alone; TargetPage::lists() reads it to offer matching servers.
    if (std::string(m_side) == "SOURCE") options[key("PROVIDER")] = server->get_provider();
    // The title is what assistant_changed_handler() later searches for to find the server again.
    options[key("CHANNEL")] = server->get_title();
  }
  // Without a choice the value already in the map stays, for instance one from a loaded profile.
  if (!get_database().empty()) options[key("DATABASE")] = get_database();
  if (!get_schema().empty()) options[key("SCHEMA")] = get_schema();
  OptionsDialog::make_options_as_default(m_transform);
  // The engine prepares once both sides are there; until then it has nothing to load. The
  // synchronisations read on their next page, off the main loop: the structure comparison both
  // catalogues, the data comparison the rows of the tables chosen.
  const auto& engine = m_transform.get_transformer();
  // Both sides are needed, so completing the source page while no target is open skips this.
  if (engine && m_transform.get_mode() == TransformMode::Transfer && m_transform.get_server_source() &&
      m_transform.get_server_target()) {
    try {
      engine->initialize();
    } catch (const Glib::Error& error) {
      dialogs::MessageBox::error(*this, _("Failed to initialize connection"), error.what());
    }
  }
  BasePage::completion();
}

SourcePage::SourcePage(TransformAssistant& wizard)
    : ConnectionPage(wizard, "SOURCE", helpers::create_builder("/app/gtk/Storages/Transform/source.ui")) {
  m_title = _("Connections source");
}

// Structure synchronisation offers just the servers whose provider is in ARRAY_STRUCTURE; the
// other modes offer them all.
bool SourcePage::lists(const Server& server) const {
  if (m_transform.get_mode() != TransformMode::SynchronizeStructure) return true;
  const auto& vendors = business::ServerVendors::ARRAY_STRUCTURE;
  return std::find(vendors.begin(), vendors.end(), server.get_provider()) != vendors.end();
}

// An open connection is enough for the source page; the target page waits for a database in
// database_chosen().
void SourcePage::connection_opened(bool opened) {
  if (opened) m_state = PageState::COMPLETED;
}

void SourcePage::open_failed(const std::string& message) {
  dialogs::MessageBox::error(*this, _("Failed to open connection"), message);
}

// Brings the page in line with the option map. If the map names another server, say "Shop" at
// index 2, the database and schema are kept as pending and combo position 3 is selected; the
// opened connection then applies the database, and the loaded schemas the schema. If the server is
// unchanged or not named, the names are applied to the lists already there.
void ConnectionPage::assistant_changed_handler() {
  const auto& options = m_wizard.get_options();
  // The page may not have been shown yet, and the search below needs its server list.
  if (m_state == PageState::ORIGINAL) initialize();
  const std::string database = get_option(options, key("DATABASE"));
  const std::string schema = get_option(options, key("SCHEMA"));
  auto channel = options.find(key("CHANNEL"));
  const auto selected = selected_server();
  const std::string current = selected ? selected->get_title() : std::string();
  if (channel != options.end() && channel->second != current) {
    const auto& list = get_servers();
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const auto& server) { return server->get_title() == channel->second; });
    // A title that matches no listed server leaves the current pick and the pending names
    // untouched.
    if (found != list.end()) {
      // The lists come once the connection is open; the names wait for them.
      m_pending_database = database;
      m_pending_schema = schema;
      select_server(static_cast<unsigned>(found - list.begin()));
    }
  } else {
    // Selecting another database reloads the schemas, so the schema has to wait as pending. With
    // the same database its list is already there and the schema is selected directly.
    if (!database.empty() && database != get_database()) {
      m_pending_schema = schema;
      select_database(database);
    } else if (!schema.empty() && schema != get_schema()) {
      select_schema(schema);
    }
  }
  m_state = PageState::COMPLETED;
}

TargetPage::TargetPage(TransformAssistant& wizard)
    : TargetPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/target.ui")) {}

// Takes the builder as an argument so that the base class and button_customize bind to the same
// widgets. A second builder would give a button that is not on this page.
TargetPage::TargetPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : ConnectionPage(wizard, "TARGET", builder),
      button_customize(helpers::get_widget<Gtk::Button>(builder, "button_customize")) {
  m_title = _("Connections target");
  button_customize.signal_clicked().connect(sigc::mem_fun(*this, &TargetPage::button_options_clicked_handler));
}

// The synchronisations pair servers of one provider, so the list depends on the provider that
// completing the source page has stored. It has to be there before initialize() fills this page.
bool TargetPage::lists(const Server& server) const {
  if (m_transform.get_mode() == TransformMode::Transfer) return true;
  return server.get_provider() == get_option(m_wizard.get_options(), "OPTION|SOURCE|PROVIDER");
}

// The options can be customised while a target connection is open; a failed or withdrawn pick
// disables the button again.
void TargetPage::connection_opened(bool opened) { button_customize.set_sensitive(opened); }

void TargetPage::database_chosen() { m_state = PageState::COMPLETED; }

void TargetPage::open_failed(const std::string& message) { dialogs::MessageBox::error(*this, message, ""); }

void TargetPage::button_options_clicked_handler() {
  helpers::present_owned(new OptionsDialog(m_transform), &m_transform);
}

}  // namespace orvandel::interface::storages::transform
