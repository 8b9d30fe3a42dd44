#include "interface/actions/starter_actions.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>

#include "interface/app/o_application.hpp"
#include "interface/app/shell_profiles.hpp"
#include "interface/app/shell_settings.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

using app::ShellProfiles;
using Kind = workbench::ConnectionItem::Kind;
using vossa::foundation::LoggingService;

StarterActions::StarterActions() {
  m_name = "starter";
  m_title = _("Start view");
  m_description = _("Start view actions");
  add_with_parameter("new", "s", [this](const Glib::VariantBase& p) { action_connection_new(p); });
  add("open", [this] { open_connection_async({}); });
  add("edit", [this] {
    auto* view = page();
    auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
    if (!item || item->get_kind() != Kind::Server) return;
    LoggingService::info(nullptr, "Edit connection: %s", item->get_name().c_str());
  });
  add("clone", [this] { action_connection_clone(); });
  add("delete", [this] { action_connection_delete(); });
  add("rename", [this] { action_connection_rename(); });
  add("favorite-append", [this] { action_favorite_append(); });
  add("favorite-open", [this] { action_favorite_open(); });
  add("favorite-delete", [this] {
    auto* view = page();
    if (!view) return;
    auto item = std::dynamic_pointer_cast<workbench::ConnectionItem>(view->get_selection_favorites()->get_selected_item());
    if (item && item->get_server()) ShellProfiles::unfavor(item->get_server()->get_uuid());
    view->load_connections();
  });
  add("favorite-clear", [this] {
    ShellProfiles::clear_favorites();
    if (auto* view = page()) view->load_connections();
  });
}

workbench::ConnectionView* StarterActions::page() const {
  auto* window = get_app() ? get_app()->get_workbench() : nullptr;
  return window ? &window->get_starter() : nullptr;
}

void StarterActions::save_list() {
  ShellProfiles::signal_changed().emit();
  try {
    ShellProfiles::save();
  } catch (const Glib::Error& error) {
    auto* window = get_app() ? get_app()->get_workbench() : nullptr;
    GtkWidget* box = adw_message_dialog_new(window ? GTK_WINDOW(window->gobj()) : nullptr, _("Failed to save server list"), error.what());
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("_Close"));
    gtk_window_present(GTK_WINDOW(box));
  }
}

void StarterActions::ask(const Glib::ustring& heading, const Glib::ustring& body, bool destructive,
                         std::function<void()> on_yes) {
  auto* window = get_app() ? get_app()->get_workbench() : nullptr;
  GtkWidget* dialog = adw_message_dialog_new(window ? GTK_WINDOW(window->gobj()) : nullptr, heading.c_str(), body.c_str());
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "no", _("_No"), "yes", _("_Yes"), nullptr);
  if (destructive) adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), "yes", ADW_RESPONSE_DESTRUCTIVE);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), destructive ? "no" : "yes");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "no");
  auto* handler = new std::function<void()>(std::move(on_yes));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
                          if (g_strcmp0(response, "yes") == 0) (*static_cast<std::function<void()>*>(data))();
                        }),
                        handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void StarterActions::action_connection_new(const Glib::VariantBase& parameter) {
  auto* window = get_app() ? get_app()->get_workbench() : nullptr;
  if (!window) return;
  window->update_starter("connections");
  std::string kind = "UNKNOWN";
  if (parameter.gobj() && parameter.is_of_type(Glib::VARIANT_TYPE_STRING))
    kind = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  if (kind == "UNKNOWN") {
    kind = "MySQL";
    g_message("Unknown database type: %s", kind.c_str());
  }
  // The connection and input dialogs come with the settings dialogs.
  LoggingService::info(nullptr, "New %s requested", kind.c_str());
}

void StarterActions::open_connection_async(std::function<void()> done) {
  auto* view = page();
  auto row = view ? view->get_selected_row() : Glib::RefPtr<Gtk::TreeListRow>();
  auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
  if (!item) {
    if (done) done();
    return;
  }
  switch (item->get_kind()) {
    case Kind::Group:
    case Kind::Organization:
      if (row && row->is_expandable()) row->set_expanded(!row->get_expanded());
      break;
    case Kind::Placeholder:
      action_connection_new(Glib::Variant<Glib::ustring>::create("MySQL"));
      break;
    case Kind::Server:
      view->open_server(item->get_server(), false, done);
      return;
  }
  if (done) done();
}

void StarterActions::action_connection_clone() {
  auto* view = page();
  auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
  if (!item || item->get_kind() != Kind::Server) return;
  auto copy = item->get_server()->clone();
  gchar* uuid = g_uuid_string_random();
  gchar* upper = g_ascii_strup(uuid, -1);
  copy->set_uuid(upper);
  g_free(upper);
  g_free(uuid);
  copy->set_title(item->get_server()->get_title() + " clone");
  ShellProfiles::append(copy);
  ShellProfiles::signal_changed().emit();
}

void StarterActions::action_connection_delete() {
  auto* view = page();
  auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
  if (!item || item->get_kind() == Kind::Placeholder) return;
  Glib::ustring body = item->get_kind() == Kind::Organization ? _("Are you sure to delete this organization?")
                       : item->get_kind() == Kind::Group      ? _("Are you sure to delete this group?")
                                                              : _("Are you sure to delete this connection?");
  ask(_("Delete connection"), body, true, [this, item] {
    if (item->get_kind() == Kind::Server) ShellProfiles::remove(item->get_server()->get_uuid());
    save_list();
  });
}

void StarterActions::action_connection_rename() {
  auto* view = page();
  auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
  if (!item || item->get_kind() != Kind::Server) return;
  auto* window = get_app()->get_workbench();
  GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(window->gobj()), (std::string(_("Rename")) + " - Orvandel").c_str(),
                                             _("Connection name"));
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), _("Input new connection name here"));
  gtk_editable_set_text(GTK_EDITABLE(entry), item->get_server()->get_title().c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  adw_message_dialog_set_extra_child(ADW_MESSAGE_DIALOG(dialog), entry);
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "cancel", _("_Cancel"), "ok", _("_OK"), nullptr);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "ok");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "cancel");
  auto* handler = new std::function<void(const char*)>([this, item](const char* text) {
    item->get_server()->set_title(text);
    save_list();
  });
  g_object_set_data(G_OBJECT(dialog), "entry", entry);
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](AdwMessageDialog* d, const char* response, gpointer data) {
                          if (g_strcmp0(response, "ok") != 0) return;
                          auto* field = GTK_EDITABLE(g_object_get_data(G_OBJECT(d), "entry"));
                          (*static_cast<std::function<void(const char*)>*>(data))(gtk_editable_get_text(field));
                        }),
                        handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(const char*)>*>(data); },
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void StarterActions::action_favorite_append() {
  auto* view = page();
  auto item = view ? view->get_selected_item() : Glib::RefPtr<workbench::ConnectionItem>();
  if (!item) return;
  if (ShellProfiles::is_full(app::ShellSettings::get_favorite())) {
    ask("Orvandel", _("The favorite pool is full, do you want to enlarge the count of the pool?"), false, [this] {
      if (auto* window = get_app() ? get_app()->get_workbench() : nullptr)
        gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.preferences", nullptr);
    });
    return;
  }
  if (item->get_kind() != Kind::Server) return;
  ShellProfiles::favor(*item->get_server());
  try {
    ShellProfiles::save();
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to save server list: %s", error.what());
  }
}

void StarterActions::action_favorite_open() {
  auto* view = page();
  if (!view) return;
  auto item = std::dynamic_pointer_cast<workbench::ConnectionItem>(view->get_selection_favorites()->get_selected_item());
  if (item && item->get_server()) view->open_server_mate(item->get_server()->get_uuid(), false);
}

}  // namespace orvandel::interface::actions
