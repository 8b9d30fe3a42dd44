#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::workbench {
class Workbench;
}

namespace orvandel::interface::actions::core {

// The "app" group: its own website, notification and exit actions in the main window, and the
// application-level actions on the application object, reachable as "app.*" from the application
// menu and accelerators. Most forward to the "workbench" group.
class ApplicationActions : public ActionsBase {
public:
  ApplicationActions();

  // The page a website target opens, by language ("Official" for anything unknown).
  static std::string website_url(const std::string& target, bool chinese);
  // Whether the user's languages ask for the Chinese pages.
  static bool prefers_chinese();

protected:
  void on_initialize(ActionManager& manager) override;

private:
  workbench::Workbench* window() const;
  void add_application_actions();
  void forward(const char* detailed_name);
  void action_website(const Glib::VariantBase& parameter);
  void action_notification(const Glib::VariantBase& parameter);
  void action_exit();
};

}  // namespace orvandel::interface::actions::core
