// While a data page reads, its Refresh (the grid's button, the page's F5) and the page-number button
// ask for no other read, and they are back once the read ends: with rows, overtaken by a newer read,
// or failed. A second session holds the table locked so that the read waits while the test looks.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtkmm/menubutton.h>

#include "interface/actions/core/actions_base.hpp"
#include "interface/app/features.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_reading_focus_gui_test {
namespace {

using vossa::supports::database::mysql::MySQLConnection;

class ContentReading : public tests::ContentViewTest {
protected:
  void SetUp() override {
    ContentViewTest::SetUp();
    if (HasFatalFailure()) return;
    // The page with its command groups, as the application makes it.
    app::Features::register_page_types(workspace::PageRegistry::get_default());
    m_judge = MySQLConnection::create();
    m_judge->open(tests::test_profile(account(), database(), "judge"), nullptr);
  }
  void TearDown() override {
    if (m_judge) m_judge->close();
    ContentViewTest::TearDown();
  }

  std::shared_ptr<MySQLConnection> m_judge;
};

TEST_F(ContentReading, RefreshWaitsForTheReadAndComesBackWhenItEnds) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, label VARCHAR(20)); INSERT INTO t VALUES (1, 'one'), (2, 'two')");
  auto& page = open("t");
  auto& grid = *page.get_datagrid();
  GtkWidget* refresh = tests::find_button(GTK_WIDGET(grid.gobj()), "Refresh");
  ASSERT_NE(refresh, nullptr);
  GtkWidget* page_number = GTK_WIDGET(grid.get_page_number().gobj());
  auto group = actions::core::ActionsBase::attached(page, "content");
  ASSERT_NE(group, nullptr);
  auto action = group->get_group()->lookup_action("refresh");
  // What the toolbar and the key offer, and whether the page says it reads.
  auto shows = [&](bool offered) {
    return tests::iterate_until(
        [&] {
          return gtk_widget_is_sensitive(refresh) == offered && gtk_widget_is_sensitive(page_number) == offered &&
                 action->get_enabled() == offered && page.get_reading() != offered;
        },
        std::chrono::seconds(20));
  };
  ASSERT_TRUE(shows(true));

  // Read with rows, started by the button.
  m_judge->execute_no_query("LOCK TABLES t WRITE");
  m_judge->execute_no_query("UPDATE t SET label = 'uno' WHERE id = 1");
  ASSERT_TRUE(tests::pointer_click(refresh));
  EXPECT_TRUE(shows(false));
  m_judge->execute_no_query("UNLOCK TABLES");
  EXPECT_TRUE(shows(true));
  EXPECT_EQ(text_of(grid.get_model_origin()->get_row(0), 1), "uno");

  // A read overtaken by the filter's: the older one's answer ends nothing, the newer one's does.
  m_judge->execute_no_query("LOCK TABLES t WRITE");
  ASSERT_TRUE(tests::pointer_click(refresh));
  ASSERT_TRUE(shows(false));
  // Holds the page's worker between the two reads until the test has looked.
  auto between = std::make_shared<std::atomic<bool>>(false), go = std::make_shared<std::atomic<bool>>(false);
  m_connection->run_async<bool>(
      [between, go] {
        *between = true;
        for (int i = 0; i < 3000 && !*go; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
      },
      [](const auto&) {});
  page.apply_sql_changed_async({});
  m_judge->execute_no_query("UNLOCK TABLES");
  ASSERT_TRUE(tests::iterate_until([&] { return between->load(); }, std::chrono::seconds(20)));
  tests::settle();
  EXPECT_TRUE(page.get_reading());
  EXPECT_FALSE(gtk_widget_is_sensitive(refresh));
  EXPECT_FALSE(action->get_enabled());
  *go = true;
  EXPECT_TRUE(shows(true));

  // A failed read, started by F5 on the page: the table goes while the read waits for it.
  m_judge->execute_no_query("LOCK TABLES t WRITE");
  // The user clicks into the grid first: the pressed Refresh, insensitive meanwhile, lost the focus.
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.get_grid().gobj())));
  auto* cell = cell_of(grid, grid.get_model_origin()->get_row(1), 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] {
    GtkWidget* focus = gtk_root_get_focus(gtk_widget_get_root(GTK_WIDGET(page.gobj())));
    return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(grid.gobj()));
  }));
  ASSERT_TRUE(tests::press_keys("F5"));
  EXPECT_TRUE(shows(false));
  m_judge->execute_no_query("DROP TABLE t");
  m_judge->execute_no_query("UNLOCK TABLES");
  const auto box = take_box();
  EXPECT_NE(box.heading.find("doesn't exist"), std::string::npos) << box.heading;
  EXPECT_TRUE(shows(true));
}

}  // namespace
}  // namespace orvandel::interface::objects::content_reading_focus_gui_test
