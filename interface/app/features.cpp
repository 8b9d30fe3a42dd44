#include "interface/app/features.hpp"

#include "interface/actions/content_actions.hpp"
#include "interface/actions/core/application_actions.hpp"
#include "interface/actions/core/key_group_actions.hpp"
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
#include "interface/editor/code_view.hpp"
#include "interface/objects/content_view.hpp"
#include "interface/objects/explorer_view.hpp"
#include "interface/objects/history_view.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/objects/tools_view.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/preferences_section.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/page_registry.hpp"

// Last: these declare orvandel::interface::model, which hides orvandel::model (the data-model
// library) from headers that name it from inside orvandel::interface.
#include "interface/model/canvas_actions.hpp"
#include "interface/model/diagram_actions.hpp"

namespace orvandel::interface::app {

using contracts::ide::PageType;

void Features::register_page_types(workspace::PageRegistry& registry) {
  using Role = PageType::Role;
  // Pages that edit SQL dock the snippets and, once it exists, the assistant.
  const std::vector<std::string> sql_panes = {"snippet", "assistant"};
  registry.add(PageType::of<objects::QueryView>("QueryView").with_panes(sql_panes));
  registry.add(PageType::of<objects::ExplorerView>("ExplorerView").with_role(Role::EXPLORER));
  registry.add(PageType::of<objects::ContentView>("ContentView"));
  registry.add(PageType::of<objects::HistoryView>("HistoryView").with_role(Role::LOG));
  registry.add(PageType::of<objects::ToolsView>("ToolsView"));
  registry.add(PageType::of<objects::SearchView>("SearchView"));
}

void Features::register_preferences_sections() {
  // Each start registers them anew.
  setting::PreferencesSection::clear_types();
  // One line per feature page: setting::PreferencesSection::add_type([] { return std::make_unique<...>(); });
}

std::vector<std::shared_ptr<actions::core::ActionsBase>> Features::create_action_groups() {
  using namespace actions;
  using namespace actions::core;
  return {
      std::make_shared<ApplicationActions>(),
      std::make_shared<model::CanvasActions>(),
      std::make_shared<ContentActions>(),
      std::make_shared<DatabaseActions>(),
      std::make_shared<DataGridActions>(),
      std::make_shared<model::DiagramActions>(),
      std::make_shared<ExplorerActions>(),
      std::make_shared<HomeViewActions>(),
      std::make_shared<HistoryActions>(),
      std::make_shared<IndexActions>(),
      std::make_shared<QueryActions>(),
      std::make_shared<RepositoryActions>(),
      std::make_shared<RoleActions>(),
      std::make_shared<RoutineActions>(),
      std::make_shared<SearchActions>(),
      std::make_shared<SnippetActions>(),
      std::make_shared<SqlViewActions>(),
      std::make_shared<StarterActions>(),
      std::make_shared<TableActions>(),
      std::make_shared<ToolActions>(),
      std::make_shared<TriggerActions>(),
      std::make_shared<UserActions>(),
      std::make_shared<WorkbenchActions>(),
      std::make_shared<WorkspaceActions>(),
      // The keys widgets answer while they have the focus.
      std::make_shared<KeyGroupActions>(workbench::ConnectionView::keys()),
      std::make_shared<KeyGroupActions>(editor::CodeView::keys()),
      std::make_shared<KeyGroupActions>(objects::ExplorerView::keys()),
      std::make_shared<KeyGroupActions>(repository::RepositoryPane::keys()),
  };
}

}  // namespace orvandel::interface::app
