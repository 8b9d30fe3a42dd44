#include <optional>
#include <string>

#include <glibmm/miscutils.h>

#include "interface/actions/explorer_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/objects/content_view.hpp"
#include "interface/objects/explorer_view.hpp"
#include "interface/objects/history_view.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/objects/tools_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"

// Last: the names of the model area would hide those of the data-model library from the headers
// above, which name it relatively.
#include "interface/model/model_helper.hpp"
#include "interface/model/model_view.hpp"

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
  registry.add(PageRegistry::PageType::of<model::ModelView>("ModelView"));

  // The model file dialogs start in the "Model" folder of the current workspace's connection.
  model::ModelHelper::set_model_folder_source([]() -> std::string {
    auto* workbench = dynamic_cast<workbench::Workbench*>(helpers::ActionHelper::main_window());
    auto* workspace = workbench ? workbench->get_workspace() : nullptr;
    if (!workspace || workspace->get_folder().empty()) return {};
    return Glib::build_filename(workspace->get_folder(), "Model");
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
