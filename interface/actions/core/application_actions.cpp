/*
 * Offers the commands of the whole application in two places: a small group inserted in the window
 * as "app", and actions on the application object itself. The constructor can fill only the group;
 * the application's actions wait for initialisation, which brings the manager and through it the
 * application. Their handlers look the window up when they run, and several just pass on to an
 * action the window answers.
 */
#include "interface/actions/core/application_actions.hpp"

#include <adwaita.h>

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/app/o_application.hpp"
#include "interface/business/showcase.hpp"
#include "interface/business/subscribe_analytics.hpp"
#include "interface/business/subscribe_timeline.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/workbench/home_view.hpp"
#include "interface/workbench/link_opener.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions::core {

using vossa::foundation::LoggingService;

namespace {

// No slash at the end: website_url() appends paths that begin with one.
constexpr const char* site_en = "https://orvandel.org";
constexpr const char* site_zh = "https://orvandel.org/zh";

}  // namespace

ApplicationActions::ApplicationActions() {
  m_name = "app";
  m_title = _("Application");
  m_description = _("Application level actions");
  add_with_parameter("website", "s", [this](const Glib::VariantBase& p) { action_website(p); });
  add_with_parameter("notification", "i", [this](const Glib::VariantBase& p) { action_notification(p); });
  add("exit", [this] { action_exit(); });
}

void ApplicationActions::on_initialize(ActionManager& manager) {
  // Must come first: add_application_actions() dereferences m_manager. Without a window the group
  // is not inserted, but the application's actions are still added.
  m_manager = &manager;
  if (auto* window = manager.get_app().get_workbench()) window->insert_action_group(m_name, m_group);
  add_application_actions();
}

workbench::Workbench* ApplicationActions::window() const {
  return m_manager ? m_manager->get_app().get_workbench() : nullptr;
}

void ApplicationActions::forward(const char* detailed_name) {
  auto* window = this->window();
  // GTK searches for the action starting at the window widget and gives false when it finds none.
  // The null parameter suits only actions that take none.
  if (!window || !gtk_widget_activate_action_variant(GTK_WIDGET(window->gobj()), detailed_name, nullptr))
    LoggingService::warning(nullptr, "Failed to activate action: %s", detailed_name);
}

void ApplicationActions::add_application_actions() {
  auto& application = m_manager->get_app();
  // The handler is copied into the signal connection and so outlives this call, while the captured
  // reference to application is used only during it.
  auto simple = [&](const char* name, std::function<void()> handler) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect([handler](const Glib::VariantBase&) { handler(); });
    application.add_action(action);
  };
  auto connection = Gio::SimpleAction::create("connection", Glib::VariantType("s"));
  // Does not use forward(), which passes no parameter: the string given to "connection" goes on
  // unchanged to "starter.new". The cast is there because GTK's signature takes a non-const
  // GVariant.
  connection->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    auto* window = this->window();
    if (!window || !gtk_widget_activate_action_variant(GTK_WIDGET(window->gobj()), "starter.new",
                                                       const_cast<GVariant*>(parameter.gobj())))
      LoggingService::warning(nullptr, "Failed to activate action: %s", "starter.new");
  });
  application.add_action(connection);
  simple("workspace", [this] { forward("workbench.tab_new"); });
  simple("about", [this] { forward("workbench.about"); });
  simple("preferences", [this] { forward("workbench.preferences"); });
  simple("update", [this] { forward("workbench.update"); });
  auto layout = Gio::SimpleAction::create_bool("layout", false);
  layout->signal_activate().connect([this, layout](const Glib::VariantBase&) {
    // Zen mode belongs to a workspace; with none the state stays off.
    auto* window = this->window();
    auto* workspace = window ? window->get_workspace() : nullptr;
    layout->set_state(Glib::Variant<bool>::create(workspace ? workspace->toggle_layout() : false));
  });
  application.add_action(layout);
  auto fullscreen = Gio::SimpleAction::create_bool("fullscreen", false);
  fullscreen->signal_activate().connect([this, fullscreen](const Glib::VariantBase&) {
    auto* window = this->window();
    if (!window) return;
    // Read before the toggle, because the window system may apply the change later and a fresh
    // query could still give the old value. From a normal window was is false and the state
    // becomes true.
    bool was = window->is_fullscreen();
    window->toggle_fullscreen();
    fullscreen->set_state(Glib::Variant<bool>::create(!was));
  });
  application.add_action(fullscreen);
  auto website = Gio::SimpleAction::create("website", Glib::VariantType("s"));
  website->signal_activate().connect([this](const Glib::VariantBase& p) { action_website(p); });
  application.add_action(website);
  auto notification = Gio::SimpleAction::create("notification", Glib::VariantType("i"));
  notification->signal_activate().connect([this](const Glib::VariantBase& p) { action_notification(p); });
  application.add_action(notification);
  simple("exit", [this] { action_exit(); });
  simple("quit", [this] { action_exit(); });
}

bool ApplicationActions::prefers_chinese() {
  // Goes through the whole preference list, so Chinese in second place is enough: with en_US
  // before zh_CN the result is true. GLib owns the list, so it is not freed.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    if (g_ascii_strncasecmp(*name, "zh_", 3) == 0) return true;
  return false;
}

// "Manual" and "Issue" follow the language, "License" and "Privacy" use site_en whatever the
// language, and a name without a case of its own, such as "Official", gives the site's front page.
std::string ApplicationActions::website_url(const std::string& target, bool chinese) {
  std::string site = chinese ? site_zh : site_en;
  if (target == "Manual") return site + "/document/";
  if (target == "Issue") return site + "/issues/new";
  if (target == "License") return std::string(site_en) + "/license.html";
  if (target == "Privacy") return std::string(site_en) + "/privacy.html";
  if (target == "MySQL") return "https://dev.mysql.com/doc/";
  return site + "/";
}

void ApplicationActions::action_website(const Glib::VariantBase& parameter) {
  std::string target = "Official";
  // The type is tested first because cast_dynamic throws on a value of another type. With no
  // parameter or a wrong one the target stays "Official".
  if (parameter.gobj() && parameter.is_of_type(Glib::VARIANT_TYPE_STRING))
    target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  workbench::LinkOpener::open(website_url(target, prefers_chinese()));
}

void ApplicationActions::action_notification(const Glib::VariantBase& parameter) {
  int id = 0;
  if (parameter.gobj() && parameter.is_of_type(Glib::VARIANT_TYPE_INT32))
    id = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get();
  auto timeline = business::SubscribeUpdater::get_singleton().get_timeline();
  for (const auto& item : timeline->get_broadcasts()) {
    // The first item with the id ends the search, whether or not a window can show it; an unknown
    // id shows nothing.
    if (item->id != id) continue;
    if (auto* window = this->window()) window->get_home().view_message(item);
    return;
  }
}

void ApplicationActions::action_exit() {
  // Through the window's close sequence, so unsaved work is asked about and the settings written.
  if (auto* window = this->window()) window->close();
}

}  // namespace orvandel::interface::actions::core
