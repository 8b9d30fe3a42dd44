#include "interface/app/features.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>

#include "interface/actions/content_actions.hpp"
#include "interface/actions/core/application_actions.hpp"
#include "interface/actions/core/key_group_actions.hpp"
#include "interface/actions/core/workbench_actions.hpp"
#include "interface/actions/core/worksheet_target.hpp"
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
#include "interface/app/o_application.hpp"
#include "interface/assistant/assistant_setting_page.hpp"
#include "interface/assistant/chat_pane.hpp"
#include "interface/contracts/ide/iapplication.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/user_folders.hpp"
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
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/preferences_section.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"

// Last: these declare orvandel::interface::model, which hides orvandel::model (the data-model
// library) from headers that name it from inside orvandel::interface.
#include "interface/archives/model_archive.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/canvas_actions.hpp"
#include "interface/model/diagram_actions.hpp"
#include "interface/model/imodel_file.hpp"
#include "interface/model/inspector.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::app {

using contracts::ide::PageType;

namespace {

// A saved table shows in the object tree of the workspace that holds its designer.
void refresh_tree_of(objects::TableView& view) {
  auto* application = contracts::ide::IApplication::get_default();
  auto* workbench = application ? application->get_workbench2() : nullptr;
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
}

}  // namespace

void Features::register_page_types(workspace::PageRegistry& registry) {
  using Role = PageType::Role;
  // Pages that edit SQL dock the snippets and the assistant.
  const std::vector<std::string> sql_panes = {"snippet", "assistant"};
  registry.add(PageType::of<objects::QueryView>("QueryView").with_panes(sql_panes));
  registry.add(PageType::of<objects::ExplorerView>("ExplorerView").with_role(Role::EXPLORER));
  registry.add(PageType::of<objects::ContentView>("ContentView"));
  registry.add(PageType::of<objects::HistoryView>("HistoryView").with_role(Role::LOG));
  registry.add(PageType::of<objects::ToolsView>("ToolsView"));
  registry.add(PageType::of<objects::SearchView>("SearchView"));

  // Model pages dock the inspector, which follows the diagram of the model page in front.
  registry.add(PageType::of<model::ModelView>("ModelView").with_panes({"inspector"}));
  registry.add_pane({"inspector", "document-properties-symbolic", _("Inspector"),
                     [](contracts::ide::IWorkspace&) -> Gtk::Widget* { return Gtk::make_managed<model::Inspector>(); },
                     [](Gtk::Widget& content, contracts::ide::IWorksheet* page) {
                       auto* inspector = dynamic_cast<model::Inspector*>(&content);
                       if (!inspector) return;
                       if (auto* model_page = dynamic_cast<model::ModelView*>(page))
                         inspector->initialize(model_page->get_diagram());
                       else inspector->unbind();
                     }});
  // The model file dialogs start in the "Model" folder of the connection of the workspace in front,
  // which its models pane lists.
  model::ModelHelper::set_model_folder_source([]() -> std::string {
    auto* workspace = actions::core::current_workspace(contracts::ide::IApplication::get_default());
    if (!workspace || workspace->get_folder().empty()) return {};
    auto connection = workspace->get_connection();
    auto server = connection ? connection->get_server() : nullptr;
    if (!server) return Glib::build_filename(workspace->get_folder(), "Model");
    return helpers::UserFolders::files_of(server->get_provider(), server->get_title(), "Model",
                                          workspace->get_folder());
  });
  model::IModelFile::set_opener([](const std::string& path) -> std::shared_ptr<model::IModelFile> {
    return archives::ModelArchive::create(Gio::File::create_for_path(path));
  });

  // Object editors, by the names objects::EditorPage gives the object tree and the object list.
  registry.add(PageType::of<objects::TableView>("TableView"));
  registry.add(PageType::of<objects::IndexView>("IndexView"));
  registry.add(PageType::of<objects::DatabaseView>("DatabaseView"));
  registry.add(PageType::of<objects::TriggerView>("TriggerView"));
  registry.add(PageType::of<objects::StandardView>("StandardView").with_panes(sql_panes));
  registry.add(PageType::of<objects::FunctionView>("FunctionView").with_panes(sql_panes));
  registry.add(PageType::of<objects::ProcedureView>("ProcedureView").with_panes(sql_panes));
  registry.add(PageType::of<objects::ExternalView>("ExternalView"));
  registry.add(PageType::of<objects::UserView>("UserView"));
  registry.add(PageType::of<objects::RoleView>("RoleView"));

  objects::TableView::set_saved_handler(refresh_tree_of);

  registry.add_pane({"assistant", "orvandel-feature-ai", _("AI Assistant"), [](contracts::ide::IWorkspace& workspace) {
                       auto connection = workspace.get_connection();
                       auto settings = helpers::ServiceHelper::setting();
                       // A workspace not yet bound to its connection gets the pane with a later page.
                       if (!connection || !settings) return static_cast<Gtk::Widget*>(nullptr);
                       auto* chat = Gtk::make_managed<assistant::ChatPane>();
                       chat->initialize_async(connection, settings);
                       return static_cast<Gtk::Widget*>(chat);
                     }});
}

void Features::register_preferences_sections() {
  // Each start registers them anew.
  setting::PreferencesSection::clear_types();
  setting::PreferencesSection::add_type([] {
    auto page = std::make_unique<assistant::AssistantSettingPage>();
    const std::string& profile = OApplication::get_singleton().get_profile();
    if (!profile.empty()) page->set_catalogue_source("", Glib::build_filename(profile, "Cache", "models.json"));
    return page;
  });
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
      std::make_shared<KeyGroupActions>(model::Canvas::keys()),
  };
}

}  // namespace orvandel::interface::app
