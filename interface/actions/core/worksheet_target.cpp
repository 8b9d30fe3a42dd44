#include "interface/actions/core/worksheet_target.hpp"

#include "interface/contracts/ide/iapplication.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"

namespace orvandel::interface::actions::core {

contracts::ide::IWorkbench* current_workbench(contracts::ide::IApplication* application) {
  return application ? application->get_workbench2() : nullptr;
}

contracts::ide::IWorkspace* current_workspace(contracts::ide::IApplication* application) {
  auto* workbench = current_workbench(application);
  return workbench ? workbench->get_workspace() : nullptr;
}

contracts::ide::IWorksheet* current_worksheet(contracts::ide::IApplication* application) {
  auto* workspace = current_workspace(application);
  return workspace ? workspace->get_worksheet() : nullptr;
}

}  // namespace orvandel::interface::actions::core
