#include "interface/actions/core/worksheet_target.hpp"

#include "interface/app/o_application.hpp"
#include "interface/workbench/workbench.hpp"

namespace orvandel::interface::actions::core {

Gtk::Widget* current_worksheet(app::OApplication* application) {
  if (!application) return nullptr;
  auto* window = application->get_workbench();
  if (!window) return nullptr;
  return window->get_current_worksheet();
}

}  // namespace orvandel::interface::actions::core
