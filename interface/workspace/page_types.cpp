#include <algorithm>
#include <optional>
#include <string>

#include "interface/actions/explorer_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/objects/account_view.hpp"
#include "interface/objects/content_view.hpp"
#include "interface/objects/database_view.hpp"
#include "interface/objects/explorer_view.hpp"
#include "interface/objects/history_view.hpp"
#include "interface/objects/index_view.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/routine_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/objects/standard_view.hpp"
#include "interface/objects/table_view.hpp"
#include "interface/objects/tools_view.hpp"
#include "interface/objects/trigger_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"

namespace orvandel::interface::workspace {

namespace {

objects::QueryView* as_query(contracts::ide::IWorksheet& page) { return dynamic_cast<objects::QueryView*>(&page); }

}  // namespace

// One line per page class. The names are written into layout files, so a name never changes once
// shipped.
void register_page_types(PageRegistry& registry) {
  registry.add(PageRegistry::PageType::of<objects::QueryView>("QueryView"));
  registry.add(PageRegistry::PageType::of<objects::ExplorerView>("ExplorerView"));
  registry.add(PageRegistry::PageType::of<objects::ContentView>("ContentView"));
  registry.add(PageRegistry::PageType::of<objects::HistoryView>("HistoryView"));
  registry.add(PageRegistry::PageType::of<objects::ToolsView>("ToolsView"));
  registry.add(PageRegistry::PageType::of<objects::SearchView>("SearchView"));
  registry.add(PageRegistry::PageType::of<objects::TableView>("TableView"));
  registry.add(PageRegistry::PageType::of<objects::IndexView>("IndexView"));
  registry.add(PageRegistry::PageType::of<objects::DatabaseView>("DatabaseView"));
  registry.add(PageRegistry::PageType::of<objects::TriggerView>("TriggerView"));
  registry.add(PageRegistry::PageType::of<objects::StandardView>("StandardView"));
  registry.add(PageRegistry::PageType::of<objects::FunctionView>("FunctionView"));
  registry.add(PageRegistry::PageType::of<objects::ProcedureView>("ProcedureView"));
  registry.add(PageRegistry::PageType::of<objects::ExternalView>("ExternalView"));
  registry.add(PageRegistry::PageType::of<objects::UserView>("UserView"));
  registry.add(PageRegistry::PageType::of<objects::RoleView>("RoleView"));

  // A saved table shows in the object tree of its workspace.
  objects::TableView::set_saved_handler([](objects::TableView& view) {
    auto* workbench = app::OApplication::get_singleton().get_workbench();
    if (!workbench) return;
    for (auto* workspace : workbench->get_workspaces()) {
      auto sheets = workspace->get_worksheets();
      if (std::find(sheets.begin(), sheets.end(), static_cast<contracts::ide::IWorksheet*>(&view)) == sheets.end())
        continue;
      auto* repository = workspace->get_repository();
      if (!repository) return;
      contracts::ide::IRepository::Row row;
      repository->tree_list_refresh(repository->tree_list_selected(row) ? row : nullptr);
      return;
    }
  });

  // The object lists and the object tree open pages by kind and fill query pages with SQL.
  actions::ExplorerActions::set_page_types([](const std::string& name) -> std::optional<PageRegistry::PageType> {
    if (const auto* type = PageRegistry::get_default().find(name)) return *type;
    return std::nullopt;
  });
  actions::ExplorerActions::set_sql_setter([](contracts::ide::IWorksheet& page, const std::string& sql) {
    if (auto* query = as_query(page)) query->set_sql(sql);
  });
  actions::RepositoryActions::set_text_setter([](contracts::ide::IWorksheet& page, const std::string& sql) {
    auto* query = as_query(page);
    if (query) query->set_sql(sql);
    return query != nullptr;
  });
}

}  // namespace orvandel::interface::workspace
