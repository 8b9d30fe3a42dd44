#include "tests/interface/workspace/workspace_gui_fixture.hpp"

namespace orvandel::interface::workspace::workspace_gui_test {
namespace {

using namespace workspace_gui_fixture;

TEST_F(WorkspaceGui, ShowsTheToolbarAndATreeOfDatabasesClassifiersTablesAndColumns) {
  load_shop();
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));

  EXPECT_EQ(
      toolbar_labels(workspace.get_toolbar()),
      (std::vector<std::string>{"Query", "Search", "|", "Table", "View", "Routine", "User", "Role", "Others", "|",
                                "History logs", "Model", "Export", "Import", "|", "Dumper", "Document", "Transfer"}));

  // The profile's database opens with its tables shown and the first one selected.
  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  ASSERT_TRUE(database);
  EXPECT_TRUE(database->get_expanded());
  EXPECT_EQ(child_names(database), (std::vector<std::string>{"Tables", "Views", "Functions", "Procedures"}));
  Row tables = pane.tree_list_locate(database, "tables", false);
  ASSERT_TRUE(tables);
  // In the server's order of names.
  EXPECT_EQ(child_names(tables), (std::vector<std::string>{"customers", "orders", "order_items", "products"}));
  Row selected;
  ASSERT_TRUE(pane.tree_list_selected(selected));
  EXPECT_EQ(MetaItem::object_of(selected->get_item())->get_name(), "customers");
  for (const char* name : {"Views", "Procedures"}) pane.tree_list_locate(database, name, false)->set_expanded(true);
  ASSERT_TRUE(settled(pane));
  EXPECT_EQ(child_names(pane.tree_list_locate(database, "Views", false)), std::vector<std::string>{"customer_sales"});
  EXPECT_EQ(child_names(pane.tree_list_locate(database, "Procedures", false)), std::vector<std::string>{"place_order"});

  // Columns come from the server the first time a table opens; until then the node says so.
  Row customers = pane.tree_list_locate(tables, "customers", false);
  customers->set_expanded(true);
  EXPECT_EQ(child_names(customers), std::vector<std::string>{"(loading)"});
  ASSERT_TRUE(settled(pane));
  EXPECT_EQ(child_names(customers),
            (std::vector<std::string>{"id", "email", "full_name", "country", "created_at", "notes"}));

  // Refreshing a column reads its table again; the tree shows the new column at once.
  sql("ALTER TABLE customers ADD COLUMN vip TINYINT NOT NULL DEFAULT 0");
  pane.tree_list_refresh(customers->get_child_row(0));
  ASSERT_TRUE(settled(pane));
  EXPECT_EQ(child_names(customers).back(), "vip");

  Screenshot::save_png(*m_windows.front(), "workspace_tree");

  // Zen mode hides the toolbar and says it was shown; the second toggle brings it back.
  EXPECT_TRUE(workspace.toggle_layout());
  EXPECT_FALSE(workspace.get_toolbar().is_visible());
  EXPECT_FALSE(workspace.toggle_layout());
  EXPECT_TRUE(workspace.get_toolbar().is_visible());
}

// The side panes name themselves on their switcher buttons only: a tooltip over the pane would
// cover the first item of the tree's context menus.
TEST_F(WorkspaceGui, TheTreesTooltipIsOnItsButtonNotOverTheTree) {
  auto& workspace = open_workspace(m_connection);
  for (Gtk::Widget* widget = &workspace.get_repository_pane(); widget && widget != &workspace;
       widget = widget->get_parent())
    EXPECT_TRUE(widget->get_tooltip_text().empty()) << G_OBJECT_TYPE_NAME(widget->gobj());
  std::function<bool(GtkWidget*)> named = [&](GtkWidget* widget) {
    const char* tooltip = gtk_widget_get_tooltip_text(widget);
    if (GTK_IS_TOGGLE_BUTTON(widget) && tooltip && std::string(tooltip) == "Database repository") return true;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (named(child)) return true;
    return false;
  };
  EXPECT_TRUE(named(GTK_WIDGET(workspace.gobj())));
}

// A workspace opened again starts its tree and object list on the database it worked in when it
// closed, not the profile's; one the server no longer has gives way to the profile's.
TEST_F(WorkspaceGui, TheTreeReopensOnTheDatabaseInUseAtTheClose) {
  const std::string other = database() + "_b";
  sql("CREATE TABLE orders (id INT); DROP DATABASE IF EXISTS `" + other + "`; CREATE DATABASE `" + other +
      "`; CREATE TABLE `" + other + "`.flights (id INT)");
  {
    auto& first = open_workspace(m_connection);
    auto& pane = first.get_repository_pane();
    ASSERT_TRUE(settled(pane));
    pane.get_selection()->unselect_all();
    ASSERT_TRUE(pane.tree_list_locate(nullptr, other, true));
    bool saved = false;
    first.save_layout_async([&](const auto&) { saved = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }
  // The object of the node the reopened tree selects, and whether it left the profile's database folded.
  auto reopened = [&](bool& profiles_folded) -> std::shared_ptr<orvandel::model::meta::MetaObject> {
    auto& pane = open_workspace(m_connection).get_repository_pane();
    EXPECT_TRUE(settled(pane));
    Row selected;
    EXPECT_TRUE(tests::iterate_until([&] { return pane.tree_list_selected(selected); }));
    profiles_folded = !pane.tree_list_locate(nullptr, database(), false)->get_expanded();
    return selected ? MetaItem::object_of(selected->get_item()) : nullptr;
  };
  bool folded = false;
  auto object = reopened(folded);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->get_database(), other);
  EXPECT_EQ(object->get_name(), "flights");
  EXPECT_TRUE(folded);

  sql("DROP DATABASE `" + other + "`");
  object = reopened(folded);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->get_database(), database());
  EXPECT_FALSE(folded);
}

// A save refreshes its database's node (a designer's, a new table's): what was open under it opens
// again, the new table listed.
TEST_F(WorkspaceGui, ASavedObjectsRefreshKeepsWhatWasOpenUnderItsDatabase) {
  load_shop();
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  pane.get_selection()->unselect_all();
  ASSERT_TRUE(pane.tree_list_locate(pane.tree_list_locate(database, "Tables", false), "orders", true));
  pane.tree_list_locate(database, "Views", false)->set_expanded(true);
  ASSERT_TRUE(settled(pane));

  sql("CREATE TABLE audits (id INT)");
  pane.refresh_object({this->database(), "audits", "TABLE"});
  Row tables;
  ASSERT_TRUE(tests::iterate_until([&] {
    tables = pane.tree_list_locate(database, "Tables", false);
    return tables && tables->get_expanded() && child_names(tables).front() == "audits";
  }));
  EXPECT_TRUE(pane.tree_list_locate(database, "Views", false)->get_expanded());
}

// Tables and views come in the order the server's catalogue sorts their names; functions and
// procedures are read when their node opens, not with the tables.
TEST_F(WorkspaceGui, NamesComeInTheCataloguesOrderAndRoutinesWhenTheirNodeOpens) {
  sql("CREATE TABLE b (id INT); CREATE TABLE `B` (id INT); CREATE TABLE a (id INT); CREATE TABLE `Äpfel` (id INT);"
      "CREATE TABLE apfel (id INT); CREATE TABLE `a b` (id INT); CREATE TABLE `it's ``odd``` (id INT);"
      "CREATE TABLE `Z1` (id INT); CREATE TABLE z0 (id INT); CREATE TABLE `é` (id INT);"
      "CREATE VIEW `V2` AS SELECT 1 AS x; CREATE VIEW v1 AS SELECT 1 AS x; CREATE VIEW `Ä` AS SELECT 1 AS x;"
      "CREATE FUNCTION early() RETURNS INT RETURN 1");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  ASSERT_TRUE(database);
  auto listed = [&](const char* kind) {
    return lines(sql(std::string("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_TYPE = '") +
                     kind + "' ORDER BY TABLE_NAME, CAST(TABLE_NAME AS BINARY)"));
  };
  Row tables = pane.tree_list_locate(database, "Tables", false);
  Row views = pane.tree_list_locate(database, "Views", false);
  ASSERT_TRUE(tables && views);
  views->set_expanded(true);
  EXPECT_EQ(child_names(tables), listed("BASE TABLE"));
  EXPECT_EQ(child_names(views), listed("VIEW"));

  // A function made after the tables were listed is there when the node opens.
  sql("CREATE FUNCTION late() RETURNS INT RETURN 2; CREATE PROCEDURE only_proc() SELECT 1");
  Row functions = pane.tree_list_locate(database, "Functions", false);
  ASSERT_TRUE(functions);
  functions->set_expanded(true);
  ASSERT_TRUE(settled(pane));
  EXPECT_EQ(child_names(functions), (std::vector<std::string>{"early", "late"}));
  Row procedures = pane.tree_list_locate(database, "Procedures", false);
  procedures->set_expanded(true);
  ASSERT_TRUE(settled(pane));
  EXPECT_EQ(child_names(procedures), std::vector<std::string>{"only_proc"});
}

TEST_F(WorkspaceGui, DraggingSelectedObjectsGivesTheirQuotedNames) {
  sql("CREATE TABLE t1 (id INT); CREATE TABLE t2 (id INT); CREATE TABLE `odd``name` (id INT)");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  Row tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tables);

  pane.get_selection()->unselect_all();
  pane.tree_list_locate(tables, "t2", true);
  pane.tree_list_locate(tables, "t1", true);
  // The classifier node itself is left out.
  pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", true);
  EXPECT_EQ(pane.drag_text(), "`t1`,`t2`");

  pane.get_selection()->unselect_all();
  pane.tree_list_locate(tables, "odd`name", true);
  EXPECT_EQ(pane.drag_text(), "`odd``name`");

  Row t1 = pane.tree_list_locate(tables, "t1", false);
  t1->set_expanded(true);
  ASSERT_TRUE(settled(pane));
  pane.get_selection()->unselect_all();
  pane.tree_list_locate(t1, "id", true);
  EXPECT_EQ(pane.drag_text(), "`t1`.`id`");
}

TEST_F(WorkspaceGui, RenamingATableRetitlesOnlyThePageOfThatTable) {
  sql("CREATE TABLE users (id INT); CREATE TABLE app_users (id INT)");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  const auto* type = PageRegistry::get_default().find("QueryView");
  auto* users = workspace.build_page(*type, "users", "", database(), database(), "users", "", false, false);
  auto* app_users = workspace.build_page(*type, "app_users", "", database(), database(), "app_users", "", false, false);
  Row tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  Row row = pane.tree_list_locate(tables, "users", false);
  ASSERT_TRUE(row);

  // The same name with blanks around it changes nothing.
  pane.rename_to(row, "  users ");
  ASSERT_TRUE(tests::worker_drained(*m_connection));
  EXPECT_EQ(users->get_object(), "users");

  pane.rename_to(row, " members ");
  ASSERT_TRUE(tests::iterate_until([&] { return users->get_object() == "members"; }));
  EXPECT_EQ(app_users->get_object(), "app_users");
  // The tree shows the new name.
  EXPECT_TRUE(pane.tree_list_locate(tables, "members", false));
  EXPECT_FALSE(pane.tree_list_locate(tables, "users", false));
  EXPECT_EQ(sql("SHOW TABLES LIKE 'members'"), "members\n");

  // Dropping closes the dropped table's page only and the list follows the server.
  pane.tree_list_delete(pane.tree_list_locate(tables, "members", false));
  ASSERT_TRUE(tests::iterate_until([&] { return workspace.get_worksheets().size() == 1; }));
  EXPECT_EQ(workspace.get_worksheets().front(), app_users);
  ASSERT_TRUE(settled(pane));
  tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tables);
  tables->set_expanded(true);
  EXPECT_EQ(child_names(tables), std::vector<std::string>{"app_users"});
}

TEST_F(WorkspaceGui, QueryOpensNumberedPagesAndSearchReusesItsPage) {
  auto& workspace = open_workspace(m_connection);
  actions::core::WorkspaceActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  actions.get_group()->activate_action("query");
  actions.get_group()->activate_action("query");
  actions.get_group()->activate_action("search");
  actions.get_group()->activate_action("search");
  std::vector<std::string> titles;
  for (auto* sheet : workspace.get_worksheets())
    titles.push_back(panel_widget_get_title(dynamic_cast<objects::Worksheet*>(sheet)->panel_gobj()));
  EXPECT_EQ(titles, (std::vector<std::string>{"New query", "2 - New query", "Search object"}));
  EXPECT_EQ(workspace.get_worksheets().front()->get_database(), database());

  // A file opens in a query page bound to it (its extend), a model file in a model page.
  actions.open_file("/tmp/report.txt");
  EXPECT_EQ(workspace.get_worksheets().back()->get_extend(), "/tmp/report.txt");
  EXPECT_EQ(workspace.get_worksheets().size(), 4u);
  actions.open_file("/tmp/shop.ydm");
  EXPECT_EQ(workspace.get_worksheets().size(), 4u) << "no model page type is registered";

  // Closing the page in front goes through the dock and the layout forgets it.
  EXPECT_EQ(workspace.get_layout()->get_views().size(), 4u);
  actions.get_group()->activate_action("tab_close_this");
  ASSERT_TRUE(tests::iterate_until([&] { return workspace.get_worksheets().size() == 3; }));
  EXPECT_EQ(workspace.get_layout()->get_views().size(), 3u);
}

TEST_F(WorkspaceGui, FavouritesAndRecentsFilterByTitleAndClearAllKeepsTheRecents) {
  auto& workspace = open_workspace(m_connection);
  const auto* type = PageRegistry::get_default().find("QueryView");
  workspace.build_page(*type, "Orders report", "", database(), "", "", "", false, false);
  workspace.action_favorite();
  workspace.build_page(*type, "Stock", "", database(), "", "", "", false, false);
  auto* pane = dynamic_cast<panes::FavoritePane*>(
      Glib::wrap(panel_widget_get_child(PANEL_WIDGET(workspace.get_pane("favorite")->gobj()))));
  ASSERT_NE(pane, nullptr);
  auto shown = [](const Glib::RefPtr<Gtk::SingleSelection>& list) { return list->get_n_items(); };
  EXPECT_EQ(shown(pane->get_selection_favorites()), 1u);
  EXPECT_EQ(shown(pane->get_selection_recents()), 2u);

  // One search filters both lists, ignoring case.
  pane->get_search().set_text("ORDERS");
  ASSERT_TRUE(tests::iterate_until([&] { return shown(pane->get_selection_recents()) == 1; }));
  EXPECT_EQ(shown(pane->get_selection_favorites()), 1u);
  pane->get_search().set_text("");
  ASSERT_TRUE(tests::iterate_until([&] { return shown(pane->get_selection_recents()) == 2; }));

  // Opening a favourite whose page is open brings that page forward; once it is closed, the
  // favourite makes a new page of its kind and title, and closing that takes it, and only it, out
  // of the open layout.
  auto titles = [&] {
    std::vector<std::string> list;
    for (const auto& view : workspace.get_layout()->get_views()) list.push_back(view->get_title());
    return list;
  };
  pane->open(workspace.get_layout()->get_favorites().front());
  EXPECT_EQ(workspace.get_worksheets().size(), 2u);
  EXPECT_EQ(workspace.get_worksheet(), workspace.get_worksheets().front());
  workspace.close_worksheet(*workspace.get_worksheets().front());
  ASSERT_TRUE(tests::iterate_until([&] { return workspace.get_worksheets().size() == 1; }));
  pane->open(workspace.get_layout()->get_favorites().front());
  EXPECT_EQ(workspace.get_worksheets().size(), 2u);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Stock", "Orders report"}));
  workspace.close_worksheet(*workspace.get_worksheets().back());
  ASSERT_TRUE(tests::iterate_until([&] { return workspace.get_worksheets().size() == 1; }));
  EXPECT_EQ(titles(), (std::vector<std::string>{"Stock"}));

  workspace.show_pane("favorite");
  panel_dock_set_reveal_end(PANEL_DOCK(gtk_widget_get_ancestor(GTK_WIDGET(workspace.get_frame(3)), PANEL_TYPE_DOCK)),
                            TRUE);
  ASSERT_TRUE(at_rest(GTK_WIDGET(pane->gobj())));
  Screenshot::save_png(*m_windows.front(), "workspace_pages");

  gtk_widget_activate_action(pane->gobj(), "favorite.clear", nullptr);
  EXPECT_EQ(shown(pane->get_selection_favorites()), 0u);
  EXPECT_EQ(shown(pane->get_selection_recents()), 3u);
}

TEST_F(WorkspaceGui, SideDocksFollowTheWidthOfTheWindow) {
  auto& workspace = open_workspace(m_connection);
  auto* dock = PANEL_DOCK(gtk_widget_get_ancestor(GTK_WIDGET(workspace.get_frame(3)), PANEL_TYPE_DOCK));
  auto& window = *m_windows.back();
  // A resize goes through the display server, slow while other tests run beside this one.
  const auto limit = std::chrono::seconds(30);
  // Wide: the favourites on the right show; narrower than 600 pixels they go.
  EXPECT_TRUE(tests::iterate_until([&] { return panel_dock_get_reveal_end(dock); }, limit));
  EXPECT_TRUE(panel_dock_get_reveal_start(dock));
  window.set_default_size(540, 600);
  EXPECT_TRUE(tests::iterate_until([&] { return !panel_dock_get_reveal_end(dock); }, limit));
  EXPECT_TRUE(panel_dock_get_reveal_start(dock));
  window.set_default_size(1200, 760);
  EXPECT_TRUE(tests::iterate_until([&] { return panel_dock_get_reveal_start(dock) && panel_dock_get_reveal_end(dock); },
                                   limit));
}

TEST_F(WorkspaceGui, TheFirstQueryPageDocksOneSnippetPaneOnTheScopesSnippets) {
  auto& workspace = open_workspace(m_connection);
  EXPECT_EQ(workspace.get_pane("snippet"), nullptr);
  const auto* type = PageRegistry::get_default().find("QueryView");
  workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false);
  auto* widget = workspace.get_pane("snippet");
  ASSERT_NE(widget, nullptr);
  workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false);
  EXPECT_EQ(workspace.get_pane("snippet"), widget);
  auto* pane = dynamic_cast<panes::SnippetPane*>(Glib::wrap(panel_widget_get_child(PANEL_WIDGET(widget->gobj()))));
  ASSERT_NE(pane, nullptr);
  auto snippets = workspace.get_snippets();
  EXPECT_EQ(pane->get_selection()->get_n_items(), snippets ? snippets->get_n_items() : 0u);

  workspace.show_pane("snippet");
  panel_dock_set_reveal_end(PANEL_DOCK(gtk_widget_get_ancestor(GTK_WIDGET(workspace.get_frame(3)), PANEL_TYPE_DOCK)),
                            TRUE);
  pane->button_filter().set_active(true);
  ASSERT_TRUE(tests::iterate_until([&] { return pane->revealer().get_child_revealed(); }));
  ASSERT_TRUE(at_rest(GTK_WIDGET(pane->gobj())));
  Screenshot::save_png(*m_windows.front(), "workspace_snippets");
}

TEST_F(WorkspaceGui, EachFrameStartsWithAnObjectListOnTheProfilesDatabase) {
  PageRegistry::get_default().add(contracts::ide::PageType::of<StandInExplorer>("ExplorerView")
                                      .with_role(contracts::ide::PageType::Role::EXPLORER));
  auto& workspace = open_workspace(m_connection);
  auto* explorer = workspace.get_explorer();
  ASSERT_NE(dynamic_cast<StandInExplorer*>(explorer), nullptr);
  EXPECT_EQ(explorer->get_connection(), m_connection);
  EXPECT_EQ(explorer->get_database(), database());

  // New pages take the object list's database; the layout never keeps the list itself.
  actions::core::WorkspaceActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  actions.get_group()->activate_action("query");
  EXPECT_EQ(workspace.get_worksheets().size(), 2u);
  EXPECT_EQ(workspace.get_worksheets().back()->get_database(), database());
  EXPECT_EQ(workspace.get_layout()->get_views().size(), 1u);
  EXPECT_EQ(workspace.get_work_view(*explorer), nullptr);
}

TEST_F(WorkspaceGui, SelectingANodePointsTheObjectListAtItsKind) {
  load_shop();
  PageRegistry::get_default().add(contracts::ide::PageType::of<StandInExplorer>("ExplorerView")
                                      .with_role(contracts::ide::PageType::Role::EXPLORER));
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  // The explorer's commands are actions of the main window: here the test's window.
  Gtk::Window* window = m_windows.front().get();
  helpers::ActionHelper::set_main_window_source([window] { return window; });
  std::vector<std::string> activated;
  auto explorer_actions = Gio::SimpleActionGroup::create();
  for (const char* kind : {"table", "view", "procedure", "function"})
    explorer_actions->add_action(kind, [&activated, kind] { activated.push_back(kind); });
  window->insert_action_group("explorer", explorer_actions);

  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  for (const char* node : {"Views", "Procedures", "Views"}) {
    pane.get_selection()->unselect_all();
    pane.tree_list_locate(database, node, true);
  }
  helpers::ActionHelper::set_main_window_source({});
  EXPECT_EQ(activated, (std::vector<std::string>{"view", "procedure", "view"}));
  auto* explorer = workspace.get_explorer();
  EXPECT_EQ(explorer->get_database(), this->database());
  EXPECT_EQ(explorer->get_schema(), this->database());
}

// The list switched to another kind by its own toolbar is brought back by a click on a table of the
// same database: the tree compares with what the list shows, not with what it asked last.
TEST_F(WorkspaceGui, ATableClickBringsTheTablesBackAfterTheListWasSwitched) {
  load_shop();
  PageRegistry::get_default().add(contracts::ide::PageType::of<StandInObjectList>("ExplorerView")
                                      .with_role(contracts::ide::PageType::Role::EXPLORER));
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  Gtk::Window* window = m_windows.front().get();
  helpers::ActionHelper::set_main_window_source([window] { return window; });
  auto* list = dynamic_cast<StandInObjectList*>(workspace.get_explorer());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> activated;
  auto explorer_actions = Gio::SimpleActionGroup::create();
  for (const char* kind : {"table", "view"})
    explorer_actions->add_action(kind, [&activated, list, kind] {
      activated.push_back(kind);
      list->kind =
          std::string(kind) == "table" ? orvandel::model::meta::DbObject::TABLE : orvandel::model::meta::DbObject::VIEW;
    });
  window->insert_action_group("explorer", explorer_actions);

  Row tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tables);
  tables->set_expanded(true);
  const auto names = child_names(tables);
  ASSERT_GE(names.size(), 2u);
  // One click: the row alone selected, in one change.
  auto click = [&](const std::string& name) {
    Row row = pane.tree_list_locate(tables, name, false);
    ASSERT_TRUE(row);
    pane.get_selection()->select_item(row->get_position(), true);
  };
  click(names[0]);
  click(names[1]);
  // The user switches the list to the views.
  gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "explorer.view", nullptr);
  click(names[0]);
  helpers::ActionHelper::set_main_window_source({});
  EXPECT_EQ(activated, (std::vector<std::string>{"table", "view", "table"}));
}

// A worksheet opened from the toolbar works, and runs, in the database selected in the tree; a run's
// own USE moves the page; the database node's Query opens an empty page in that database.
TEST_F(WorkspaceGui, NewWorksheetsRunInTheDatabaseSelectedInTheTree) {
  const std::string other = database() + "_other";
  sql("DROP DATABASE IF EXISTS `" + other + "`; CREATE DATABASE `" + other + "`; CREATE TABLE `" + other +
      "`.`notes` (id INT); INSERT INTO `" + other + "`.`notes` VALUES (7)");
  // The real query page reads the user's editor settings.
  tests::register_user_settings();
  PageRegistry::get_default().add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  pane.get_selection()->unselect_all();
  ASSERT_TRUE(pane.tree_list_locate(nullptr, other, true));

  actions::core::WorkspaceActions toolbar;
  toolbar.set_workspace_source([&] { return &workspace; });
  toolbar.get_group()->activate_action("query");
  auto* page = dynamic_cast<objects::QueryView*>(workspace.get_worksheets().back());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->get_database(), other);
  auto messages = [&] { return page->get_view_message().editor.get_buffer()->get_text().raw(); };
  auto run = [&](const std::string& statements) {
    bool done = false;
    page->execute_and_show(statements, [&](const auto&) { done = true; });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(20)));
  };
  run("SELECT id FROM notes");
  EXPECT_EQ(messages().find("Failed"), std::string::npos) << messages();
  EXPECT_NE(messages().find("rows returned: 1"), std::string::npos) << messages();

  run("USE `" + database() + "`");
  EXPECT_EQ(page->get_database(), database());
  run("SELECT id FROM notes");
  EXPECT_NE(messages().find("Failed 1146"), std::string::npos) << messages();

  actions::RepositoryActions tree;
  tree.set_workspace_source([&] { return &workspace; });
  tree.get_group()->activate_action("query");
  auto* empty = dynamic_cast<objects::QueryView*>(workspace.get_worksheets().back());
  ASSERT_NE(empty, page);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->get_database(), other);
  EXPECT_EQ(empty->get_view_editor().get_text(), "");
  EXPECT_FALSE(empty->get_dirty());
  sql("DROP DATABASE `" + other + "`");
}

// A file dialog that fails says so; one the user dismissed says nothing.
TEST_F(WorkspaceGui, OpenTellsAFailedFileDialogAndNotADismissedOne) {
  auto& workspace = open_workspace(m_connection);
  actions::core::WorkspaceActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  tests::FilePickerStub picker;
  actions.get_group()->activate_action("open");
  picker.answer(helpers::FilePicker::Outcome::DISMISSED, "", "dismissed");
  // The answer is handled on the main loop: once it ran dry, a box it showed would be there.
  tests::settle();
  EXPECT_EQ(close_message_boxes(), 0);

  actions.get_group()->activate_action("open");
  picker.answer(helpers::FilePicker::Outcome::FAILED, "", "no file chooser portal");
  GtkWindow* box = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) box = window->gobj();
    return box != nullptr;
  }));
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(box)), "Failed to open file: no file chooser portal");
  EXPECT_EQ(close_message_boxes(), 1);
  EXPECT_EQ(workspace.get_worksheets().size(), 0u);
}

TEST_F(WorkspaceGui, TruncateEmptiesOnlyATableAndOnlyAfterYes) {
  sql("CREATE TABLE orders (id INT); INSERT INTO orders VALUES (1), (2)");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  actions::RepositoryActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  Row tables = pane.tree_list_locate(database, "Tables", false);
  auto select = [&](const Row& row) {
    pane.get_selection()->unselect_all();
    pane.tree_list_locate(row == database ? nullptr : tables, MetaItem::object_of(row->get_item())->get_name(), true);
  };

  // Neither the database nor the "Tables" node is emptied, whatever its name.
  for (const auto& row : {database, tables}) {
    select(row);
    actions.get_group()->activate_action("truncate");
    // A question would be shown from the main loop: once it ran dry, it would be there.
    tests::settle();
    EXPECT_EQ(close_message_boxes(), 0);
  }

  Row orders = pane.tree_list_locate(tables, "orders", false);
  select(orders);
  actions.get_group()->activate_action("delete");
  Gtk::Window* question = nullptr;
  auto find_question = [&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) question = window;
    return question != nullptr;
  };
  ASSERT_TRUE(tests::iterate_until(find_question));
  adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "no");
  // A drop the answer sent would have run on the connection's worker by then.
  tests::settle();
  ASSERT_TRUE(tests::worker_drained(*m_connection));
  EXPECT_EQ(sql("SHOW TABLES"), "orders\n");

  // While the session holds a transaction open (a worksheet's), the server would commit it first:
  // the table is left as it is, and the box says why.
  m_connection->execute_no_query("START TRANSACTION");
  m_connection->execute_no_query("DELETE FROM orders WHERE id = 1");
  auto truncate = [&] {
    question = nullptr;
    actions.get_group()->activate_action("truncate");
    ASSERT_TRUE(tests::iterate_until(find_question));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "yes");
  };
  truncate();
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj()) &&
          std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj())))
                  .rfind("Delete object failed: This session has a transaction open", 0) == 0)
        return true;
    return false;
  }));
  close_message_boxes();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM orders"), "2\n");
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT @@in_transaction")->to_string(), "1");
  m_connection->execute_no_query("ROLLBACK");

  truncate();
  ASSERT_TRUE(tests::iterate_until([&] { return sql("SELECT COUNT(*) FROM orders") == "0\n"; }));
}

TEST_F(WorkspaceGui, ExecuteOpensTheScriptRunnerOverTheWorkspaceWindowAndClosingEndsIt) {
  auto& workspace = open_workspace(m_connection);
  ASSERT_TRUE(settled(workspace.get_repository_pane()));
  actions::core::WorkspaceActions workspace_actions;
  workspace_actions.set_workspace_source([&] { return &workspace; });
  actions::RepositoryActions repository_actions;
  repository_actions.set_workspace_source([&] { return &workspace; });
  auto runners = [] {
    std::vector<executor::Executor*> found;
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* runner = dynamic_cast<executor::Executor*>(window); runner && runner->get_visible())
        found.push_back(runner);
    return found;
  };
  for (auto* group : {workspace_actions.get_group().get(), repository_actions.get_group().get()}) {
    group->activate_action(group == workspace_actions.get_group().get() ? "execute" : "executor");
    ASSERT_TRUE(tests::iterate_until([&] { return runners().size() == 1; }));
    auto* runner = runners().front();
    EXPECT_EQ(runner->get_transient_for(), workspace.get_root());
    runner->close();
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (dynamic_cast<executor::Executor*>(window)) return false;
      return true;
    }));
  }
}

TEST_F(WorkspaceGui, DumpsWriteTheSelectedTableToTheChosenFileAndNothingForAFolderNode) {
  sql("CREATE TABLE orders (id INT); INSERT INTO orders VALUES (1)");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  actions::RepositoryActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  std::vector<helpers::FilePicker::Request> asked;
  std::string answer_path;
  helpers::FilePicker::set_opener([&](const helpers::FilePicker::Request& request, helpers::FilePicker::Callback done) {
    asked.push_back(request);
    helpers::FilePicker::Answer answer;
    if (!answer_path.empty()) {
      answer.outcome = helpers::FilePicker::Outcome::CHOSEN;
      answer.file = Gio::File::create_for_path(answer_path);
    }
    done(answer);
  });
  Row database = pane.tree_list_locate(nullptr, this->database(), false);
  Row tables = pane.tree_list_locate(database, "Tables", false);
  ASSERT_TRUE(tables);

  // The "Tables" folder is no object to dump: no picker opens.
  pane.tree_list_locate(database, "Tables", true);
  actions.get_group()->activate_action("dump_all");
  EXPECT_TRUE(asked.empty());

  pane.get_selection()->unselect_all();
  ASSERT_TRUE(pane.tree_list_locate(tables, "orders", true));
  struct Case {
    const char* action;
    bool rows;
  };
  for (const Case& c : {Case{"dump_structure", false}, Case{"dump_all", true}}) {
    SCOPED_TRACE(c.action);
    answer_path = Glib::build_filename(m_folder, std::string(c.action) + ".sql");
    actions.get_group()->activate_action(c.action);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().name, "orders.sql");
    EXPECT_EQ(asked.back().mode, helpers::FilePicker::Mode::SAVE);
    // The file is there as soon as the dump starts writing it, and whole once it ends in the foot.
    std::string text;
    ASSERT_TRUE(tests::iterate_until(
        [&] {
          text = Glib::file_test(answer_path, Glib::FileTest::EXISTS) ? Glib::file_get_contents(answer_path) : "";
          const std::string tail = mixin::IExploration::dump_tail();
          return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        },
        std::chrono::seconds(20)))
        << text;
    EXPECT_NE(text.find("CREATE TABLE IF NOT EXISTS `orders` ("), std::string::npos) << text;
    EXPECT_EQ(text.find("INSERT") != std::string::npos, c.rows) << text;
  }
  helpers::FilePicker::set_opener({});
  EXPECT_EQ(close_message_boxes(), 0);
}

TEST_F(WorkspaceGui, TheStatusBarFollowsTheSqlEditorInFrontAndItsSettingsChangeIt) {
  tests::register_user_settings();
  auto& workspace = open_workspace(m_connection);
  auto* page = dynamic_cast<objects::QueryView*>(
      workspace.build_page(contracts::ide::PageType::of<objects::QueryView>("QueryView"), "Sql",
                           "orvandel-object-query", database(), database(), "", "", false, false));
  ASSERT_NE(page, nullptr);
  auto& view = page->get_view_editor();
  ASSERT_EQ(workspace.current_editor(), &view);
  auto by_tooltip = [&](const char* tooltip) {
    std::function<Gtk::Widget*(Gtk::Widget*)> find = [&](Gtk::Widget* widget) -> Gtk::Widget* {
      // The pages have buttons of their own; only the status bar's count here.
      if (widget->get_tooltip_text() == tooltip && gtk_widget_get_ancestor(widget->gobj(), PANEL_TYPE_STATUSBAR))
        return widget;
      for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling())
        if (auto* found = find(child)) return found;
      return nullptr;
    };
    auto* found = find(&workspace);
    EXPECT_NE(found, nullptr) << tooltip;
    return found;
  };
  auto label = [&](const char* tooltip) {
    auto* button = dynamic_cast<Gtk::MenuButton*>(by_tooltip(tooltip));
    return button ? std::string(button->get_label()) : std::string("<none>");
  };
  auto* language = by_tooltip("Select language");
  auto* left = dynamic_cast<Gtk::ToggleButton*>(by_tooltip("Show or hide left pane"));
  ASSERT_TRUE(language && left);

  // Three selected characters, two of them not ASCII, count as three.
  view.set_text("select 1;\nab\u00e9\u00e9 x");
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line_offset(GTK_TEXT_BUFFER(view.buffer), &start, 1, 2);
  gtk_text_buffer_get_iter_at_line_offset(GTK_TEXT_BUFFER(view.buffer), &end, 1, 5);
  gtk_text_buffer_select_range(GTK_TEXT_BUFFER(view.buffer), &end, &start);
  left->set_active(true);
  workspace.update_statusbar();
  EXPECT_EQ(label("Go to line:column"), "Ln 2, Col 6, Sel 3");
  EXPECT_TRUE(language->get_visible());
  left->set_active(false);
  workspace.update_statusbar();
  EXPECT_EQ(label("Go to line:column"), "2,6,3");
  EXPECT_FALSE(language->get_visible()) << "the language shows only with the left column";

  // A line and column typed into the entry move the cursor at once.
  auto* entry = dynamic_cast<Gtk::Entry*>(dynamic_cast<Gtk::MenuButton*>(by_tooltip("Go to line:column"))
                                              ->get_popover()
                                              ->get_child()
                                              ->get_last_child()
                                              ->get_first_child());
  ASSERT_NE(entry, nullptr);
  entry->set_text(" 2:4 ");
  EXPECT_EQ(view.get_position(), "2:4");

  actions::core::WorkspaceActions actions;
  actions.set_workspace_source([&] { return &workspace; });
  auto group = actions.get_group();
  auto state = [&](const char* name) { return group->get_action_state_variant(name).print(); };
  auto* source = GTK_SOURCE_VIEW(view.editor);
  group->activate_action("tabkey-width", Glib::Variant<int>::create(8));
  group->activate_action("indent-width", Glib::Variant<int>::create(-1));
  EXPECT_EQ(gtk_source_view_get_indent_width(source), 8);
  EXPECT_EQ(state("indent-width"), "8") << "\"Same as Tab Width\" shows the width it stands for";
  group->activate_action("indent-style", Glib::Variant<Glib::ustring>::create("space"));
  EXPECT_TRUE(gtk_source_view_get_insert_spaces_instead_of_tabs(source));
  group->activate_action("indent-width", Glib::Variant<int>::create(2));
  EXPECT_EQ(label("Select indentation"), "Spaces: 8:2");
  group->activate_action("line-ending", Glib::Variant<int>::create(0));
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
  group->activate_action("encoding", Glib::Variant<Glib::ustring>::create("NO-SUCH-CHARSET"));
  EXPECT_STREQ(gtk_source_encoding_get_charset(view.get_encoding()), "UTF-8");
  EXPECT_EQ(state("encoding"), "'NO-SUCH-CHARSET'");
  workspace.update_statusbar();
  EXPECT_EQ(label("Select end of line sequence"), "LF");
  EXPECT_EQ(label("Select encoding"), "UTF-8");
  left->set_active(true);
  workspace.update_statusbar();
  Screenshot::save_png(*m_windows.front(), "workspace_statusbar");

  // A page that runs no SQL hides every editor control, and the settings leave it alone.
  actions.get_group()->activate_action("search");
  ASSERT_EQ(workspace.current_editor(), nullptr);
  workspace.update_statusbar();
  for (const char* tooltip : {"Select language", "Select encoding", "Select end of line sequence", "Toggle Word Wrap",
                              "Select indentation", "Go to line:column"})
    EXPECT_FALSE(by_tooltip(tooltip)->get_visible()) << tooltip;
  group->activate_action("tabkey-width", Glib::Variant<int>::create(3));
  EXPECT_EQ(state("tabkey-width"), "8");
}

// The object tree as a user reaches it: its context menu opened by a right-click on a row's cell
// (the tree's own secondary-click gesture, at the cell's place), and an item of it clicked.

}  // namespace
}  // namespace orvandel::interface::workspace::workspace_gui_test
