#include "interface/actions/search_actions.hpp"

#include <gtest/gtest.h>

#include <libpanel.h>

#include <gtkmm/label.h>

#include "interface/editor/code_view.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/objects/explorer_view.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/db_object.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::actions {
namespace {

using intellisense::DataTarget;
using intellisense::MemberDetail;
using intellisense::MemberType;

class SearchActionsGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    tests::register_user_settings();
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    auto host = intellisense::DataHost::create("shop");
    auto add = [&](MemberType type, const std::string& schema, const std::string& entity, const std::string& name) {
      host->append(
          MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, "shop", schema, entity, name, "", "", ""));
    };
    add(MemberType::TABLE, "shop", "", "orders");
    add(MemberType::COLUMN, "shop", "orders", "ord`er_no");
    add(MemberType::SCHEMA, "", "", "shopping");
    view = dynamic_cast<objects::SearchView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object",
                              "orvandel-feature-search", "shop", "shop", "", "", false, false));
    ASSERT_NE(view, nullptr);
    view->set_data_host(host);
  }
  void TearDown() override {
    workbench.reset();
    workspace.reset();
    GuiTest::TearDown();
  }

  // Searches and selects the result of that name; the text of the query page "query" opens.
  std::string query_for(const std::string& keyword, const std::string& name) {
    view->set_keyword(keyword);
    view->search();
    for (guint i = 0; i < view->selection->get_n_items(); ++i) {
      auto item = std::dynamic_pointer_cast<MemberDetail>(view->selection->get_object(i));
      if (item && item->get_name() == name) view->selection->set_selected(i);
    }
    auto* page = SearchActions::query(*workspace, *view, 1000);
    if (!page) return "<no page>";
    title = panel_widget_get_title(page->panel_gobj());
    return page->get_view_editor().get_text();
  }

  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
  objects::SearchView* view = nullptr;
  std::string title;
};

TEST_F(SearchActionsGui, QueryOpensASelectOfTheResult) {
  EXPECT_EQ(query_for("orders", "orders"), "SELECT * FROM `shop`.`orders` LIMIT 1000 OFFSET 0;");
  EXPECT_EQ(title, "orders - Query");
  EXPECT_EQ(query_for("ord", "ord`er_no"), "SELECT `ord``er_no` FROM `shop`.`orders` LIMIT 1000 OFFSET 0;");
  EXPECT_EQ(query_for("shopp", "shopping"), "SELECT * FROM `shopping`.`<NAME>` LIMIT 1000 OFFSET 0;");
  // Nothing selected: no page.
  view->selection->set_selected(GTK_INVALID_LIST_POSITION);
  EXPECT_EQ(SearchActions::query(*workspace, *view, 1000), nullptr);
}

// Stands in for the data browser, which would read the table on its own.
class BrowserStandIn : public objects::Worksheet {
public:
  BrowserStandIn() : Glib::ObjectBase("OrvandelTestBrowserStandIn") {}
};

class SearchActionsServerGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    ServerGuiTest::SetUp();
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
    ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
    view = dynamic_cast<objects::SearchView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object",
                              "orvandel-feature-search", database(), database(), "", "", false, false));
    ASSERT_NE(view, nullptr);
    auto host = intellisense::DataHost::create(database());
    auto add = [&](MemberType type, const std::string& entity, const std::string& name) {
      host->append(MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, database(), database(), entity, name,
                                                  "", "", ""));
    };
    add(MemberType::TABLE, "", "orders");
    add(MemberType::VIEW, "", "recent");
    add(MemberType::COLUMN, "orders", "id");
    add(MemberType::FUNCTION, "", "missing_fn");
    add(MemberType::DATABASE, "", database());
    view->set_data_host(host);
  }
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
    view->selection->set_selected(GTK_INVALID_LIST_POSITION);
    for (guint i = 0; i < view->selection->get_n_items(); ++i) {
      auto item = std::dynamic_pointer_cast<MemberDetail>(view->selection->get_object(i));
      if (item && item->get_name() == name) view->selection->set_selected(i);
    }
    ASSERT_NE(view->get_selected(), nullptr) << name;
  }
  static std::string title_of(contracts::ide::IWorksheet* page) {
    auto* sheet = dynamic_cast<objects::Worksheet*>(page);
    return sheet ? panel_widget_get_title(sheet->panel_gobj()) : "<no page>";
  }

  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
  objects::ExplorerView* explorer = nullptr;
  objects::SearchView* view = nullptr;
};

TEST_F(SearchActionsServerGui, OpenBrowsesTablesAndColumnsTablesAndExploresADatabase) {
  struct Case {
    const char* result;
    const char* title;
    const char* object;
    const char* icon;
  };
  // The column opens its table a second time, so its page is numbered.
  for (const Case& c : {Case{"orders", "orders", "orders", "orvandel-object-table"},
                        Case{"recent", "recent", "recent", "orvandel-object-view"},
                        Case{"id", "2 - orders", "orders", "orvandel-object-table"}}) {
    SCOPED_TRACE(c.result);
    select(c.result);
    auto* page = SearchActions::open(*workspace, *view);
    ASSERT_TRUE(dynamic_cast<BrowserStandIn*>(page));
    EXPECT_EQ(title_of(page), c.title);
    EXPECT_EQ(page->get_object(), c.object);
    const char* icon = panel_widget_get_icon_name(dynamic_cast<objects::Worksheet*>(page)->panel_gobj());
    EXPECT_STREQ(icon, c.icon);
  }
  // A function has no data to browse.
  const auto pages = workspace->get_worksheets().size();
  select("missing_fn");
  EXPECT_EQ(SearchActions::open(*workspace, *view), nullptr);
  EXPECT_EQ(workspace->get_worksheets().size(), pages);

  // A MySQL database opens its tables in the object list.
  explorer->explore(model::meta::DbObject::VIEW, database(), database(), "orvandel-object-view", "");
  ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
  select(database());
  EXPECT_EQ(SearchActions::open(*workspace, *view), nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return !explorer->get_loading(); }));
  EXPECT_EQ(explorer->get_kind(), model::meta::DbObject::TABLE);
  EXPECT_EQ(explorer->get_schema(), database());
}

TEST_F(SearchActionsServerGui, SourceFillsAQueryPageOrLeavesItEmptyForAColumn) {
  select("orders");
  auto* table = SearchActions::source(*workspace, *view);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(title_of(table), "orders - Source");
  ASSERT_TRUE(tests::iterate_until([&] { return !table->get_view_editor().get_text().empty(); }));
  EXPECT_NE(table->get_view_editor().get_text().find("`orders` ("), std::string::npos);

  // A column has no DDL of its own: the page stays empty, with no error.
  select("id");
  auto* column = SearchActions::source(*workspace, *view);
  ASSERT_NE(column, nullptr);
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_EQ(column->get_view_editor().get_text(), "");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::actions
