#include "interface/actions/core/actions_base.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/app/o_application.hpp"
#include "interface/workbench/workbench.hpp"

namespace orvandel::interface::actions::core {

ActionsBase::ActionsBase()
    : m_title(_("Base")), m_description(_("Description")), m_group(Gio::SimpleActionGroup::create()) {}

ActionsBase::~ActionsBase() {
  // The window may outlive this group (a later activation replaces the manager): its handlers
  // point here, so they leave with it.
  for (const auto& name : m_group->list_actions()) m_group->remove_action(name);
}

app::OApplication* ActionsBase::get_app() const { return m_manager ? &m_manager->get_app() : nullptr; }

void ActionsBase::on_initialize(ActionManager& manager) {
  m_manager = &manager;
  if (auto* window = manager.get_app().get_workbench()) window->insert_action_group(m_name, m_group);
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
