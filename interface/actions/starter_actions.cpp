/*
 * Turns the start page's commands into changes to the shared server list and into opened
 * connections. Commands that act on a selection fetch the page anew through the current workbench,
 * read the selection and stop quietly when either is missing. Questions do not block: ask()
 * returns at once and the work goes on in a response callback, which therefore carries its own
 * copy of the selected profile. Deleting and renaming finish in save_list(), which announces the
 * change before writing it.
 */
#include "interface/actions/starter_actions.hpp"

#include <algorithm>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/main.h>

#include "interface/contracts/ide/istarter.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/connection_dialog.hpp"
#include "interface/setting/organization.hpp"
#include "interface/setting/server_group.hpp"
#include "interface/setting/server_mate.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

namespace {

// Removes the profile from whichever list holds it: the top level, a group, or a group of an
// organisation.
void remove_profile(setting::ServerSetting& servers, const std::shared_ptr<model::setting::Server>& server) {
  // Compares shared pointers, so only the very same profile object matches, not a copy with equal
  // contents.
  auto holds = [&](const setting::ServerSetting::Servers& list) {
    return std::find(list.begin(), list.end(), server) != list.end();
  };
  // Two empty names address the top level; a group in no organization is given by its name and an
  // empty organization.
  if (holds(servers.get_servers())) return servers.remove(server, "", "");
  // Returning straight after the removal also leaves the loops, so a list is never iterated
  // further once it has changed.
  for (const auto& group : servers.get_groups())
    if (holds(group->get_servers())) return servers.remove(server, group->get_name(), "");
  for (const auto& organization : servers.get_organizations())
    for (const auto& group : organization->get_groups())
      if (holds(group->get_servers())) return servers.remove(server, group->get_name(), organization->get_name());
}

// Matches by UUID, because callers hold a server profile while the favorites are separate
// ServerMate objects. Null means the server is not a favorite.
std::shared_ptr<setting::ServerMate> favorite_of(setting::ServerSetting& servers, const std::string& uuid) {
  for (const auto& mate : servers.get_favorites())
    if (mate->get_uuid() == uuid) return mate;
  return nullptr;
}

}  // namespace

using helpers::ServiceHelper;
using Kind = contracts::ide::IStarter::Kind;
using vossa::foundation::LoggingService;

StarterActions::StarterActions() {
  m_name = "starter";
  m_title = _("Start view");
  m_description = _("Start view actions");
  add_with_parameter("new", "s", [this](const Glib::VariantBase& p) { action_connection_new(p); });
  add("open", [this] { open_connection_async({}); });
  // kind and server are read only after get_selected() has returned true; before that kind is
  // uninitialized, so the order of the conditions matters.
  add("edit", [this] {
    Kind kind;
    contracts::ide::IStarter::Server server;
    if (auto* view = page(); view && view->get_selected(kind, server) && kind == Kind::Server)
      show_connection_dialog(server, false);
  });
  add("clone", [this] { action_connection_clone(); });
  add("delete", [this] { action_connection_delete(); });
  add("rename", [this] { action_connection_rename(); });
  add("favorite-append", [this] { action_favorite_append(); });
  add("favorite-open", [this] { action_favorite_open(); });
  // The page gives a server, but unfavor() takes the favorite entry, hence the lookup by UUID. The
  // page reloads its connections even when nothing matched.
  add("favorite-delete", [this] {
    auto* view = page();
    if (!view) return;
    auto servers = ServiceHelper::servers();
    if (auto server = view->get_selected_favorite())
      if (auto mate = favorite_of(*servers, server->get_uuid())) servers->unfavor(mate);
    view->load_connections();
  });
  add("favorite-clear", [this] {
    ServiceHelper::servers()->clear();
    if (auto* view = page()) view->load_connections();
  });
}

// Null without a workbench, or when its starter does not implement IStarter, so callers test the
// result before using it.
contracts::ide::IStarter* StarterActions::page() const {
  auto* window = current_workbench();
  return window ? dynamic_cast<contracts::ide::IStarter*>(window->get_starter()) : nullptr;
}

Gtk::Window* StarterActions::window() const {
  auto* workbench = current_workbench();
  return workbench ? workbench->get_window() : nullptr;
}

// The signal goes out before the write, so listeners see the changed list even if saving fails. A
// Glib::Error then shows in a message dialog, and the change in memory is kept.
void StarterActions::save_list() {
  auto servers = ServiceHelper::servers();
  servers->signal_changed().emit();
  try {
    servers->save();
  } catch (const Glib::Error& error) {
    auto* parent = window();
    GtkWidget* box = adw_message_dialog_new(parent ? GTK_WINDOW(parent->gobj()) : nullptr,
                                            _("Failed to save server list"), error.what());
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("_Close"));
    gtk_window_present(GTK_WINDOW(box));
  }
}

// Shows a yes/no question and returns immediately; on_yes runs later, and only for the "yes"
// response. Closing the dialog counts as "no". For a destructive question "no" is also the
// default, so pressing Enter does not confirm it.
void StarterActions::ask(const Glib::ustring& heading, const Glib::ustring& body, bool destructive,
                         std::function<void()> on_yes) {
  auto* parent = window();
  GtkWidget* dialog =
      adw_message_dialog_new(parent ? GTK_WINDOW(parent->gobj()) : nullptr, heading.c_str(), body.c_str());
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "no", _("_No"), "yes", _("_Yes"), nullptr);
  if (destructive)
    adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), "yes", ADW_RESPONSE_DESTRUCTIVE);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), destructive ? "no" : "yes");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "no");
  // The C signal can carry only a plain pointer, so the callback moves to the heap. The closure's
  // destroy notify frees it, whichever answer is given.
  auto* handler = new std::function<void()>(std::move(on_yes));
  helpers::SignalGuard::connect(
      dialog, "response",
      [](AdwMessageDialog*, const char* response, gpointer data) {
        if (g_strcmp0(response, "yes") == 0) (*static_cast<std::function<void()>*>(data))();
      },
      handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

// Opens the dialog for a new profile of the provider named by the parameter. A parameter that is
// missing, not a string or literally "UNKNOWN" ends up as "MySQL".
void StarterActions::action_connection_new(const Glib::VariantBase& parameter) {
  auto* parent = window();
  if (!parent) return;
  // The connections page comes forward, as "workbench.tab_new" brings it.
  gtk_widget_activate_action(GTK_WIDGET(parent->gobj()), "workbench.tab_new", nullptr);
  std::string kind = "UNKNOWN";
  if (parameter.gobj() && parameter.is_of_type(Glib::VARIANT_TYPE_STRING))
    kind = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  if (kind == "UNKNOWN") {
    kind = "MySQL";
    g_message("Unknown database type: %s", kind.c_str());
  }
  show_connection_dialog(model::setting::Server::create_with_provider(kind), true);
}

// Does nothing without a parent window or a profile. The dialog receives the server list too,
// along with is_new, which tells a new profile from an existing one.
void StarterActions::show_connection_dialog(const std::shared_ptr<model::setting::Server>& server, bool is_new) {
  auto* parent = window();
  if (!parent || !server) return;
  auto* dialog = new setting::ConnectionDialog();
  dialog->initialize(server, is_new, ServiceHelper::servers());
  dialog->set_modal(true);
  helpers::present_owned(dialog, parent);
}

// Acts on the selected row by its kind: groups and organizations are toggled, the placeholder
// starts a new MySQL connection and a server is opened. An empty done is allowed.
void StarterActions::open_connection_async(std::function<void()> done) {
  auto* view = page();
  Kind kind;
  contracts::ide::IStarter::Server server;
  if (!view || !view->get_selected(kind, server)) {
    if (done) done();
    return;
  }
  switch (kind) {
    case Kind::Group:
    case Kind::Organization: view->toggle_selected(); break;
    case Kind::Placeholder: action_connection_new(Glib::Variant<Glib::ustring>::create("MySQL")); break;
    // Passes done on to open_server() and returns, rather than breaking out, so that it is not
    // also called below as for the other kinds.
    case Kind::Server: view->open_server(server, false, done); return;
  }
  if (done) done();
}

// Copies the selected server under a fresh UUID and appends it at the top level, even when the
// source sits in a group. A server titled "db" yields "db clone".
void StarterActions::action_connection_clone() {
  auto* view = page();
  Kind kind;
  contracts::ide::IStarter::Server server;
  if (!view || !view->get_selected(kind, server) || kind != Kind::Server) return;
  auto copy = server->clone();
  // The copy needs its own UUID because favorites are matched by it; with a shared one, the clone
  // of a favorite would count as a favorite too. Both GLib strings are allocated and must be freed
  // here.
  gchar* uuid = g_uuid_string_random();
  gchar* upper = g_ascii_strup(uuid, -1);
  copy->set_uuid(upper);
  g_free(upper);
  g_free(uuid);
  copy->set_title(server->get_title() + " clone");
  ServiceHelper::servers()->append(copy, "", "");
}

void StarterActions::action_connection_delete() {
  auto* view = page();
  Kind kind;
  contracts::ide::IStarter::Server server;
  if (!view || !view->get_selected(kind, server) || kind == Kind::Placeholder) return;
  Glib::ustring body = kind == Kind::Organization ? _("Are you sure to delete this organization?")
                       : kind == Kind::Group      ? _("Are you sure to delete this group?")
                                                  : _("Are you sure to delete this connection?");
  // kind and server are captured by value, so the answer applies to the row selected when the
  // question was asked, even if the selection has moved since.
  ask(_("Delete connection"), body, true, [this, kind, server] {
    if (kind == Kind::Server) remove_profile(*ServiceHelper::servers(), server);
    save_list();
  });
}

// Only servers can be renamed; other kinds end here without a dialog.
void StarterActions::action_connection_rename() {
  auto* view = page();
  Kind kind;
  contracts::ide::IStarter::Server server;
  if (!view || !view->get_selected(kind, server) || kind != Kind::Server) return;
  auto* parent = window();
  GtkWidget* dialog = adw_message_dialog_new(parent ? GTK_WINDOW(parent->gobj()) : nullptr,
                                             (std::string(_("Rename")) + " - Orvandel").c_str(), _("Connection name"));
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), _("Input new connection name here"));
  gtk_editable_set_text(GTK_EDITABLE(entry), server->get_title().c_str());
  // Enter in the field triggers the default response, which is set to "ok" below.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  adw_message_dialog_set_extra_child(ADW_MESSAGE_DIALOG(dialog), entry);
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "cancel", _("_Cancel"), "ok", _("_OK"), nullptr);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "ok");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "cancel");
  // The captured shared pointer keeps the profile alive until the dialog is answered. The new
  // title is set on that same object, exactly as typed, before the list is saved.
  auto* handler = new std::function<void(const char*)>([this, server](const char* text) {
    server->set_title(text);
    save_list();
  });
  // The response callback captures nothing, as a C callback must, so it finds the field through
  // the dialog's data. The dialog holds the entry as its extra child, so no extra reference is
  // taken.
  g_object_set_data(G_OBJECT(dialog), "entry", entry);
  helpers::SignalGuard::connect(
      dialog, "response",
      [](AdwMessageDialog* d, const char* response, gpointer data) {
        if (g_strcmp0(response, "ok") != 0) return;
        auto* field = GTK_EDITABLE(g_object_get_data(G_OBJECT(d), "entry"));
        (*static_cast<std::function<void(const char*)>*>(data))(gtk_editable_get_text(field));
      },
      handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(const char*)>*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void StarterActions::action_favorite_append() {
  auto* view = page();
  Kind kind;
  contracts::ide::IStarter::Server server;
  if (!view || !view->get_selected(kind, server)) return;
  auto servers = ServiceHelper::servers();
  if (servers->is_full()) {
    // Answering yes only opens the preferences. The favorite is not added afterwards, so the
    // command has to be given again.
    ask("Orvandel", _("The favorite pool is full, do you want to enlarge the count of the pool?"), false, [this] {
      if (auto* parent = window())
        gtk_widget_activate_action(GTK_WIDGET(parent->gobj()), "workbench.preferences", nullptr);
    });
    return;
  }
  if (kind != Kind::Server) return;
  // A server already among the favorites is left as it is, so repeating the command adds no
  // duplicate.
  if (favorite_of(*servers, server->get_uuid())) return;
  servers->favor(server);
  // A failed save is only logged here, without the dialog save_list() would show, and the new
  // favorite stays in memory.
  try {
    servers->save();
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to save server list: %s", error.what());
  }
}

// Opens the favorite by its UUID rather than by the profile object. Without a page or a selected
// favorite nothing happens.
void StarterActions::action_favorite_open() {
  auto* view = page();
  auto server = view ? view->get_selected_favorite() : nullptr;
  if (server) view->open_server_mate(server->get_uuid(), false);
}

}  // namespace orvandel::interface::actions
