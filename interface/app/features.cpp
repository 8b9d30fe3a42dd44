/*
 * Ties page classes, command groups and side panes together by registering factories and
 * callbacks, so much of the code here runs later than the registration itself. Helper templates
 * turn a page class and a group class into a page kind whose setup builds the group around a page
 * and attaches it. Pages that run SQL also get the worksheet's commands, aimed at the chat pane of
 * their own workspace through the `assistant` id. Preferences pages are registered as factories
 * too, while the list of command groups is built at once and handed back.
 */
#include "interface/app/features.hpp"

#include <memory>
#include <type_traits>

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
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/account_view.hpp"
#include "interface/objects/editors/database_view.hpp"
#include "interface/objects/editors/index_view.hpp"
#include "interface/objects/editors/routine_view.hpp"
#include "interface/objects/editors/standard_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/editors/trigger_view.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/tools/history_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "interface/objects/tools/tools_view.hpp"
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

using actions::core::ActionsBase;

// Lets the setups pass a pointer to the concrete group type. The pointer is taken by value and
// moved on, so a caller that moves its own pointer in must not use it afterwards.
template <class Group, class Page> void attach(Page& page, std::shared_ptr<Group> group) {
  ActionsBase::attach(page, std::move(group));
}

// A page kind whose pages each carry their own group (the search, history and model pages, and the
// object editors). A routine that runs is the routine group's executable page too.
template <class Page, class Group> PageType grouped(const char* name) {
  // The setup lambda captures nothing and makes a new group at each run, so two pages of the same
  // kind do not share one.
  return PageType::of<Page>(name).template with_setup<Page>([](Page& page) {
    // Decided at compile time, because the group is built with a second argument only for
    // executable routine pages. A plain `if` would need both constructor calls to compile for each
    // pairing of page and group.
    if constexpr (std::is_base_of_v<objects::ExecutableRoutineView, Page>)
      attach(page, std::make_shared<Group>(&page, &page));
    else attach(page, std::make_shared<Group>(&page));
  });
}

// An object editor's page kind: an editor is the one page of its object; an index is named by the
// extend, on its table.
template <class Page, class Group> PageType editor(const char* name) {
  // The page class alone decides the identity: IndexView gives EXTEND, while TableView or UserView
  // gives OBJECT. A new editor class therefore gets OBJECT unless it is added to this test.
  constexpr auto identity =
      std::is_same_v<Page, objects::IndexView> ? PageType::Identity::EXTEND : PageType::Identity::OBJECT;
  PageType type = grouped<Page, Group>(name);
  type.with_identity(identity);
  return type;
}

// The worksheet's and the data browser's grids.
template <class Page> void attach_grid(Page& page) {
  // The same page fills both arguments, so a class used here has to convert to both of the pointer
  // types the group's constructor takes.
  attach(page, std::make_shared<actions::DataGridActions>(&page, &page));
}

// The chat commands ask in the "assistant" pane of the page's workspace.
void point_at_chat(actions::QueryActions& group, contracts::ide::IWorksheet& page) {
  // Both callbacks hold the page by reference, so they must not run after the page is gone. The
  // workspace is looked up at each call instead of being captured, so a page that has none during
  // setup, or changes it later, is still handled. The result is null when there is no workspace,
  // when the pane has no content, or when the content is not a ChatPane. The id must match the one
  // the assistant pane is registered under below.
  group.set_pane_target({[&page]() -> assistant::ChatPane* {
                           auto* workspace = page.get_workspace();
                           return workspace
                                      ? dynamic_cast<assistant::ChatPane*>(workspace->get_pane_content("assistant"))
                                      : nullptr;
                         },
                         [&page] {
                           // Does nothing for a page outside a workspace, so the caller gets no
                           // sign that the pane was not shown.
                           if (auto* workspace = page.get_workspace()) workspace->reveal_pane("assistant");
                         }});
}

void attach_worksheet(objects::QueryView& page) {
  auto group = std::make_shared<actions::QueryActions>(&page);
  // Has to come before the attach: the move there empties `group`, and dereferencing it afterwards
  // would be a null access.
  point_at_chat(*group, page);
  attach(page, std::move(group));
}

// The view and routine editors run SQL with the worksheet's commands of the executable-view contract,
// and ask the AI in place when they can.
template <class Page> void attach_query(Page& page) {
  // Stays null for a page class that does not implement IAssistantable, which tells the group
  // there is no in-place assistant. The compile-time test is needed because the pointer conversion
  // would not compile for such a class.
  assistant::IAssistantable* assistable = nullptr;
  if constexpr (std::is_base_of_v<assistant::IAssistantable, Page>) assistable = &page;
  // One page stands in for three separate parameters of the constructor, so Page has to implement
  // the type of each of them.
  auto group = std::make_shared<actions::QueryActions>(page, page, page, assistable);
  point_at_chat(*group, page);
  attach(page, std::move(group));
}

}  // namespace

void Features::register_page_types(workspace::PageRegistry& registry) {
  using Role = PageType::Role;
  // Pages that edit SQL dock the snippets and the assistant.
  const std::vector<std::string> sql_panes = {"snippet", "assistant"};
  // The worksheet gets two groups, one for its SQL commands and one for its result grid, both
  // built around the same page object.
  registry.add(PageType::of<objects::QueryView>("QueryView")
                   .with_panes(sql_panes)
                   .with_setup<objects::QueryView>([](objects::QueryView& page) {
                     attach_worksheet(page);
                     attach_grid(page);
                   }));
  // No command group is attached here; the role is what marks this page kind apart for the shell.
  registry.add(PageType::of<objects::ExplorerView>("ExplorerView").with_role(Role::EXPLORER));
  // With the OBJECT identity this kind is matched by its database object, as the object editors
  // are, though it is not registered through editor().
  registry.add(PageType::of<objects::ContentView>("ContentView")
                   .with_identity(PageType::Identity::OBJECT)
                   .with_setup<objects::ContentView>([](auto& page) {
                     attach(page, std::make_shared<actions::ContentActions>(&page));
                     attach_grid(page);
                   }));
  registry.add(grouped<objects::HistoryView, actions::HistoryActions>("HistoryView").with_role(Role::LOG));
  registry.add(PageType::of<objects::ToolsView>("ToolsView"));
  registry.add(grouped<objects::SearchView, actions::SearchActions>("SearchView"));

  // Model pages dock the inspector, which follows the diagram of the model page in front.
  registry.add(grouped<model::ModelView, model::CanvasActions>("ModelView")
                   .with_panes({"inspector"})
                   .with_setup<model::ModelView>(
                       [](model::ModelView& page) { attach(page, std::make_shared<model::DiagramActions>(&page)); }));
  // The first callback makes the inspector and leaves its ownership to the container it is put in.
  // The second gets the page to follow: a ModelView binds the inspector to that page's diagram.
  // Another kind of page, or a null pointer, fails the cast and unbinds it, so the inspector does
  // not go on showing a diagram that is no longer in front.
  registry.add_pane({"inspector", "document-properties-symbolic", _("Inspector"),
                     [](contracts::ide::IWorkspace&) -> Gtk::Widget* { return Gtk::make_managed<model::Inspector>(); },
                     [](Gtk::Widget& content, contracts::ide::IWorksheet* page) {
                       auto* inspector = dynamic_cast<model::Inspector*>(&content);
                       if (!inspector) return;
                       if (auto* model_page = dynamic_cast<model::ModelView*>(page))
                         inspector->initialize(model_page->get_diagram());
                       else inspector->unbind();
                     }});
  // The model file dialogs start in the user's "Model" folder of the connection of the workspace in
  // front.
  model::ModelHelper::set_model_folder_source([]() -> std::string {
    // Evaluated each time a folder is asked for, so the answer follows the workspace in front at
    // that moment. Each step depends on the one before and passes null along: without a workspace,
    // connection or server the result is an empty path.
    auto* workspace = actions::core::current_workspace(contracts::ide::IApplication::get_default());
    auto connection = workspace ? workspace->get_connection() : nullptr;
    auto server = connection ? connection->get_server() : nullptr;
    if (!server) return {};
    return helpers::UserFolders::dialog_folder(server->get_provider(), server->get_title(), "Model");
  });
  model::IModelFile::set_opener([](const std::string& path) -> std::shared_ptr<model::IModelFile> {
    // Creating the file object does no input or output, so a path that does not exist is not
    // noticed at this point.
    return archives::ModelArchive::create(Gio::File::create_for_path(path));
  });

  // Object editors, by the names objects::EditorPage gives the object tree and the object list.
  // Each editor carries its own command group; those that run SQL the worksheet's too.
  registry.add(editor<objects::TableView, actions::TableActions>("TableView"));
  // The one editor kind registered here that gets the EXTEND identity, through the class test in
  // editor().
  registry.add(editor<objects::IndexView, actions::IndexActions>("IndexView"));
  registry.add(editor<objects::DatabaseView, actions::DatabaseActions>("DatabaseView"));
  registry.add(editor<objects::TriggerView, actions::TriggerActions>("TriggerView"));
  // grouped() has already given this kind a setup for SqlViewActions; this second one adds the
  // query commands. The function template is passed as a plain function, instantiated for the page
  // class.
  registry.add(editor<objects::StandardView, actions::SqlViewActions>("StandardView")
                   .with_panes(sql_panes)
                   .with_setup<objects::StandardView>(attach_query<objects::StandardView>));
  registry.add(editor<objects::FunctionView, actions::RoutineActions>("FunctionView")
                   .with_panes(sql_panes)
                   .with_setup<objects::FunctionView>(attach_query<objects::FunctionView>));
  registry.add(editor<objects::ProcedureView, actions::RoutineActions>("ProcedureView")
                   .with_panes(sql_panes)
                   .with_setup<objects::ProcedureView>(attach_query<objects::ProcedureView>));
  // Unlike the function and procedure editors, this one gets neither the SQL panes nor the query
  // commands.
  registry.add(editor<objects::ExternalView, actions::RoutineActions>("ExternalView"));
  registry.add(editor<objects::UserView, actions::UserActions>("UserView"));
  registry.add(editor<objects::RoleView, actions::RoleActions>("RoleView"));

  // The id is what point_at_chat() looks up and reveals, and what `sql_panes` lists; a change has
  // to be made in all of these places. The returns are cast to one type because the lambda has no
  // declared return type and its return statements must agree.
  registry.add_pane({"assistant", "orvandel-feature-ai", _("AI Assistant"), [](contracts::ide::IWorkspace& workspace) {
                       auto connection = workspace.get_connection();
                       auto settings = helpers::ServiceHelper::setting();
                       // A workspace not yet bound to its connection gets the pane with a later page.
                       if (!connection || !settings) return static_cast<Gtk::Widget*>(nullptr);
                       auto* chat = Gtk::make_managed<assistant::ChatPane>();
                       // The widget is returned right after this call without waiting for a
                       // result, so the pane can be shown while the chat is still being set up.
                       chat->initialize_async(connection, settings);
                       return static_cast<Gtk::Widget*>(chat);
                     }});
}

void Features::register_preferences_sections() {
  // Each start registers them anew.
  setting::PreferencesSection::clear_types();
  setting::PreferencesSection::add_type([] {
    // Runs when a preferences page is wanted, not during registration, so each run builds a new
    // page that passes to the caller.
    auto page = std::make_unique<assistant::AssistantSettingPage>();
    const std::string& profile = OApplication::get_singleton().get_profile();
    // Takes the model list from `Cache/models.json` inside the profile. The test skips this while
    // no profile has been chosen, since the path would otherwise be relative to the working
    // directory.
    if (!profile.empty()) page->set_catalogue_source("", Glib::build_filename(profile, "Cache", "models.json"));
    return page;
  });
}

// The groups are built without a page, unlike those the page setups attach, so their constructors
// must work with nothing to act on. The result owns them, and a second call gives a separate set.
// A group class left out of this list can still be attached to pages by a setup, but it is not
// among those handed to the caller. The key groups at the end are built from the key lists of the
// widget classes, so the keys are declared in one place.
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
