// Numbers typed into a table's cells as a user types them: what is no number of the column is
// refused with the column named and never written, whatever the session's SQL mode; a FLOAT is
// stored, shown and read back as typed.
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::number_cells_focus_gui_test {
namespace {

class NumberCellsFocus : public tests::ContentViewTest {
protected:
  static constexpr const char* STORED = "SELECT CONCAT_WS('|', f + 0e0, f41 + 0e0, d, y, u) FROM v";

  // Opens the cell with the pointer, puts `text` over its value with the keys and presses Return.
  static bool type_into(datagrid::GridCell* cell, const std::string& text) {
    return cell && tests::pointer_click(GTK_WIDGET(cell->gobj())) &&
           tests::iterate_until([&] { return cell->get_editing(); }) && tests::press_keys("ctrl+a") &&
           tests::type_text(text) && tests::press_keys("Return") &&
           tests::iterate_until([&] { return !cell->get_editing(); });
  }
};

TEST_F(NumberCellsFocus, TextThatIsNoNumberOfTheColumnIsRefusedAndNothingIsWritten) {
  // A session without strict mode would store 0 or 1 for each of them.
  m_connection->execute_no_query("SET SESSION sql_mode = ''");
  sql("CREATE TABLE v (id INT PRIMARY KEY, f FLOAT, f41 FLOAT(4,1), d DOUBLE, y YEAR, u TINYINT UNSIGNED); "
      "INSERT INTO v VALUES (1, 0.1, 5.3, 0.1, 2024, 7)");
  const std::string before = one(STORED);
  auto& page = open("v");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  auto row = origin->get_row(0);
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  // The data page's query reads as it would be typed.
  EXPECT_EQ(page.get_message().find("0e0"), std::string::npos) << page.get_message();
  EXPECT_EQ(text_of(row, column_of(*origin, "f")), "0.1");
  EXPECT_EQ(text_of(row, column_of(*origin, "f41")), "5.3");

  const struct {
    const char* column;
    const char* typed;
    const char* notice;
  } cases[] = {
      {"f", "NaN", "f takes a number: \"NaN\" is not one"},
      {"f", "1); DROP TABLE v; --", "f takes a number: \"1); DROP TABLE v; --\" is not one"},
      {"f", "inf", "f takes a number: \"inf\" is not one"},
      {"f", "0x1p3", "f takes a number: \"0x1p3\" is not one"},
      {"f41", "1000", "f41 cannot hold 1000: it is out of the column's range"},
      {"d", "1e999", "d cannot hold 1e999: it is out of the column's range"},
      {"y", "1900", "y cannot hold 1900: it is out of the column's range"},
      {"u", "256", "u cannot hold 256: it is out of the column's range"},
      {"u", "12abc", "u takes a number: \"12abc\" is not one"},
  };
  for (const auto& c : cases) {
    const int column = column_of(*origin, c.column);
    const std::string shown = text_of(row, column);
    ASSERT_TRUE(type_into(cell_of(grid, row, static_cast<std::size_t>(column)), c.typed)) << c.typed;
    EXPECT_TRUE(tests::iterate_until([&] { return grid.get_read_only_notice() == c.notice; }))
        << c.typed << ": " << grid.get_read_only_notice();
    EXPECT_EQ(text_of(row, column), shown) << c.typed;
    EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_UNCHANGED) << c.typed;
    EXPECT_FALSE(grid.get_data_dirty()) << c.typed;
  }
  // The record form takes its text through the same check.
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Form")));
  ASSERT_TRUE(tests::iterate_until([&] { return grid.get_form_ready(); }));
  auto& entry = *grid.get_elements()[static_cast<std::size_t>(column_of(*origin, "f"))]->row;
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(entry.gobj())));
  ASSERT_TRUE(tests::press_keys("End"));
  ASSERT_TRUE(tests::type_text("e"));
  EXPECT_TRUE(tests::iterate_until([&] {
    return grid.get_read_only_notice() == "f takes a number: \"0.1e\" is not one";
  })) << grid.get_read_only_notice();
  EXPECT_TRUE(entry.has_css_class("error"));
  EXPECT_EQ(text_of(row, column_of(*origin, "f")), "0.1");
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Form")));
  drain();
  EXPECT_EQ(one(STORED), before);
  EXPECT_EQ(one("SELECT COUNT(*) FROM v"), "1");

  // A number the column holds is written as typed, and the row read back after the save shows
  // what a reload shows.
  const int f = column_of(*origin, "f");
  ASSERT_TRUE(type_into(cell_of(grid, row, static_cast<std::size_t>(f)), "123456.789"));
  EXPECT_EQ(grid.get_read_only_notice(), "");
  EXPECT_EQ(save(page), "");
  EXPECT_TRUE(tests::iterate_until([&] { return one("SELECT f + 0e0 FROM v") == "123456.7890625"; }));
  EXPECT_EQ(text_of(row, f), "123456.79");
  EXPECT_EQ(reload(page), "");
  EXPECT_EQ(text_of(page.get_model()->get_row(0), f), "123456.79");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::number_cells_focus_gui_test
