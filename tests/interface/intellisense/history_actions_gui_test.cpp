#include "interface/actions/history_actions.hpp"

#include <glibmm/variant.h>
#include <gtest/gtest.h>

#include "interface/objects/tools/history_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::actions {
namespace {

class HistoryActionsGui : public tests::GuiTest {
protected:
  void TearDown() override {
    workbench.reset();
    workspace.reset();
    GuiTest::TearDown();
  }
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
};

TEST_F(HistoryActionsGui, TheLevelReachesTheHistoryPageAndBecomesTheState) {
  std::shared_ptr<vossa::contracts::database::IConnection> connection =
      vossa::supports::database::mysql::MySQLConnection::create();
  workspace = std::make_unique<tests::TestWorkspace>(connection);
  workbench = std::make_unique<tests::TestWorkbench>(*workspace);
  auto* history = dynamic_cast<objects::HistoryView*>(
      workspace->build_page(contracts::ide::PageType::of<objects::HistoryView>("HistoryView"), "History",
                            "orvandel-feature-history", "", "", "", "", false, false));
  auto* search = dynamic_cast<objects::SearchView*>(
      workspace->build_page(contracts::ide::PageType::of<objects::SearchView>("SearchView"), "Search",
                            "orvandel-feature-search", "", "", "", "", false, false));
  ASSERT_NE(history, nullptr);
  auto action = Gio::SimpleAction::create("level-filter", Glib::VariantType("i"), Glib::Variant<int>::create(0));
  auto state = [&] {
    int value = -1;
    action->get_state(value);
    return value;
  };

  EXPECT_TRUE(HistoryActions::level_filter(workspace.get(), history, 2, *action));
  EXPECT_EQ(history->get_level(), 2);
  EXPECT_EQ(state(), 2);
  // Another page, or no workspace: nothing changes.
  EXPECT_FALSE(HistoryActions::level_filter(workspace.get(), search, 1, *action));
  EXPECT_FALSE(HistoryActions::level_filter(nullptr, history, 1, *action));
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(history->get_level(), 2);
}

}  // namespace
}  // namespace orvandel::interface::actions
