#include "tests/interface/workspace/workspace_gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::workspace::object_tree_gui_test {
namespace {

using namespace workspace_gui_fixture;

class ObjectTreeGui : public WorkspaceGui {
protected:
  void SetUp() override {
    WorkspaceGui::SetUp();
    if (HasFatalFailure()) return;
    // The application's page kinds, each with its command groups, and the settings they read.
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    app::Features::register_page_types(PageRegistry::get_default());
    PageRegistry::get_default().remove("ExplorerView");
  }

  // The tree's cell of `row`, once it is on screen.
  static GtkWidget* cell_of(repository::RepositoryPane& pane, const Row& row) {
    GtkWidget* found = nullptr;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      if (found) return;
      if (GTK_IS_TREE_EXPANDER(widget) && gtk_widget_get_mapped(widget) &&
          gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(widget)) == row->gobj()) {
        found = widget;
        return;
      }
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        walk(child);
    };
    walk(GTK_WIDGET(pane.get_view().gobj()));
    return found;
  }

  // Scrolls the tree until `row` is in view, as a user does before pressing on it: a tree with
  // more databases than the pane shows (other tests' on the same server) puts it below the end.
  static void scroll_to(repository::RepositoryPane& pane, const Row& row) {
    GtkWidget* list = nullptr;
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(pane.get_view().gobj())); child && !list;
         child = gtk_widget_get_next_sibling(child))
      if (GTK_IS_LIST_VIEW(child)) list = child;
    const auto& rows = pane.get_selection();
    for (guint i = 0; list && i < rows->get_n_items(); ++i)
      if (rows->get_object(i)->gobj() == G_OBJECT(row->gobj())) {
        gtk_widget_activate_action(list, "list.scroll-to-item", "u", i);
        return;
      }
  }

  // The tree's cell of `row` where a press at its middle reaches it, the point in the view in `x`,
  // `y`; null, and the tree scrolled towards the row, while it is not. A list keeps cells mapped a
  // little past its ends, hidden under what lies beside it.
  static GtkWidget* cell_in_view(repository::RepositoryPane& pane, const Row& row, double& x, double& y) {
    auto* view = GTK_WIDGET(pane.get_view().gobj());
    GtkWidget* cell = cell_of(pane, row);
    graphene_rect_t bounds;
    if (cell && gtk_widget_compute_bounds(cell, view, &bounds)) {
      x = bounds.origin.x + bounds.size.width / 2;
      y = bounds.origin.y + bounds.size.height / 2;
      GtkWidget* picked = gtk_widget_pick(view, x, y, GTK_PICK_DEFAULT);
      if (picked && (picked == cell || gtk_widget_is_ancestor(picked, cell))) return cell;
    }
    scroll_to(pane, row);
    return nullptr;
  }

  static bool right_click(repository::RepositoryPane& pane, const Row& row) {
    auto* view = GTK_WIDGET(pane.get_view().gobj());
    double x = 0, y = 0;
    // Once the row is in view and the view has settled (a selection scrolls it), the point shows
    // the row's cell.
    if (!tests::iterate_until([&] { return cell_in_view(pane, row, x, y) != nullptr; }, std::chrono::seconds(20)))
      return false;
    // A press while the menu chosen from before still holds the display only closes that menu: on
    // a busy machine it goes some frames after the choice. The press is tried again as a hand would.
    auto& menu = pane.get_context_menu();
    tests::iterate_until([&] { return !menu.get_visible() && !menu.get_mapped(); }, std::chrono::seconds(10));
    for (int attempt = 0; attempt < 3; ++attempt) {
      // A node above that read its children meanwhile moves the row down: the point is taken again.
      if (attempt > 0 &&
          !tests::iterate_until([&] { return !pane.is_loading() && cell_in_view(pane, row, x, y) != nullptr; },
                                std::chrono::seconds(20)))
        return false;
      // The secondary button pressed there through the display.
      if (!tests::pointer_click_at(view, x, y, GDK_BUTTON_SECONDARY)) return false;
      if (!tests::iterate_until([&] { return menu.get_visible(); }, std::chrono::seconds(5))) continue;
      // The press selects the row it met, and the menu is for that row: another one is put away.
      Row pressed;
      if (pane.tree_list_selected(pressed) && pressed->get_item() == row->get_item()) return true;
      menu.popdown();
      tests::iterate_until([&] { return !menu.get_visible() && !menu.get_mapped(); }, std::chrono::seconds(10));
    }
    return false;
  }

  // Presses the item of the open context menu that reads `label`: the menu runs its action and
  // closes.
  static bool choose(repository::RepositoryPane& pane, const std::string& label) {
    GtkWidget* item = tests::find_menu_item(GTK_WIDGET(pane.get_context_menu().gobj()), label);
    return item && tests::pointer_click(item);
  }

  // The heading of the question on screen, once one shows.
  static std::string question() {
    std::string heading;
    tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj()))
          heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj()));
      return !heading.empty();
    });
    return heading;
  }
  static void answer(const char* response) {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj()))
        adw_message_dialog_response(ADW_MESSAGE_DIALOG(window->gobj()), response);
  }

  // The tree's command group on the window, as the workbench gives it.
  void attach_tree_actions(Workspace& workspace) {
    m_tree_actions = std::make_unique<actions::RepositoryActions>();
    m_tree_actions->set_workspace_source([&workspace] { return &workspace; });
    m_windows.front()->insert_action_group("repository", m_tree_actions->get_group());
  }
  std::unique_ptr<actions::RepositoryActions> m_tree_actions;

  // The designer of `object` ("" for a new table), loaded, with one more column of that name (of
  // type INT) appended by the page's own group; null when a step failed.
  objects::TableView* designer_with_column(Workspace& workspace, const std::string& title, const std::string& object,
                                           guint position, const std::string& column_name) {
    auto* designer = dynamic_cast<objects::TableView*>(workspace.build_page(*workspace.get_page_type("TableView"),
                                                                            title, "orvandel-object-table", database(),
                                                                            database(), object, "", false, false));
    if (!designer || !tests::iterate_until([&] { return designer->get_ready() && designer->get_page_ready(0); }) ||
        !gtk_widget_activate_action(GTK_WIDGET(designer->gobj()), "table.row_append", nullptr))
      return nullptr;
    auto* list = designer->get_active_list();
    auto column = list ? std::dynamic_pointer_cast<orvandel::model::meta::MetaColumn>(
                             MetaItem::object_of(list->get_model()->get_object(position)))
                       : nullptr;
    if (!column) return nullptr;
    column->set_name(column_name);
    column->set_raw_type("INT");
    return designer;
  }

  static objects::Worksheet* page_of(Workspace& workspace, const std::string& object, const std::type_info& type) {
    for (auto* sheet : workspace.get_worksheets())
      if (sheet->get_object() == object && typeid(*sheet) == type) return dynamic_cast<objects::Worksheet*>(sheet);
    return nullptr;
  }
};

TEST_F(ObjectTreeGui, ItsMenuActsOnTheRightClickedTableNotTheSelectedOne) {
  sql("CREATE TABLE alpha (id INT PRIMARY KEY); INSERT INTO alpha VALUES (1);"
      "CREATE TABLE beta (id INT PRIMARY KEY); INSERT INTO beta VALUES (1), (2);");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  attach_tree_actions(workspace);
  Row tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tables);
  // Alpha selected, beta right-clicked.
  auto menu_on_beta = [&](const std::string& item) {
    pane.get_selection()->unselect_all();
    ASSERT_TRUE(pane.tree_list_locate(tables, "alpha", true));
    Row beta = pane.tree_list_locate(tables, "beta", false);
    ASSERT_TRUE(beta);
    ASSERT_TRUE(right_click(pane, beta));
    Row selected;
    ASSERT_TRUE(pane.tree_list_selected(selected));
    EXPECT_EQ(MetaItem::object_of(selected->get_item())->get_name(), "beta");
    ASSERT_TRUE(choose(pane, item)) << item;
  };

  menu_on_beta("Edit");
  ASSERT_TRUE(tests::iterate_until([&] { return page_of(workspace, "beta", typeid(objects::TableView)); }));
  EXPECT_FALSE(page_of(workspace, "alpha", typeid(objects::TableView)));
  Screenshot::save_png(*m_windows.front(), "object-tree-edit-right-clicked");

  menu_on_beta("View source");
  objects::QueryView* source = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    source = dynamic_cast<objects::QueryView*>(page_of(workspace, "beta", typeid(objects::QueryView)));
    return source && source->get_view_editor().get_text().find("`beta`") != std::string::npos;
  })) << (source ? source->get_view_editor().get_text() : "no page");
  EXPECT_EQ(source->get_view_editor().get_text().find("alpha"), std::string::npos);

  menu_on_beta("Truncate");
  EXPECT_NE(question().find("beta"), std::string::npos);
  answer("yes");
  ASSERT_TRUE(tests::iterate_until([&] { return sql("SELECT COUNT(*) FROM beta") == "0\n"; }));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM alpha"), "1\n");

  menu_on_beta("Delete");
  EXPECT_NE(question().find("beta"), std::string::npos);
  answer("yes");
  ASSERT_TRUE(tests::iterate_until([&] { return sql("SHOW TABLES") == "alpha\n"; }));
  // The tree closes the dropped table's pages.
  EXPECT_TRUE(tests::iterate_until([&] { return !page_of(workspace, "beta", typeid(objects::TableView)); }));
}

// The designer's save refreshes the node of its table's database, with another database's node
// selected in the tree: the new column shows under the table.
TEST_F(ObjectTreeGui, ASavedTableShowsInItsDatabaseNodeWhicheverNodeIsSelected) {
  sql("CREATE TABLE alpha (id INT PRIMARY KEY)");
  const std::string other = database() + "_other";
  sql("CREATE DATABASE `" + other + "`");
  struct Drop {
    tests::ServerAccount account;
    std::string name;
    ~Drop() { tests::run_client(account, "", "DROP DATABASE IF EXISTS `" + name + "`"); }
  } drop{account(), other};
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  auto columns_of_alpha = [&] {
    Row database = pane.tree_list_locate(nullptr, this->database(), false);
    if (!database) return std::vector<std::string>{};
    database->set_expanded(true);
    settled(pane);
    Row tables = pane.tree_list_locate(database, "Tables", false);
    if (!tables) return std::vector<std::string>{};
    tables->set_expanded(true);
    settled(pane);
    Row alpha = pane.tree_list_locate(tables, "alpha", false);
    if (!alpha) return std::vector<std::string>{};
    alpha->set_expanded(true);
    settled(pane);
    return child_names(alpha);
  };
  ASSERT_EQ(columns_of_alpha(), std::vector<std::string>{"id"});
  ASSERT_TRUE(pane.tree_list_locate(nullptr, other, true));

  auto* designer = designer_with_column(workspace, "alpha", "alpha", 1, "added");
  ASSERT_TRUE(designer);
  bool saved = false;
  designer->save_async([&](const auto& result) {
    designer->save_finish(result);
    saved = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return saved && designer->get_ready(); }, std::chrono::seconds(20)));
  ASSERT_EQ(sql("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + database() +
                "' AND TABLE_NAME = 'alpha' ORDER BY ORDINAL_POSITION"),
            "id\nadded\n");

  Row selected;
  ASSERT_TRUE(pane.tree_list_selected(selected));
  EXPECT_EQ(MetaItem::object_of(selected->get_item())->get_name(), other);
  EXPECT_EQ(columns_of_alpha(), (std::vector<std::string>{"id", "added"}));
}

// Someone else dropped a view the tree still shows: its editor, opened from the tree's menu, says
// the view is gone instead of offering an empty one to alter.
TEST_F(ObjectTreeGui, EditingAnObjectDroppedBehindTheTreesBackSaysItIsGone) {
  sql("CREATE TABLE kept (id INT); CREATE VIEW gone_soon AS SELECT id FROM kept");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  attach_tree_actions(workspace);
  Row views = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Views", false);
  ASSERT_TRUE(views);
  views->set_expanded(true);
  Row gone;
  ASSERT_TRUE(tests::iterate_until([&] { return bool(gone = pane.tree_list_locate(views, "gone_soon", false)); }));
  sql("DROP VIEW gone_soon");

  ASSERT_TRUE(right_click(pane, gone));
  ASSERT_TRUE(choose(pane, "Edit"));
  objects::ObjectEditor* editor = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    editor = dynamic_cast<objects::ObjectEditor*>(page_of(workspace, "gone_soon", typeid(objects::StandardView)));
    return editor && editor->get_ready();
  }));
  GtkWidget* told = nullptr;
  EXPECT_TRUE(tests::iterate_until([&] {
    told = tests::find_label(GTK_WIDGET(editor->gobj()), "`" + database() + "`.`gone_soon` no longer exists");
    return told && gtk_widget_is_drawable(told);
  }));
  EXPECT_FALSE(editor->get_toolbar().is_drawable());
  EXPECT_TRUE(question().empty());
  Screenshot::save_png(*m_windows.front(), "object-tree-edit-dropped-view");
  // Nothing to save: the page holds no object.
  bool refused = false;
  editor->save_async([&](const auto& result) {
    try {
      editor->save_finish(result);
    } catch (const Glib::Error&) {
      refused = true;
    }
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(sql("SHOW FULL TABLES WHERE Table_type = 'VIEW'"), "");
}

// One page per object: a double click on a table in the tree whose data page is open brings that
// page forward, and so does one on a recent whose page is open; a new query is a new page each time.
TEST_F(ObjectTreeGui, OpeningAnObjectWhosePageIsOpenPresentsThatPage) {
  sql("CREATE TABLE shippers (id INT PRIMARY KEY); CREATE TABLE orders (id INT PRIMARY KEY)");
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  attach_tree_actions(workspace);
  helpers::ActionHelper::set_main_window_source([this] { return m_windows.front().get(); });
  struct Reset {
    ~Reset() { helpers::ActionHelper::set_main_window_source({}); }
  } reset;
  Row tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tables);
  auto pages_of = [&](const std::type_info& type) {
    std::vector<std::string> titles;
    for (auto* sheet : workspace.get_worksheets())
      if (typeid(*sheet) == type)
        titles.push_back(panel_widget_get_title(dynamic_cast<objects::Worksheet*>(sheet)->panel_gobj()));
    return titles;
  };
  // A double click on the table's row, as a user opens a table.
  auto open_from_tree = [&](const std::string& name) {
    Row row = pane.tree_list_locate(tables, name, false);
    ASSERT_TRUE(row) << name;
    GtkWidget* cell = nullptr;
    double x = 0, y = 0;
    ASSERT_TRUE(tests::iterate_until([&] { return (cell = cell_in_view(pane, row, x, y)) != nullptr; })) << name;
    ASSERT_TRUE(tests::pointer_click(cell, 1, 2)) << name;
    ASSERT_TRUE(tests::iterate_until([&] {
      auto* shown = workspace.get_worksheet();
      return shown && shown->get_object() == name && typeid(*shown) == typeid(objects::ContentView);
    })) << name
        << "; the press:" << tests::last_press_trace();
  };
  open_from_tree("shippers");
  open_from_tree("orders");
  open_from_tree("shippers");
  EXPECT_EQ(pages_of(typeid(objects::ContentView)), (std::vector<std::string>{"shippers - Data", "orders - Data"}));

  const auto* query = workspace.get_page_type("QueryView");
  ASSERT_NE(query, nullptr);
  for (int i = 0; i < 2; ++i)
    workspace.build_page(*query, "New query", "orvandel-object-query", database(), database(), "", "", false, false);
  EXPECT_EQ(pages_of(typeid(objects::QueryView)), (std::vector<std::string>{"New query", "2 - New query"}));
  open_from_tree("orders");

  // The recent "2 - New query", double-clicked in its list (the list shows the layout's recents).
  workspace.reveal_pane("favorite");
  auto* favorites = dynamic_cast<panes::FavoritePane*>(
      Glib::wrap(panel_widget_get_child(PANEL_WIDGET(workspace.get_pane("favorite")->gobj()))));
  ASSERT_NE(favorites, nullptr);
  GtkWidget* list = nullptr;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_LIST_VIEW(widget) && gtk_list_view_get_model(GTK_LIST_VIEW(widget)) ==
                                        GTK_SELECTION_MODEL(favorites->get_selection_recents()->gobj()))
      list = widget;
    for (auto* child = gtk_widget_get_first_child(widget); child && !list; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(favorites->gobj()));
  ASSERT_NE(list, nullptr);
  GtkWidget* recent = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    recent = tests::find_label(list, "2 - New query");
    return recent && gtk_widget_get_mapped(recent);
  }));
  ASSERT_TRUE(tests::pointer_click(recent, 1, 2));
  EXPECT_TRUE(tests::iterate_until([&] {
    auto* shown = dynamic_cast<objects::Worksheet*>(workspace.get_worksheet());
    return shown && std::string(panel_widget_get_title(shown->panel_gobj())) == "2 - New query";
  }));
  EXPECT_EQ(pages_of(typeid(objects::QueryView)), (std::vector<std::string>{"New query", "2 - New query"}));
  Screenshot::save_png(*m_windows.front(), "one-page-per-object");
}

// A table made in a new designer and saved: the layout written at the close names that table, so
// the page comes back as its designer, not as an empty one.
TEST_F(ObjectTreeGui, ATableSavedFromANewDesignerComesBackAsThatTable) {
  {
    auto& workspace = open_workspace(m_connection);
    auto* designer = designer_with_column(workspace, "New table", "", 0, "id");
    ASSERT_TRUE(designer);
    bool saved = false;
    designer->save_async([&](const auto& result) {
      designer->save_finish(result);
      saved = true;
    });
    // The name prompt, answered as a user does.
    Gtk::Window* prompt = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (window->get_visible() && dynamic_cast<dialogs::InputDialog*>(window)) prompt = window;
      return prompt != nullptr;
    }));
    auto* name = dynamic_cast<dialogs::InputDialog*>(prompt);
    ASSERT_TRUE(name);
    name->entry_user_text.set_text("made_here");
    tests::click(tests::find_button(GTK_WIDGET(prompt->gobj()), "Save"));
    ASSERT_TRUE(tests::iterate_until([&] { return saved && designer->get_ready(); }, std::chrono::seconds(20)));
    ASSERT_EQ(sql("SHOW TABLES LIKE 'made_here'"), "made_here\n");
    bool written = false;
    workspace.save_layout_async([&](const auto&) { written = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return written; }));
    // The save made the tree read the database again: it ends before the window goes.
    ASSERT_TRUE(settled(workspace.get_repository_pane()));
  }
  for (auto& window : m_windows) window->destroy();
  m_windows.clear();

  auto& reopened = open_workspace(m_connection);
  ASSERT_TRUE(settled(reopened.get_repository_pane()));
  ASSERT_EQ(load_layout(reopened), 1);
  auto* designer = dynamic_cast<objects::TableView*>(page_of(reopened, "made_here", typeid(objects::TableView)));
  ASSERT_TRUE(designer);
  EXPECT_STREQ(panel_widget_get_title(designer->panel_gobj()), "made_here");
  ASSERT_TRUE(tests::iterate_until([&] { return designer->get_ready() && designer->get_page_ready(0); }));
  auto* list = designer->get_active_list();
  ASSERT_TRUE(list);
  auto column = std::dynamic_pointer_cast<orvandel::model::meta::MetaColumn>(
      MetaItem::object_of(list->get_model()->get_object(0)));
  ASSERT_TRUE(column);
  EXPECT_EQ(column->get_name(), "id");
  // Nothing to do: the designer shows the table as the server has it.
  EXPECT_EQ(designer->make(), "");
}

// A database made elsewhere shows after Refresh on any database node.
TEST_F(ObjectTreeGui, RefreshOnADatabaseShowsANewDatabase) {
  auto& workspace = open_workspace(m_connection);
  auto& pane = workspace.get_repository_pane();
  ASSERT_TRUE(settled(pane));
  const std::string fresh = database() + "_fresh";
  sql("CREATE DATABASE `" + fresh + "`");
  struct Drop {
    tests::ServerAccount account;
    std::string name;
    ~Drop() { tests::run_client(account, "", "DROP DATABASE IF EXISTS `" + name + "`"); }
  } drop{account(), fresh};
  EXPECT_FALSE(pane.tree_list_locate(nullptr, fresh, false));
  pane.tree_list_refresh(pane.tree_list_locate(nullptr, database(), false));
  EXPECT_TRUE(tests::iterate_until([&] { return pane.tree_list_locate(nullptr, fresh, false) != nullptr; }));
  EXPECT_TRUE(pane.tree_list_locate(nullptr, database(), false));
}

}  // namespace
}  // namespace orvandel::interface::workspace::object_tree_gui_test
