// Numbers, years and bits typed into a table's cells with the display's keyboard are stored as the
// `mariadb` client stores the same text (a number's as a string, a bit's as written) in a strict
// session, or refused where the client is refused, nothing written; the largest FLOATs included.
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::typed_numbers_focus_gui_test {
namespace {

using TypedNumbersFocus = tests::ContentViewTest;

TEST_F(TypedNumbersFocus, TypedTextIsStoredAsTheClientStoresItOrRefusedWhereItIs) {
  const std::string columns =
      "(id INT PRIMARY KEY, i INT, m MEDIUMINT, y YEAR, d DECIMAL(10,2), b BIT(8), f FLOAT, f12 FLOAT(12,0))";
  sql("CREATE TABLE typed " + columns + "; CREATE TABLE judged " + columns +
      "; INSERT INTO typed (id) VALUES (1); INSERT INTO judged (id) VALUES (1)");
  auto& page = open("typed");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto row = page.get_model()->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  const struct {
    const char* column;
    const char* typed;
  } cases[] = {
      {"y", "0"},
      {"y", "00"},
      {"y", "0000"},
      {"y", "69"},
      {"y", "2155.5"},
      {"y", "1e3"},
      {"i", " 5"},
      {"i", "5 "},
      {"i", "1e3"},
      {"i", "1.5"},
      {"i", "5x"},
      {"m", "8388607"},
      {"m", "8388608"},
      {"d", " 1.5"},
      {"d", "1.555"},
      {"d", "1e8"},
      {"b", "b''"},
      {"b", "x''"},
      {"b", "0x5"},
      {"b", "256"},
      {"f", "3.4028234e38"},
      {"f", "-3.4028234e38"},
      {"f", "3.4028235e38"},
      {"f12", "999999995904"},
      {"f12", "1e12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " [" + c.typed + "]");
    const std::string column = c.column;
    const std::string shown = column == "b" ? "b + 0" : column[0] == 'f' ? column + " + 0e0" : column;
    // The client's answer to the same text: a number's given as a string, a bit's as written.
    std::string literal = c.typed;
    if (column != "b") literal = "'" + literal + "'";
    auto judge = tests::run_client(account(), database(),
                                   "SET SESSION sql_mode = 'STRICT_ALL_TABLES'; UPDATE judged SET " + column + " = " +
                                       literal + "; SELECT " + shown + " FROM judged");
    const std::string before = one("SELECT " + shown + " FROM typed");

    const int at = column_of(*page.get_model(), column);
    ASSERT_TRUE(type_over(cell_of(grid, row, static_cast<std::size_t>(at)), c.typed));
    if (!judge.ok) {
      EXPECT_NE(grid.get_read_only_notice(), "") << judge.error;
      EXPECT_FALSE(grid.get_data_dirty());
      EXPECT_EQ(one("SELECT " + shown + " FROM typed"), before);
      continue;
    }
    EXPECT_EQ(grid.get_read_only_notice(), "");
    EXPECT_EQ(save(page), "");
    EXPECT_EQ(one("SELECT " + shown + " FROM typed"), judge.output.substr(0, judge.output.find('\n')));
  }
  tests::Shot::save_png(m_workspace->window(), "grid-typed-numbers");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::typed_numbers_focus_gui_test
