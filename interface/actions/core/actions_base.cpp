/*
 * Builds groups of Gio actions, places them on the main window or on a page, and ends them.
 * Subclasses fill a group in their constructors; then the manager initialises a window group,
 * while attach() puts a page group on its page, adds key handlers and leaves a share of the group
 * with the page. The cancellable in m_closing is the shared stop sign: release() cancels it, and
 * the handlers added through add_action() check it before they run.
 */
#include "interface/actions/core/actions_base.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/actions/core/worksheet_target.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iapplication.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/helpers/key_actions.hpp"

namespace orvandel::interface::actions::core {

ActionsBase::ActionsBase()
    : m_title(_("Base")), m_description(_("Description")), m_group(Gio::SimpleActionGroup::create()) {}

// The window may outlive this group (a later activation replaces the manager): its handlers
// point here, so they leave with it.
ActionsBase::~ActionsBase() { release(); }

void ActionsBase::release() {
  // Release can come from the page's cancellable, its destroy signal and the destructor; only the
  // first call has work to do.
  if (m_closing->is_cancelled()) return;
  m_closing->cancel();
  for (auto& connection : m_followed) connection.disconnect();
  m_followed.clear();
  // list_actions() returns a copy of the names, so removing inside the loop does not disturb it.
  for (const auto& name : m_group->list_actions()) {
    // Disabled as well as removed: a menu or a test may still hold the action itself.
    set_enabled(name, false);
    m_group->remove_action(name);
  }
}

// A page group is made by its page, which the manager never sees.
contracts::ide::IApplication* ActionsBase::get_app() const {
  return m_manager ? &m_manager->get_app() : (m_per_page ? contracts::ide::IApplication::get_default() : nullptr);
}

contracts::ide::IWorkbench* ActionsBase::current_workbench() const { return core::current_workbench(get_app()); }

contracts::ide::IWorkspace* ActionsBase::current_workspace() const {
  // A source that is set decides alone: when it returns null there is no falling back to the main
  // window.
  return m_workspace_source ? m_workspace_source() : core::current_workspace(get_app());
}

contracts::ide::IWorksheet* ActionsBase::current_worksheet() const {
  auto* workspace = current_workspace();
  return workspace ? workspace->get_worksheet() : nullptr;
}

std::map<std::string, std::vector<Glib::ustring>> ActionsBase::get_default_accels() const {
  auto accels = m_default_accels;
  // try_emplace leaves an entry the group made itself, an empty list included, so a group can give
  // "save" another key or none.
  if (m_per_page && m_group->has_action("save")) accels.try_emplace("save", std::vector<Glib::ustring>{"<Control>s"});
  return accels;
}

void ActionsBase::on_initialize(ActionManager& manager) {
  // Set before the return and the lookup below, since current_workbench() reaches the application
  // through it.
  m_manager = &manager;
  // Only listed: each page carries its own.
  if (m_per_page) return;
  auto* workbench = current_workbench();
  if (auto* window = workbench ? workbench->get_window() : nullptr) window->insert_action_group(m_name, m_group);
}

void ActionsBase::attach(Gtk::Widget& page, std::shared_ptr<ActionsBase> group) {
  g_return_if_fail(group != nullptr);
  page.insert_action_group(group->m_name, group->m_group);
  helpers::KeyGroup keys{group->m_name, group->m_title, group->m_description, {}};
  std::map<std::string, helpers::KeyActions::Handler> handlers;
  const auto accels = group->get_default_accels();
  for (const auto& name : group->m_group->list_actions()) {
    auto defaults = accels.find(name);
    keys.actions.push_back({name, defaults == accels.end()
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>(defaults->second.begin(), defaults->second.end())});
    // A key runs an enabled action that takes no parameter; otherwise it goes on.
    handlers[name] = [actions = group->m_group, name] {
      // Looked up anew at each key press, so a released group, emptied of its actions, gives false
      // and the key goes on. The capture holds the Gio group and not the ActionsBase, so key
      // handlers do not prolong the latter's life.
      auto action = actions->lookup_action(name);
      if (!action || !action->get_enabled() || g_action_get_parameter_type(action->gobj())) return false;
      action->activate();
      return true;
    };
  }
  helpers::KeyActions::attach(page, keys, std::move(handlers));
  // The page's commands end with the page, whoever still holds them.
  std::weak_ptr<ActionsBase> weak = group;
  // A strong pointer in the page's signal handlers would be one more owner and could keep the
  // group alive after the page let go of it.
  auto release = [weak] {
    if (auto held = weak.lock()) held->release();
  };
  if (auto* sheet = dynamic_cast<contracts::ide::IWorksheet*>(&page)) {
    // The signal does not fire again for a cancellable that is already cancelled, so the group of
    // a closed sheet is released at once.
    if (sheet->get_cancellable()->is_cancelled()) group->release();
    else sheet->get_cancellable()->signal_cancelled().connect(release);
  }
  page.signal_destroy().connect(release);
  const std::string key = "orvandel-commands-" + group->m_name;
  // The page's data owns this heap-held shared_ptr; it is deleted with the page, or when another
  // group of the same name takes the key.
  g_object_set_data_full(G_OBJECT(page.gobj()), key.c_str(), new std::shared_ptr<ActionsBase>(std::move(group)),
                         [](gpointer data) { delete static_cast<std::shared_ptr<ActionsBase>*>(data); });
}

std::shared_ptr<ActionsBase> ActionsBase::attached(Gtk::Widget& page, const std::string& name) {
  const std::string key = "orvandel-commands-" + name;
  auto* held = static_cast<std::shared_ptr<ActionsBase>*>(g_object_get_data(G_OBJECT(page.gobj()), key.c_str()));
  // The page may still hold a group that was released; it counts as none.
  return held && !(*held)->get_released() ? *held : nullptr;
}

void ActionsBase::add(const std::string& name, std::function<void()> handler) {
  add_action(Gio::SimpleAction::create(name), [handler](const Glib::VariantBase&) { handler(); });
}

void ActionsBase::add_with_parameter(const std::string& name, const char* type,
                                     std::function<void(const Glib::VariantBase&)> handler) {
  add_action(Gio::SimpleAction::create(name, Glib::VariantType(type)), std::move(handler));
}

void ActionsBase::add_toggle(const std::string& name, bool state, std::function<void()> handler) {
  // Nothing here flips the state: GIO toggles a boolean action by itself only when no activate
  // handler is connected, so the handler has to set the new state.
  add_action(Gio::SimpleAction::create(name, Glib::VariantType(), Glib::Variant<bool>::create(state)),
             [handler](const Glib::VariantBase&) { handler(); });
}

void ActionsBase::add_unavailable(const std::string& name) {
  auto action = Gio::SimpleAction::create(name);
  action->set_enabled(false);
  m_group->add_action(action);
}

void ActionsBase::add_action(const Glib::RefPtr<Gio::SimpleAction>& action,
                             std::function<void(const Glib::VariantBase&)> handler) {
  // The handler reaches the page through this group: once released, neither may be there.
  action->signal_activate().connect(
      [closing = m_closing, handler = std::move(handler)](const Glib::VariantBase& parameter) {
        // closing is captured apart from the group because an action held elsewhere can outlive
        // it; the check then still reads a live object.
        if (!closing->is_cancelled()) handler(parameter);
      });
  m_group->add_action(action);
}

void ActionsBase::set_enabled(const std::string& name, bool enabled) {
  if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action(name)))
    action->set_enabled(enabled);
}

}  // namespace orvandel::interface::actions::core
