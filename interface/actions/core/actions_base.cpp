#include "interface/actions/core/actions_base.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <gtkmm/window.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/actions/core/worksheet_target.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"

namespace orvandel::interface::actions::core {

ActionsBase::ActionsBase()
    : m_title(_("Base")), m_description(_("Description")), m_group(Gio::SimpleActionGroup::create()) {}

ActionsBase::~ActionsBase() {
  // The window may outlive this group (a later activation replaces the manager): its handlers
  // point here, so they leave with it.
  for (const auto& name : m_group->list_actions()) m_group->remove_action(name);
}

contracts::ide::IApplication* ActionsBase::get_app() const { return m_manager ? &m_manager->get_app() : nullptr; }

contracts::ide::IWorkbench* ActionsBase::current_workbench() const { return core::current_workbench(get_app()); }

contracts::ide::IWorkspace* ActionsBase::current_workspace() const {
  return m_workspace_source ? m_workspace_source() : core::current_workspace(get_app());
}

contracts::ide::IWorksheet* ActionsBase::current_worksheet() const {
  auto* workspace = current_workspace();
  return workspace ? workspace->get_worksheet() : nullptr;
}

void ActionsBase::on_initialize(ActionManager& manager) {
  m_manager = &manager;
  auto* workbench = current_workbench();
  if (auto* window = workbench ? workbench->get_window() : nullptr) window->insert_action_group(m_name, m_group);
}

void ActionsBase::add(const std::string& name, std::function<void()> handler) {
  auto action = Gio::SimpleAction::create(name);
  action->signal_activate().connect([handler](const Glib::VariantBase&) { handler(); });
  m_group->add_action(action);
}

void ActionsBase::add_with_parameter(const std::string& name, const char* type,
                                     std::function<void(const Glib::VariantBase&)> handler) {
  auto action = Gio::SimpleAction::create(name, Glib::VariantType(type));
  action->signal_activate().connect([handler](const Glib::VariantBase& parameter) { handler(parameter); });
  m_group->add_action(action);
}

void ActionsBase::add_toggle(const std::string& name, bool state, std::function<void()> handler) {
  auto action = Gio::SimpleAction::create(name, Glib::VariantType(), Glib::Variant<bool>::create(state));
  action->signal_activate().connect([handler](const Glib::VariantBase&) { handler(); });
  m_group->add_action(action);
}

}  // namespace orvandel::interface::actions::core
