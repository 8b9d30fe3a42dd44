#include "interface/actions/search_actions.hpp"

#include <gtest/gtest.h>

#include "interface/intellisense/data_host.hpp"
#include "interface/objects/query_view.hpp"
#include "interface/objects/search_view.hpp"
#include "interface/editor/code_view.hpp"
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
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    auto host = intellisense::DataHost::create("shop");
    auto add = [&](MemberType type, const std::string& schema, const std::string& entity, const std::string& name) {
      host->append(MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, "shop", schema, entity, name, "", "",
                                                  ""));
    };
    add(MemberType::TABLE, "shop", "", "orders");
    add(MemberType::COLUMN, "shop", "orders", "ord`er_no");
    add(MemberType::SCHEMA, "", "", "shopping");
    view = dynamic_cast<objects::SearchView*>(workspace->build_page(
        contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search object", "orvandel-feature-search",
        "shop", "shop", "", "", false, false));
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

}  // namespace
}  // namespace orvandel::interface::actions
