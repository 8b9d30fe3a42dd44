/*
 * Turns a widget's key table into an action group, with one action and one list of default
 * accelerators per key.
 */
#include "interface/actions/core/key_group_actions.hpp"

#include <giomm/simpleaction.h>

#include "interface/helpers/key_actions.hpp"

namespace orvandel::interface::actions::core {

KeyGroupActions::KeyGroupActions(const helpers::KeyGroup& keys) {
  m_name = keys.name;
  m_title = keys.title;
  m_description = keys.description;
  for (const auto& key : keys.actions) {
    auto action = Gio::SimpleAction::create(key.name);
    action->set_enabled(false);
    m_group->add_action(action);
    // Stored under the action's own name; a repeated name keeps only the later defaults.
    m_default_accels[key.name] = {key.defaults.begin(), key.defaults.end()};
  }
}

}  // namespace orvandel::interface::actions::core
