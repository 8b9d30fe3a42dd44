/*
 * Runs the search page's query, open, source and edit actions on a selected result and checks the
 * page each one opens, or that none opens. The results come from a DataHost filled by hand, so a
 * test decides what can be found without collecting a dictionary first. Each check follows the
 * same path: set a keyword, search, select a row by name, then start the action, which works on
 * that selection. One fixture checks only generated SELECT text on a connection it does not open,
 * while the other creates a real table and view for the pages that read from the server.
 */
#include "interface/actions/search_actions.hpp"

#include <gtest/gtest.h>

#include <libpanel.h>

#include <functional>

#include <gtkmm/label.h>

#include "interface/app/features.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/objects/editors/database_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/editors/standard_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_object.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::actions::search_actions_gui_test {
namespace {

using intellisense::DataTarget;
using intellisense::MemberDetail;
using intellisense::MemberType;

// Needs no server: the search reads the DataHost, and the query action is judged by the text in
// the page it opens.
class SearchActionsGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    tests::register_user_settings();
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    // The workbench is built on a reference to the workspace, so the workspace has to exist first.
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    auto host = intellisense::DataHost::create("shop");
    // entity is the table a column belongs to; it stays empty for a member that is not part of a
    // table.
    auto add = [&](MemberType type, const std::string& schema, const std::string& entity, const std::string& name) {
      host->append(
          MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, "shop", schema, entity, name, "", "", ""));
    };
    add(MemberType::TABLE, "shop", "", "orders");
    // The backquote inside the name is there to check quoting in the generated statement.
    add(MemberType::COLUMN, "shop", "orders", "ord`er_no");
    add(MemberType::SCHEMA, "", "", "shopping");
    view = dynamic_cast<objects::SearchView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object",
                              "orvandel-feature-search", "shop", "shop", "", "", false, false));
    // The cast gives null when no page was built or when it is of another type, and the next line
    // uses the pointer.
    ASSERT_NE(view, nullptr);
    view->set_data_host(host);
  }
  // Takes things down in the reverse order of SetUp, so the workbench is gone before the workspace
  // it refers to.
  void TearDown() override {
    workbench.reset();
    workspace.reset();
    GuiTest::TearDown();
  }

  // Searches and selects the result of that name; the text of the query page "query" opens.
  std::string query_for(const std::string& keyword, const std::string& name) {
    view->set_keyword(keyword);
    view->search();
    // Several kinds of result can share a prefix, so the row is picked by its exact name: "ord"
    // matches both orders and its column.
    for (guint i = 0; i < view->selection->get_n_items(); ++i) {
      auto item = std::dynamic_pointer_cast<MemberDetail>(view->selection->get_object(i));
      if (item && item->get_name() == name) view->selection->set_selected(i);
    }
    auto* page = view->query_selected(1000);
    // The marker makes a missing page show up as a readable mismatch in the caller's comparison
    // instead of a null access.
    if (!page) return "<no page>";
    title = panel_widget_get_title(page->panel_gobj());
    return page->get_view_editor().get_text();
  }

  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
  // Points to a page built by the workspace; the test does not delete it and must not use it after
  // the workspace is reset.
  objects::SearchView* view = nullptr;
  // Title of the page query_for opened last. It changes only when a page opens, so check it right
  // after the call it belongs to.
  std::string title;
};

TEST_F(SearchActionsGui, QueryOpensASelectOfTheResult) {
  // The limit in the text is the 1000 that query_for passes to query_selected.
  EXPECT_EQ(query_for("orders", "orders"), "SELECT * FROM `shop`.`orders` LIMIT 1000 OFFSET 0;");
  EXPECT_EQ(title, "orders - Query");
  // A column is selected from the table it belongs to, and the backquote in its name is doubled:
  // ord`er_no becomes `ord``er_no`.
  EXPECT_EQ(query_for("ord", "ord`er_no"), "SELECT `ord``er_no` FROM `shop`.`orders` LIMIT 1000 OFFSET 0;");
  // A schema result names no table, so the statement carries the placeholder <NAME> in the table's
  // position.
  EXPECT_EQ(query_for("shopp", "shopping"), "SELECT * FROM `shopping`.`<NAME>` LIMIT 1000 OFFSET 0;");
  // Nothing selected: no page.
  view->selection->set_selected(GTK_INVALID_LIST_POSITION);
  EXPECT_EQ(view->query_selected(1000), nullptr);
}

// Stands in for the data browser, which would read the table on its own.
class BrowserStandIn : public objects::Worksheet {
public:
  // Glib::ObjectBase is a virtual base, so this class must initialize it itself; the name passed
  // gives the class a GObject type of its own.
  BrowserStandIn() : Glib::ObjectBase("OrvandelTestBrowserStandIn") {}
};

// Works on the fixture's test database, since the object list, the editors and the source page
// read real objects from the server.
class SearchActionsServerGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    ServerGuiTest::SetUp();
    // A fatal assertion in the base SetUp ends only that function, so it has to be checked here
    // before the connection is used.
    if (HasFatalFailure()) return;
    tests::register_user_settings();
    sql("CREATE TABLE orders (id INT); CREATE VIEW recent AS SELECT id FROM orders");
    workspace = std::make_unique<tests::TestWorkspace>(m_connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    workspace::PageRegistry::get_default().add(contracts::ide::PageType::of<BrowserStandIn>("ContentView"));
    // The first page is the workspace's object list.
    explorer = dynamic_cast<objects::ExplorerView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::ExplorerView>("ExplorerView"), "Tables",
                              "orvandel-object-table", database(), database(), "", "", false, false));
    ASSERT_NE(explorer, nullptr);
    // The object list loads on its own after it is built; waiting here keeps that first load from
    // mixing with a later explore.
    ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
    view = dynamic_cast<objects::SearchView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object",
                              "orvandel-feature-search", database(), database(), "", "", false, false));
    ASSERT_NE(view, nullptr);
    // Kept as a member so that a test can hand the same entries to another search page.
    host = intellisense::DataHost::create(database());
    auto add = [&](MemberType type, const std::string& entity, const std::string& name) {
      host->append(MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, database(), database(), entity, name,
                                                  "", "", ""));
    };
    add(MemberType::TABLE, "", "orders");
    add(MemberType::VIEW, "", "recent");
    add(MemberType::COLUMN, "orders", "id");
    // Only the DataHost knows this function; SetUp creates none on the server. It serves as a
    // result that has no data to browse.
    add(MemberType::FUNCTION, "", "missing_fn");
    add(MemberType::DATABASE, "", database());
    view->set_data_host(host);
  }
  // GoogleTest calls this even when SetUp stopped early, so the pointers may still be empty;
  // resetting an empty unique_ptr does nothing.
  void TearDown() override {
    workspace::PageRegistry::get_default().remove("ContentView");
    close_message_boxes();
    workbench.reset();
    workspace.reset();
    ServerGuiTest::TearDown();
  }
  void select(const std::string& name) {
    view->set_keyword(name);
    view->search();
    // Clears the row selected by the search or by an earlier call, so the check at the end passes
    // only if the loop found the name.
    view->selection->set_selected(GTK_INVALID_LIST_POSITION);
    for (guint i = 0; i < view->selection->get_n_items(); ++i) {
      auto item = std::dynamic_pointer_cast<MemberDetail>(view->selection->get_object(i));
      if (item && item->get_name() == name) view->selection->set_selected(i);
    }
    // A fatal assertion needs a void function and leaves only this helper: after a failure the
    // calling test still goes on.
    ASSERT_NE(view->get_selected(), nullptr) << name;
  }
  // IWorksheet offers no panel widget here, so the page is cast to Worksheet first. A null page
  // also ends in the marker, because dynamic_cast of null is null.
  static std::string title_of(contracts::ide::IWorksheet* page) {
    auto* sheet = dynamic_cast<objects::Worksheet*>(page);
    return sheet ? panel_widget_get_title(sheet->panel_gobj()) : "<no page>";
  }

  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
  std::shared_ptr<intellisense::DataHost> host;
  objects::ExplorerView* explorer = nullptr;
  objects::SearchView* view = nullptr;
};

// The screenshot helper of the GUI fixture, for a test built on the server fixture.
struct Shot : tests::GuiTest {
  using tests::GuiTest::save_png;
};

// Clicks the item of the search page's result menu that reads `label`, as a user does once the
// menu is open; false without such an item.
bool choose(objects::SearchView& page, const std::string& label) {
  GtkWidget* menu = nullptr;
  // Depth first, and the first popover menu met is kept, so further menus below the page do not
  // replace it.
  std::function<void(GtkWidget*)> find_menu = [&](GtkWidget* widget) {
    if (!menu && GTK_IS_POPOVER_MENU(widget)) menu = widget;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      find_menu(child);
  };
  find_menu(GTK_WIDGET(page.gobj()));
  if (!menu) return false;
  gtk_popover_popup(GTK_POPOVER(menu));
  GtkWidget* item = nullptr;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (item) return;
    // GtkModelButton is private to GTK and has no public type macro, so it is recognised by its
    // type name. An insensitive item is passed over, which makes a disabled action count as
    // missing.
    if (std::string(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton" && gtk_widget_get_sensitive(widget)) {
      gchar* text = nullptr;
      // g_object_get returns a copy of the string that the caller must free; it may be null for an
      // item without text.
      g_object_get(widget, "text", &text, nullptr);
      if (text && label == text) item = widget;
      g_free(text);
    }
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(menu);
  if (!item) return false;
  // Emits the button's signal directly, so the item's position on the screen plays no part, unlike
  // with a pointer click.
  g_signal_emit_by_name(item, "clicked");
  return true;
}

// "Edit" in the result menu opens the found object's editor; one search page opens them all.
TEST_F(SearchActionsServerGui, EditOpensTheEditorOfTheFoundObject) {
  // The service container is set up before the user setting is registered in it, and both come
  // before the pages of this test are built.
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
  app::Features::register_page_types(workspace::PageRegistry::get_default());
  workspace->window().present();
  // The result menu takes its place from the window.
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
  // Replaces the page from SetUp as the target of select and choose; that older page stays open in
  // the workspace.
  view = dynamic_cast<objects::SearchView*>(
      workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object",
                            "orvandel-feature-search", database(), database(), "", "", false, false));
  ASSERT_NE(view, nullptr);
  view->set_data_host(host);

  // Returns the editor that "Edit" opened, or null when no page was added. The closing wait
  // matters because the callers read the loaded object at once.
  auto edit = [&](const std::string& name) -> contracts::ide::IWorksheet* {
    // Back to the search page's tab, where its menu is.
    workspace->show_worksheet(*view);
    EXPECT_TRUE(tests::iterate_until([&] { return view->get_mapped(); }));
    select(name);
    // The count tells whether a page was added. The current worksheet alone would not, as it could
    // still be the search page.
    const auto before = workspace->get_worksheets().size();
    EXPECT_TRUE(choose(*view, "Edit")) << name;
    if (workspace->get_worksheets().size() == before) return nullptr;
    // The editor has read the object from the server.
    auto* editor = dynamic_cast<objects::ObjectEditor*>(workspace->get_worksheet());
    // The cast is tested first, so a page that is no object editor fails the check without being
    // dereferenced.
    EXPECT_TRUE(editor && tests::iterate_until([&] { return editor->get_ready(); })) << name;
    return editor;
  };
  auto loaded = [](contracts::ide::IWorksheet* page) {
    auto* editor = dynamic_cast<objects::ObjectEditor*>(page);
    return editor && editor->get_origin() ? editor->get_origin()->get_name() : std::string("<none>");
  };
  struct Case {
    const char* result;
    const char* title;
    const char* object;
    const char* icon;
    bool table_editor;
  };
  // A column is edited on its table, which then opens a second time and is numbered.
  for (const Case& c : {Case{"orders", "orders", "orders", "orvandel-object-table", true},
                        Case{"id", "2 - orders", "orders", "orvandel-object-table", true},
                        Case{"recent", "recent", "recent", "orvandel-object-view", false}}) {
    SCOPED_TRACE(c.result);
    auto* page = edit(c.result);
    ASSERT_NE(page, nullptr);
    // Compares both ways: a table editor must open for orders and id, and must not open for the
    // view.
    EXPECT_EQ(dynamic_cast<objects::TableView*>(page) != nullptr, c.table_editor);
    if (!c.table_editor) {
      EXPECT_TRUE(dynamic_cast<objects::StandardView*>(page));
    }
    EXPECT_EQ(title_of(page), c.title);
    EXPECT_EQ(page->get_database(), database());
    EXPECT_EQ(page->get_object(), c.object);
    EXPECT_EQ(loaded(page), c.object);
    EXPECT_STREQ(panel_widget_get_icon_name(dynamic_cast<objects::Worksheet*>(page)->panel_gobj()), c.icon);
  }
  // A database names itself as database, schema and object.
  auto* page = edit(database());
  // Also stops the test when edit returned null, because the lines below dereference the page.
  ASSERT_TRUE(dynamic_cast<objects::DatabaseView*>(page));
  EXPECT_EQ(page->get_schema(), database());
  EXPECT_EQ(page->get_object(), database());
  EXPECT_EQ(loaded(page), database());
  // The picture is taken only once the page is on show.
  ASSERT_TRUE(tests::iterate_until([&] { return dynamic_cast<Gtk::Widget*>(page)->get_mapped(); }));
  Shot::save_png(workspace->window(), "search-edit");
  EXPECT_EQ(close_message_boxes(), 0);
}

TEST_F(SearchActionsServerGui, OpenBrowsesTablesAndColumnsTablesAndExploresADatabase) {
  struct Case {
    const char* result;
    const char* title;
    const char* object;
    const char* icon;
  };
  // The column opens its table a second time, so its page is numbered.
  for (const Case& c : {Case{"orders", "orders - Data", "orders", "orvandel-object-table"},
                        Case{"recent", "recent - Data", "recent", "orvandel-object-view"},
                        Case{"id", "2 - orders - Data", "orders", "orvandel-object-table"}}) {
    SCOPED_TRACE(c.result);
    select(c.result);
    auto* page = view->open_selected();
    // The cast proves that the page came from the "ContentView" registration, and it stops the
    // test before a null page is used.
    ASSERT_TRUE(dynamic_cast<BrowserStandIn*>(page));
    EXPECT_EQ(title_of(page), c.title);
    EXPECT_EQ(page->get_object(), c.object);
    const char* icon = panel_widget_get_icon_name(dynamic_cast<objects::Worksheet*>(page)->panel_gobj());
    EXPECT_STREQ(icon, c.icon);
  }
  // A function has no data to browse.
  const auto pages = workspace->get_worksheets().size();
  select("missing_fn");
  EXPECT_EQ(view->open_selected(), nullptr);
  EXPECT_EQ(workspace->get_worksheets().size(), pages);

  // A MySQL database opens its tables in the object list.
  explorer->explore(orvandel::model::meta::DbObject::VIEW, database(), database(), "orvandel-object-view", "");
  // The list now shows views, so finding TABLE further down can only come from opening the
  // database result.
  ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
  select(database());
  // Null is the right answer here as well: the object list that is already open gets reused and no
  // page is returned.
  EXPECT_EQ(view->open_selected(), nullptr);
  // The list loads in the background, so its kind and schema are read after loading has ended.
  ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
  EXPECT_EQ(explorer->get_kind(), orvandel::model::meta::DbObject::TABLE);
  EXPECT_EQ(explorer->get_schema(), database());
}

TEST_F(SearchActionsServerGui, SourceFillsAQueryPageOrLeavesItEmptyForAColumn) {
  select("orders");
  auto* table = view->source_selected();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(title_of(table), "orders - Source");
  // The page opens empty and its text arrives later from the server.
  ASSERT_TRUE(tests::iterate_until([&] { return !table->get_view_editor().get_text().empty(); }));
  // Only a fragment of the statement is compared, so the rest of the server's wording does not
  // matter.
  EXPECT_NE(table->get_view_editor().get_text().find("`orders` ("), std::string::npos);

  // A column has no DDL of its own: the page stays empty, with no error.
  select("id");
  auto* column = view->source_selected();
  ASSERT_NE(column, nullptr);
  tests::settle();
  // Time for a statement or an error to come, which none must.
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_EQ(column->get_view_editor().get_text(), "");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::actions::search_actions_gui_test
