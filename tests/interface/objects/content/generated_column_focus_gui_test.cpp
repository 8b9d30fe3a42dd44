// A click on a generated column's cell, as a user makes it: the cell stays shut and the grid says
// why; a plain column's cell opens.
#include "tests/interface/objects/content/content_test_support.hpp"
#include "tests/support/gui/pointer.hpp"

namespace orvandel::interface::objects::generated_column_focus_gui_test {
namespace {

// The using-declaration makes save_png public here, so the test can call it as Shot::save_png
// without a Shot object.
struct Shot : tests::GuiTest {
  using tests::GuiTest::save_png;
};

using GeneratedColumnTest = tests::ContentPageTest;

TEST_F(GeneratedColumnTest, AClickOnAGeneratedCellSaysTheServerComputesIt) {
  // The INSERT names only id and a, since the server works out twice itself: a = 10 gives 20, the
  // value the last check expects.
  sql("CREATE TABLE gen (id INT PRIMARY KEY, a INT, twice INT AS (a * 2) VIRTUAL); "
      "INSERT INTO gen (id, a) VALUES (1, 10)");
  auto& page = open("gen");
  auto& grid = *page.get_datagrid();
  auto row = page.get_model()->get_row(0);

  auto* twice = cell_of(grid, row, 2);
  ASSERT_NE(twice, nullptr);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(twice->gobj())));
  // Waiting for the notice first gives the next check its meaning: read straight after the click,
  // get_editing() could be false merely because the click was not yet handled.
  ASSERT_TRUE(tests::iterate_until([&] { return !grid.get_read_only_notice().empty(); }));
  EXPECT_FALSE(twice->get_editing());
  EXPECT_EQ(grid.get_read_only_notice(), "Column twice is generated: the server computes its values");
  Shot::save_png(m_workspace->window(), "generated-column-read-only");

  // Column 1 is a, in the same row, so a refusal tied to the row or the whole grid would fail
  // here.
  auto* plain = cell_of(grid, row, 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(plain->gobj())));
  EXPECT_TRUE(tests::iterate_until([&] { return plain->get_editing(); }));
  EXPECT_EQ(grid.get_read_only_notice(), "") << "the notice of the generated column is gone";
  EXPECT_EQ(row->get_value_at(2)->to_string(), "20");
}

}  // namespace
}  // namespace orvandel::interface::objects::generated_column_focus_gui_test
