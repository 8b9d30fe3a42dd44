// A YEAR cell shows what the server and the `mariadb` client show, so that the text a user types
// back over it, with the display's keyboard, stores the year it showed: the year 0 as 0000, never 0
// (which the server reads as 2000). With a key and without one.
#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/collation_rows.hpp"

namespace orvandel::interface::objects::year_cells_focus_gui_test {
namespace {

using YearCellsFocus = tests::ContentViewTest;

TEST_F(YearCellsFocus, AYearShownIsTheYearTypedBack) {
  sql("CREATE TABLE keyed (id INT PRIMARY KEY, y YEAR); INSERT INTO keyed VALUES (1, 0), (2, 2000), (3, 1999);"
      "CREATE TABLE keyless (y YEAR, n INT); INSERT INTO keyless VALUES (0, 1), (2000, 2), (1999, 3)");
  for (const char* table : {"keyed", "keyless"}) {
    SCOPED_TRACE(table);
    const std::string stored = sql(std::string("SELECT y FROM ") + table + " ORDER BY y");
    auto& page = open(table);
    auto& grid = *page.get_datagrid();
    grid.set_submit_mode("cache");
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
    auto origin = grid.get_model_origin();
    const auto y = static_cast<std::size_t>(column_of(*origin, "y"));
    for (guint r = 0; r < origin->get_n_rows(); ++r) {
      auto row = origin->get_row(r);
      auto* cell = cell_of(grid, row, y);
      ASSERT_NE(cell, nullptr);
      const std::string shown = cell->get_text();
      EXPECT_NE(stored.find(shown + "\n"), std::string::npos) << shown;
      ASSERT_TRUE(type_over(cell, shown));
      // Typed over, the cell still shows the year it stands for.
      EXPECT_TRUE(tests::iterate_until([&] { return cell->get_text().raw() == shown; })) << cell->get_text();
      EXPECT_EQ(grid.get_read_only_notice(), "");
    }
    EXPECT_EQ(save(page), "");
    EXPECT_EQ(sql(std::string("SELECT y FROM ") + table + " ORDER BY y"), stored);
    EXPECT_EQ(stored, "0000\n1999\n2000\n");
    // Saved (and, with a key, read back), each row still shows what the server holds.
    std::string shown;
    for (guint r = 0; r < origin->get_n_rows(); ++r) shown += text_of(origin->get_row(r), static_cast<int>(y)) + "\n";
    EXPECT_EQ(tests::collation_rows::lines(shown), tests::collation_rows::lines(stored));
  }
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::year_cells_focus_gui_test
