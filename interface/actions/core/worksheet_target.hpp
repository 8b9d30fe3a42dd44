#pragma once

#include <string>

namespace orvandel::interface::contracts::ide {
class IApplication;
class IWorkbench;
class IWorksheet;
class IWorkspace;
}  // namespace orvandel::interface::contracts::ide

namespace orvandel::interface::actions::core {

// The walk every command takes to its target, through the contracts only: application -> main
// window -> workspace of the selected tab -> page in front. Each step yields null when there is
// nothing there, and so does every later one.
contracts::ide::IWorkbench* current_workbench(contracts::ide::IApplication* application);
contracts::ide::IWorkspace* current_workspace(contracts::ide::IApplication* application);
contracts::ide::IWorksheet* current_worksheet(contracts::ide::IApplication* application);

// Where a command of the workspace works when the user named nothing: the database of the tree's
// selected node, as the user sees it; with none selected, the object list's, else the profile's.
// Empty when the workspace shows no database at all.
struct WorkPlace {
  std::string database;
  std::string schema;
};
WorkPlace work_place(contracts::ide::IWorkspace& workspace);

}  // namespace orvandel::interface::actions::core
