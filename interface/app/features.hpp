#pragma once

#include <memory>
#include <vector>

namespace orvandel::interface::actions::core {
class ActionsBase;
}
namespace orvandel::interface::workspace {
class PageRegistry;
}

namespace orvandel::interface::app {

// The one place where features plug into the shell. A feature adds its page kinds to
// register_page_types and its command groups to create_action_groups; nothing else in the shell
// names a feature's classes.
class Features {
public:
  Features() = delete;

  // Every page kind the workspace can build, with the facts the shell needs about it. Names are
  // written into layout files, so a shipped name never changes.
  static void register_page_types(workspace::PageRegistry& registry);
  // The built-in command groups, new, in the order the action manager registers them.
  static std::vector<std::shared_ptr<actions::core::ActionsBase>> create_action_groups();
  // The pages features add to the preferences (setting::PreferencesSection::add_type), shown
  // after the built-in pages in this order.
  static void register_preferences_sections();
};

}  // namespace orvandel::interface::app
