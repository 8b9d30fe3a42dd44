/*
 * Creates one instance of each built-in action group and hands them back as a list of shared
 * ActionsBase pointers. Adding a group takes both its header here and an entry in the list, since
 * the entry constructs the concrete type. KeyGroupActions is absent because its constructor needs
 * a KeyGroup, which this function does not have.
 */
#include "interface/actions/core/builtin_groups.hpp"

#include "interface/actions/content_actions.hpp"
#include "interface/actions/core/application_actions.hpp"
#include "interface/actions/core/workbench_actions.hpp"
#include "interface/actions/core/workspace_actions.hpp"
#include "interface/actions/data_grid_actions.hpp"
#include "interface/actions/database_actions.hpp"
#include "interface/actions/explorer_actions.hpp"
#include "interface/actions/history_actions.hpp"
#include "interface/actions/home_view_actions.hpp"
#include "interface/actions/index_actions.hpp"
#include "interface/actions/query_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/actions/role_actions.hpp"
#include "interface/actions/routine_actions.hpp"
#include "interface/actions/search_actions.hpp"
#include "interface/actions/snippet_actions.hpp"
#include "interface/actions/sql_view_actions.hpp"
#include "interface/actions/starter_actions.hpp"
#include "interface/actions/table_actions.hpp"
#include "interface/actions/tool_actions.hpp"
#include "interface/actions/trigger_actions.hpp"
#include "interface/actions/user_actions.hpp"
#include "interface/model/canvas_actions.hpp"
#include "interface/model/diagram_actions.hpp"

namespace orvandel::interface::actions::core {

// Nothing is cached: a second call builds a second, separate set of objects, so state set on one
// set does not reach the other.
std::vector<std::shared_ptr<ActionsBase>> create_builtin_groups() {
  // The braces fix the order of construction, left to right and row by row, and so the order of
  // the result. Each pointer converts to ActionsBase, which needs the complete derived class from
  // its header.
  return {
      std::make_shared<ApplicationActions>(), std::make_shared<model::CanvasActions>(),
      std::make_shared<ContentActions>(),     std::make_shared<DatabaseActions>(),
      std::make_shared<DataGridActions>(),    std::make_shared<model::DiagramActions>(),
      std::make_shared<ExplorerActions>(),    std::make_shared<HomeViewActions>(),
      std::make_shared<HistoryActions>(),     std::make_shared<IndexActions>(),
      std::make_shared<QueryActions>(),       std::make_shared<RepositoryActions>(),
      std::make_shared<RoleActions>(),        std::make_shared<RoutineActions>(),
      std::make_shared<SearchActions>(),      std::make_shared<SnippetActions>(),
      std::make_shared<SqlViewActions>(),     std::make_shared<StarterActions>(),
      std::make_shared<TableActions>(),       std::make_shared<ToolActions>(),
      std::make_shared<TriggerActions>(),     std::make_shared<UserActions>(),
      std::make_shared<WorkbenchActions>(),   std::make_shared<WorkspaceActions>(),
  };
}

}  // namespace orvandel::interface::actions::core
