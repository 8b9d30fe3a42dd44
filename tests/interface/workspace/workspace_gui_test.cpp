#include "interface/workspace/workspace.hpp"

#include <glib/gstdio.h>
#include <libpanel.h>

#include <giomm/file.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/actions/core/workspace_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/app/features.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/contracts/ide/iobject_list.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/executor.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/mixin/iexploration.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/editors/standard_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/pages/itable_page.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "interface/objects/pages/work_page.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/panes/favorite_pane.hpp"
#include "interface/panes/snippet_pane.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_object.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::workspace::workspace_gui_test {
namespace {

using contracts::MetaItem;
using contracts::ide::IWorksheet;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using Row = Glib::RefPtr<Gtk::TreeListRow>;

// A query page as the workspace sees one: a text it can back up into the cache folder and take
// back from there.
class StandInQuery : public objects::Worksheet, public contracts::IRecoverable {
public:
  StandInQuery() : Glib::ObjectBase("OrvandelStandInQuery") {}

  void backup_async(const std::string& folder, AsyncCallback<std::string> callback) override {
    std::string path = write_backup(folder, "query-", ".sql", text);
    if (held) {
      held->push_back([callback, path] { callback(std::make_shared<AsyncResult<std::string>>(path)); });
      return;
    }
    callback(std::make_shared<AsyncResult<std::string>>(path));
  }
  std::string backup_finish(const std::shared_ptr<AsyncResult<std::string>>& result) override {
    ++finished;
    return result->get();
  }
  void restore_async(const std::string& filename, bool dirty, AsyncCallback<void> callback) override {
    text = Glib::file_get_contents(filename);
    set_modified(dirty);
    signal_changed().emit();
    callback(std::make_shared<AsyncResult<void>>());
  }
  void restore_finish(const std::shared_ptr<AsyncResult<void>>& result) override { result->get(); }

  std::string text;
  int finished = 0;
  // When set, backups end only when the test calls what they left here, as a page's thread may
  // end one long after it began.
  static inline std::vector<std::function<void()>>* held = nullptr;
};

class StandInExplorer : public objects::Worksheet {
public:
  StandInExplorer() : Glib::ObjectBase("OrvandelStandInExplorer") {}
};

// An object list that says which kind it lists, as the real one does.
class StandInObjectList : public objects::Worksheet, public contracts::ide::IObjectList {
public:
  StandInObjectList() : Glib::ObjectBase("OrvandelStandInObjectList") {}
  orvandel::model::meta::DbObject get_kind() const override { return kind; }
  orvandel::model::meta::DbObject kind = orvandel::model::meta::DbObject::UNKNOWN;
};

class StandInSearch : public objects::Worksheet {
public:
  StandInSearch() : Glib::ObjectBase("OrvandelStandInSearch") {}
};

// Gives the server tests below the screenshot helper of the display tests.
struct Screenshot : tests::GuiTest {
  using tests::GuiTest::save_png;
};

class WorkspaceGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    PageRegistry::get_default().add(contracts::ide::PageType::of<StandInQuery>("QueryView").with_panes({"snippet"}));
    PageRegistry::get_default().add(contracts::ide::PageType::of<StandInSearch>("SearchView"));
    // Frames start without an object list unless a test registers its stand-in.
    PageRegistry::get_default().remove("ExplorerView");
    m_scratch = std::make_unique<tests::TempFolder>("orvandel-workspace");
    m_folder = m_scratch->path();
  }
  void TearDown() override {
    PageRegistry::get_default().remove("ExplorerView");
    for (auto& window : m_windows) window->destroy();
    m_windows.clear();
    tests::settle();
    close_message_boxes();
    tests::ServerGuiTest::TearDown();
  }

  // A workspace in a window of its own, bound to the test connection and its tree built.
  Workspace& open_workspace(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1200, 760);
    auto* workspace = Gtk::make_managed<Workspace>();
    workspace->set_folder(m_folder);
    window->set_child(*workspace);
    window->present();
    bool bound = false;
    workspace->build_repository_async(connection, [&](const auto& result) {
      workspace->build_repository_finish(result);
      bound = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return bound; }));
    // What a test shows over the window (a message box, a menu) takes its size and place from it.
    EXPECT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
    m_windows.push_back(std::move(window));
    return *workspace;
  }

  // Reads the layout into `workspace` and waits for its pages; the count of records, -1 when it never ended.
  static int load_layout(Workspace& workspace) {
    int count = -1;
    workspace.load_layout_async([&](const auto& result) { count = workspace.load_layout_finish(result); });
    EXPECT_TRUE(tests::iterate_until([&] { return count >= 0; }));
    return count;
  }

  // Waits until `widget` is shown and keeps its place and size across a painted frame: a dock that
  // slides it in has come to rest.
  static bool at_rest(GtkWidget* widget) {
    graphene_rect_t before{}, now{};
    bool seen = false;
    return tests::iterate_until([&] {
      GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(widget));
      if (!gtk_widget_get_mapped(widget) || !gtk_widget_compute_bounds(widget, window, &now)) return false;
      const bool same = seen && now.size.width > 0 && graphene_rect_equal(&before, &now);
      before = now;
      seen = true;
      if (!same) tests::frame_painted(widget);
      return same;
    });
  }

  // Waits until a timer of `delay` added now has run: a timer of the program with no longer a delay,
  // added before it, has run by then.
  static bool timer_passed(std::chrono::milliseconds delay) {
    auto ran = std::make_shared<bool>(false);
    Glib::signal_timeout().connect_once([ran] { *ran = true; }, static_cast<unsigned>(delay.count()));
    return tests::iterate_until([&] { return *ran; });
  }

  // Waits until the tree has read whatever it was asked to show.
  static bool settled(repository::RepositoryPane& pane) {
    return tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20));
  }

  // Whether a query page's file is in: its text holds `part` and the editor shows its own buffer
  // again (a file streams in behind a stand-in).
  static bool loaded(objects::QueryView& page, const std::string& part) {
    auto& editor = page.get_view_editor();
    return editor.get_text().find(part) != std::string::npos &&
           gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor.editor)) == GTK_TEXT_BUFFER(editor.buffer);
  }

  static std::vector<std::string> child_names(const Row& row) {
    std::vector<std::string> names;
    for (guint i = 0; row; ++i) {
      auto child = row->get_child_row(i);
      if (!child) break;
      auto object = MetaItem::object_of(child->get_item());
      names.push_back(object ? object->get_name() : "(loading)");
    }
    return names;
  }

  static std::vector<std::string> toolbar_labels(widgets::Toolbar& toolbar) {
    std::vector<std::string> labels;
    for (auto* child = toolbar.get_first_child(); child; child = child->get_next_sibling()) {
      if (!child->get_visible() || GTK_IS_POPOVER(child->gobj())) continue;
      if (dynamic_cast<Gtk::Separator*>(child)) {
        labels.push_back("|");
        continue;
      }
      // Buttons hold a box of an icon over a label; the split buttons keep it a level deeper.
      std::function<std::string(Gtk::Widget*)> label_in = [&](Gtk::Widget* widget) -> std::string {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
        for (auto* inner = widget->get_first_child(); inner; inner = inner->get_next_sibling())
          if (auto text = label_in(inner); !text.empty()) return text;
        return {};
      };
      if (auto text = label_in(child); !text.empty()) labels.push_back(text);
    }
    return labels;
  }

  std::unique_ptr<tests::TempFolder> m_scratch;
  std::string m_folder;
  std::vector<std::unique_ptr<Gtk::Window>> m_windows;
};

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

TEST_F(WorkspaceGui, TheLayoutComesBackWithUnsavedQueryTextAndTheBackupIsDeleted) {
  const auto* type = PageRegistry::get_default().find("QueryView");
  {
    auto& workspace = open_workspace(m_connection);
    auto* dirty = dynamic_cast<StandInQuery*>(
        workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
    dirty->text = "SELECT 'unsaved'";
    dirty->make_dirty_and_event();
    workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false);
    bool saved = false;
    workspace.save_layout_async([&](const auto&) { saved = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }
  ASSERT_TRUE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::IS_REGULAR));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  ASSERT_EQ(record->get_views().size(), 2u);
  const std::string cached = record->get_views()[0]->get_cached();
  EXPECT_EQ(Glib::path_get_dirname(cached), Glib::build_filename(m_folder, "AutoSave"));
  EXPECT_EQ(Glib::file_get_contents(cached), "SELECT 'unsaved'");
  EXPECT_EQ(record->get_views()[1]->get_cached(), "");
  EXPECT_EQ(record->get_views()[1]->get_title(), "2 - New query");

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  EXPECT_EQ(count, 2);
  auto pages = reopened.get_worksheets();
  ASSERT_EQ(pages.size(), 2u);
  auto* restored = dynamic_cast<StandInQuery*>(pages[0]);
  EXPECT_EQ(restored->text, "SELECT 'unsaved'");
  EXPECT_TRUE(restored->get_dirty());
  EXPECT_FALSE(pages[1]->get_dirty());
  EXPECT_FALSE(Glib::file_test(cached, Glib::FileTest::EXISTS));
}

// The real query page, bound to a file and left with unsaved text: it comes back with the text the
// user had, still bound to the file, and the file is not poured in under it.
TEST_F(WorkspaceGui, AnUnsavedPageOnAFileComesBackWithItsOwnTextStillBound) {
  tests::register_user_settings();
  PageRegistry::get_default().add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  const auto* type = PageRegistry::get_default().find("QueryView");
  const std::string file = Glib::build_filename(m_folder, "script.sql");
  Glib::file_set_contents(file, "SELECT 'as saved';\n");
  auto text_of = [](IWorksheet* sheet) {
    auto* page = dynamic_cast<objects::QueryView*>(sheet);
    return page ? page->get_view_editor().get_text() : std::string("(no page)");
  };
  {
    auto& workspace = open_workspace(m_connection);
    auto* page = dynamic_cast<objects::QueryView*>(
        workspace.build_page(*type, "script.sql", "orvandel-object-query", database(), "", "", file, false, false));
    ASSERT_TRUE(page);
    ASSERT_TRUE(tests::iterate_until([&] { return loaded(*page, "as saved"); }));
    page->get_view_editor().set_text("SELECT 'typed since';");
    ASSERT_TRUE(page->get_dirty());
    bool saved = false;
    workspace.save_layout_async([&](const auto&) { saved = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  ASSERT_EQ(reopened.get_worksheets().size(), 1u);
  auto* restored = dynamic_cast<objects::QueryView*>(reopened.get_worksheets()[0]);
  ASSERT_TRUE(restored);
  // The backup comes in once a load of the file has ended, so the file cannot come in after it.
  EXPECT_TRUE(tests::iterate_until([&] { return loaded(*restored, "typed since"); })) << text_of(restored);
  EXPECT_EQ(text_of(restored), "SELECT 'typed since';");
  EXPECT_EQ(restored->get_filename(), file);
  EXPECT_TRUE(restored->get_dirty());
  EXPECT_EQ(Glib::file_get_contents(file), "SELECT 'as saved';\n");

  // Saving writes the user's text over the file, and nothing else.
  bool saved = false;
  restored->save_async([&](const auto&) { saved = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  EXPECT_EQ(Glib::file_get_contents(file).rfind("SELECT 'typed since';", 0), 0u) << Glib::file_get_contents(file);
  EXPECT_EQ(Glib::file_get_contents(file).find("as saved"), std::string::npos) << Glib::file_get_contents(file);
}

// A workspace reopens its pages where the user left them: query pages on their files (one bound by
// Save As) with the cursor where it stood, the table browser's cursor and the search keyword.
TEST_F(WorkspaceGui, TheLayoutBringsBackFilesCursorsAndTheSearchKeyword) {
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
  auto& registry = PageRegistry::get_default();
  registry.add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  registry.add(contracts::ide::PageType::of<objects::SearchView>("SearchView"));
  registry.add(contracts::ide::PageType::of<objects::ContentView>("ContentView"));
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, "
      "'c')");
  const std::string opened = Glib::build_filename(m_folder, "opened.sql");
  const std::string saved_as = Glib::build_filename(m_folder, "saved.sql");
  Glib::file_set_contents(opened, "SELECT 1;\nSELECT 22;\nSELECT 333;\n");
  auto text_of = [](IWorksheet* sheet) {
    auto* page = dynamic_cast<objects::QueryView*>(sheet);
    return page ? page->get_view_editor().get_text() : std::string("(no page)");
  };
  auto cursor_of = [](contracts::IViewExecutable* page) {
    int line = 0, column = 0;
    page->get_cursor_position(&line, &column);
    return std::make_pair(line, column);
  };
  auto grid_cursor_of = [](objects::ContentView* page) {
    int row = 0, column = 0;
    page->get_datagrid()->get_cursor_position(row, column);
    return std::make_pair(row, column);
  };
  {
    auto& workspace = open_workspace(m_connection);
    auto* on_file = dynamic_cast<objects::QueryView*>(workspace.build_page(
        *registry.find("QueryView"), "opened.sql", "orvandel-object-query", database(), "", "", opened, false, false));
    ASSERT_TRUE(on_file);
    ASSERT_TRUE(tests::iterate_until([&] { return loaded(*on_file, "333"); }));
    on_file->set_cursor_position(3, 5);

    auto* unbound = dynamic_cast<objects::QueryView*>(workspace.build_page(
        *registry.find("QueryView"), "New query", "orvandel-object-query", database(), "", "", "", false, false));
    unbound->set_sql("SELECT 'new';");
    tests::FilePickerStub picker;
    bool saved = false;
    unbound->save_file_async("Save As", [&](const auto&) { saved = true; });
    picker.answer(helpers::FilePicker::Outcome::CHOSEN, saved_as);
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
    ASSERT_EQ(unbound->get_filename(), saved_as);

    auto* search = dynamic_cast<objects::SearchView*>(workspace.build_page(
        *registry.find("SearchView"), "Search", "orvandel-object-search", database(), "", "", "", false, false));
    search->set_keyword("items");

    auto* browser = dynamic_cast<objects::ContentView*>(workspace.build_page(*registry.find("ContentView"), "items",
                                                                             "orvandel-object-table", database(),
                                                                             database(), "items", "", false, false));
    ASSERT_TRUE(tests::iterate_until([&] { return browser->get_model() && browser->get_model()->get_n_rows() == 3; }));
    browser->get_datagrid()->set_cursor_position(3, 2);
    ASSERT_EQ(grid_cursor_of(browser), std::make_pair(3, 2));

    bool written = false;
    workspace.save_layout_async([&](const auto&) { written = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return written; }));
  }

  auto& reopened = open_workspace(m_connection);
  const int count = load_layout(reopened);
  ASSERT_GE(count, 0);
  auto pages = reopened.get_worksheets();
  ASSERT_EQ(pages.size(), 4u);
  auto* on_file = dynamic_cast<objects::QueryView*>(pages[0]);
  ASSERT_TRUE(on_file);
  EXPECT_EQ(on_file->get_filename(), opened);
  ASSERT_TRUE(tests::iterate_until([&] { return loaded(*on_file, "333"); }));
  EXPECT_TRUE(tests::iterate_until([&] { return cursor_of(on_file) == std::make_pair(3, 5); }));
  EXPECT_EQ(cursor_of(on_file), std::make_pair(3, 5));
  auto* was_unbound = dynamic_cast<objects::QueryView*>(pages[1]);
  ASSERT_TRUE(was_unbound);
  EXPECT_EQ(was_unbound->get_filename(), saved_as);
  EXPECT_TRUE(tests::iterate_until([&] { return text_of(was_unbound) == "SELECT 'new';"; })) << text_of(was_unbound);
  auto* search = dynamic_cast<objects::SearchView*>(pages[2]);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->get_keyword(), "items");
  auto* browser = dynamic_cast<objects::ContentView*>(pages[3]);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(tests::iterate_until([&] { return browser->get_model() && browser->get_model()->get_n_rows() == 3; }));
  EXPECT_TRUE(tests::iterate_until([&] { return grid_cursor_of(browser) == std::make_pair(3, 2); }));
  EXPECT_EQ(grid_cursor_of(browser), std::make_pair(3, 2));
}

// A table designer's record keeps the statement text its pages make.
TEST_F(WorkspaceGui, TheLayoutKeepsTheTableDesignersStatementText) {
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
  auto& registry = PageRegistry::get_default();
  registry.add(contracts::ide::PageType::of<objects::TableView>("TableView"));
  sql("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20))");
  auto& workspace = open_workspace(m_connection);
  auto* designer = dynamic_cast<objects::TableView*>(workspace.build_page(*registry.find("TableView"), "items",
                                                                          "orvandel-object-table", database(),
                                                                          database(), "items", "", false, false));
  ASSERT_TRUE(designer);
  ASSERT_TRUE(tests::iterate_until([&] { return designer->get_ready() && designer->get_page_ready(0); }));
  auto* columns = dynamic_cast<objects::ListPage*>(designer->get_page(0));
  ASSERT_TRUE(columns);
  columns->get_rows().at(1)->set_comment("shown on the label");
  const std::string statement = designer->make();
  ASSERT_NE(statement.find("ALTER TABLE"), std::string::npos) << statement;
  bool written = false;
  workspace.save_layout_async([&](const auto&) { written = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return written; }));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  ASSERT_EQ(record->get_views().size(), 1u);
  EXPECT_EQ(record->get_views()[0]->get_extend(), statement);
}

// Typing is backed up a moment after it stops, with no close at all: a program that dies loses at
// most that moment. A page saved since gives its backup up, so it cannot come back over the file.
TEST_F(WorkspaceGui, UnsavedTextIsBackedUpSoonAfterTypingStopsWithoutAClose) {
  tests::register_user_settings();
  PageRegistry::get_default().add(contracts::ide::PageType::of<objects::QueryView>("QueryView"));
  const auto* type = PageRegistry::get_default().find("QueryView");
  const std::string layout = Glib::build_filename(m_folder, "layout.json");
  auto cached_text = [&]() -> std::string {
    if (!Glib::file_test(layout, Glib::FileTest::IS_REGULAR)) return "(no layout)";
    auto record = setting::LayoutSetting::create();
    record->load(layout);
    if (record->get_views().empty()) return "(no page)";
    const std::string cached = record->get_views()[0]->get_cached();
    if (cached.empty() || !Glib::file_test(cached, Glib::FileTest::IS_REGULAR)) return "(no backup)";
    return Glib::file_get_contents(cached);
  };
  auto& workspace = open_workspace(m_connection);
  workspace.set_backup_delay(std::chrono::milliseconds(300));
  auto* page = dynamic_cast<objects::QueryView*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  ASSERT_TRUE(page);
  page->get_view_editor().set_text("SELECT 'first words'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'first words'"; })) << cached_text();
  page->get_view_editor().set_text("SELECT 'more words'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'more words'"; })) << cached_text();
  // One backup per page: the earlier one made way.
  auto backups = [&] {
    std::size_t count = 0;
    auto children = Gio::File::create_for_path(Glib::build_filename(m_folder, "AutoSave"))->enumerate_children();
    while (children->next_file()) ++count;
    return count;
  };
  EXPECT_EQ(backups(), 1u);

  // Saved: the next round drops the backup rather than keep a text older than the file.
  const std::string file = Glib::build_filename(m_folder, "kept.sql");
  {
    tests::FilePickerStub picker;
    bool saved = false;
    page->save_async([&](const auto&) { saved = true; });
    picker.answer(helpers::FilePicker::Outcome::CHOSEN, file);
    ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  }
  EXPECT_FALSE(page->get_dirty());
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "(no backup)"; })) << cached_text();
  EXPECT_EQ(backups(), 0u);

  page->get_view_editor().set_text("SELECT 'after saving'");
  EXPECT_TRUE(tests::iterate_until([&] { return cached_text() == "SELECT 'after saving'"; })) << cached_text();

  // A new workspace on the same folder, as after a crash, finds the text on its file.
  auto& after_crash = open_workspace(m_connection);
  const int count = load_layout(after_crash);
  ASSERT_GE(count, 0);
  ASSERT_EQ(after_crash.get_worksheets().size(), 1u);
  auto* restored = dynamic_cast<objects::QueryView*>(after_crash.get_worksheets()[0]);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(tests::iterate_until([&] { return restored->get_view_editor().get_text() == "SELECT 'after saving'"; }))
      << restored->get_view_editor().get_text();
  EXPECT_EQ(restored->get_filename(), file);
  EXPECT_TRUE(restored->get_dirty());
}

// A workspace destroyed while a page's backup is on its way, with another round due: the backup
// ends on its own and nothing of the workspace runs after it went. The page outlives it here, so
// that a workspace that still went on would be seen taking the backup.
TEST_F(WorkspaceGui, ABackupThatEndsAfterItsWorkspaceWentWritesNothing) {
  std::vector<std::function<void()>> held;
  StandInQuery::held = &held;
  struct Release {
    ~Release() { StandInQuery::held = nullptr; }
  } release;
  auto& workspace = open_workspace(m_connection);
  workspace.set_backup_delay(std::chrono::milliseconds(10));
  const auto* type = PageRegistry::get_default().find("QueryView");
  auto* page = dynamic_cast<StandInQuery*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  ASSERT_TRUE(page);
  page->text = "SELECT 1";
  page->make_dirty_and_event();
  ASSERT_TRUE(tests::iterate_until([&] { return !held.empty(); }));
  page->text = "SELECT 2";
  page->make_dirty_and_event();
  // The second round has come due and found the first backup still on its way.
  ASSERT_TRUE(timer_passed(std::chrono::milliseconds(10)));

  page->reference();
  m_windows.back()->destroy();
  tests::settle();
  for (std::size_t i = 0; i < held.size(); ++i) held[i]();
  // Shows that nothing runs after the backup ended: a round the workspace still started would be due by then.
  ASSERT_TRUE(timer_passed(std::chrono::milliseconds(10)));
  tests::settle();
  EXPECT_EQ(page->finished, 0);
  EXPECT_EQ(held.size(), 1u);
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::EXISTS));
  page->unreference();
}

TEST_F(WorkspaceGui, ClosingWithUnsavedTextAsksAndCancelLeavesEverythingAsItWas) {
  auto& workspace = open_workspace(m_connection);
  const auto* type = PageRegistry::get_default().find("QueryView");
  auto* page = dynamic_cast<StandInQuery*>(
      workspace.build_page(*type, "New query", "orvandel-object-query", database(), "", "", "", false, false));
  page->text = "SELECT 1";
  page->make_dirty_and_event();
  bool closed = false;
  workspace.signal_closed().connect([&] { closed = true; });
  auto answer = [&](const char* response) {
    Gtk::Window* question = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) question = window;
      return question != nullptr;
    }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), response);
  };

  workspace.try_close(nullptr);
  answer("cancel");
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) return false;
    return true;
  }));
  // Shows that no close or save follows the answer (a save writes its file off the main loop).
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(page->get_dirty());
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::EXISTS));
  EXPECT_EQ(workspace.get_connection(), m_connection);

  // Discarding saves nothing, but the text waits in the cache for the next open.
  workspace.try_close(nullptr);
  answer("discard");
  ASSERT_TRUE(tests::iterate_until([&] { return closed; }));
  auto record = setting::LayoutSetting::create();
  record->load(Glib::build_filename(m_folder, "layout.json"));
  ASSERT_EQ(record->get_views().size(), 1u);
  EXPECT_TRUE(record->get_views()[0]->get_dirty());
  EXPECT_EQ(Glib::file_get_contents(record->get_views()[0]->get_cached()), "SELECT 1");
}

TEST_F(WorkspaceGui, FirstOpenWithoutALayoutFileOpensNothing) {
  auto& workspace = open_workspace(m_connection);
  const int count = load_layout(workspace);
  ASSERT_GE(count, 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(workspace.get_worksheets().empty());
}

TEST_F(WorkspaceGui, ClosingLeavesOpenAConnectionAnotherHolderStillUses) {
  auto profile = tests::test_profile(account(), database(), "workspace-" + database());
  vossa::helpers::PasswordHelper::encrypt_password(*profile);
  auto& manager = business::ConnectionManager::get_singleton();
  auto mine = manager.open(profile, false);
  auto other = manager.open(profile, false);
  ASSERT_EQ(mine, other);
  auto& workspace = open_workspace(mine);
  mine.reset();
  bool closed = false;
  workspace.signal_closed().connect([&] { closed = true; });
  workspace.try_close(nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return closed; }));
  EXPECT_EQ(manager.holders(profile->get_uuid()), 1);
  EXPECT_EQ(other->get_status(), vossa::contracts::database::DBStatus::Opened);
  EXPECT_TRUE(Glib::file_test(Glib::build_filename(m_folder, "layout.json"), Glib::FileTest::IS_REGULAR));
  manager.release(other);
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

  // Clicks the item of the open context menu that reads `label`.
  static bool choose(repository::RepositoryPane& pane, const std::string& label) {
    GtkWidget* item = nullptr;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      if (item) return;
      if (std::string(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton" && gtk_widget_get_visible(widget)) {
        gchar* text = nullptr;
        g_object_get(widget, "text", &text, nullptr);
        if (text && label == text) item = widget;
        g_free(text);
      }
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        walk(child);
    };
    walk(GTK_WIDGET(pane.get_context_menu().gobj()));
    if (!item) return false;
    // A click on a menu item: the menu runs the item's action and closes.
    g_signal_emit_by_name(item, "clicked");
    return true;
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
}  // namespace orvandel::interface::workspace::workspace_gui_test
