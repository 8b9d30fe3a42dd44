// A table without a key, edited and deleted in through the display: each save finds the row shown
// by its bytes, never a row its collation holds equal, and the server holds only those changes.
#include <gtkmm/text.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/collation_rows.hpp"

namespace orvandel::interface::objects::keyless_rows_focus_gui_test {
namespace {

namespace collation_rows = orvandel::tests::collation_rows;

class KeylessRows : public tests::ContentViewTest {
protected:
  // The row of the page whose column `column` holds `bytes`, and `k` holds `key`.
  static Row row_holding(ContentView& page, const std::string& key, int column, const std::string& bytes) {
    auto model = page.get_model();
    for (guint r = 0; r < model->get_n_rows(); ++r) {
      auto row = model->get_row(r);
      if (text_of(row, 0) == key && text_of(row, column) == bytes) return row;
    }
    return {};
  }
  // Clicks the cell, puts `text` in place of what it holds and ends the edit with Return.
  static void type_over(DataGridView& grid, const Row& row, int column, const std::string& text) {
    auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
    ASSERT_TRUE(cell && tests::pointer_click(GTK_WIDGET(cell->gobj())));
    ASSERT_TRUE(tests::iterate_until([&] { return cell->get_field() && cell->get_field()->has_focus(); }));
    ASSERT_TRUE(tests::press_keys("ctrl+a"));
    ASSERT_TRUE(tests::type_text(text));
    ASSERT_TRUE(tests::press_keys("Return"));
    ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  }
};

TEST_F(KeylessRows, EditsAndDeletesFindTheRowShownByItsBytes) {
  sql(collation_rows::create("nokey") + "; " + collation_rows::insert("nokey", collation_rows::rows()));
  auto& page = open("nokey");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));

  // The second of each pair, which the collation holds equal to the first.
  auto upper_a = row_holding(page, "A", 1, "p");
  auto spaced_x = row_holding(page, "x ", 1, "q");
  auto accented = row_holding(page, "\xc3\xa9", 1, "r");
  auto upper_ab = row_holding(page, "L", 2, "AB");
  ASSERT_TRUE(upper_a && spaced_x && accented && upper_ab);
  type_over(grid, upper_a, 1, "P");
  type_over(grid, spaced_x, 1, "Q");
  type_over(grid, upper_ab, 2, "Ab");

  auto* cell = cell_of(grid, accented, 0);
  ASSERT_TRUE(cell && tests::pointer_click(GTK_WIDGET(cell->gobj())));
  ASSERT_TRUE(tests::press_keys("Escape"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Delete")));
  ASSERT_TRUE(tests::iterate_until([&] { return accented->get_version() == orvandel::model::data::ROW_DELETED; }));

  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save")));
  drain();
  EXPECT_EQ(close_message_boxes(), 0);
  EXPECT_FALSE(grid.get_data_dirty());

  auto expected = collation_rows::rows();
  expected[1].label = "50";
  expected[3].label = "51";
  expected[7].l1 = "4162";
  expected.erase(expected.begin() + 5);
  // A second session reads what the server holds.
  EXPECT_EQ(collation_rows::lines(sql(collation_rows::shown("nokey"))), collation_rows::lines(expected));
}

// sjis holds bytes (81 AD) that utf8mb4 cannot show: the connection reads the first row as 'a?b',
// as it reads the second. The page reads each text's own bytes beside it, and each edit lands on
// its own row; so does a second edit of a row the page has saved.
TEST_F(KeylessRows, RowsThatReadAlikeAreEachFoundByTheirOwnBytes) {
  sql("CREATE TABLE sj (k INT, c VARCHAR(10) CHARACTER SET sjis); "
      "INSERT INTO sj VALUES (1, X'6181AD62'), (1, 'a?b'), (2, X'8341')");
  auto& page = open("sj");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  const std::string held = "SELECT k, HEX(c) FROM sj ORDER BY HEX(c)";
  auto holding = [&](const std::string& bytes) {
    auto model = page.get_model();
    for (guint r = 0; r < model->get_n_rows(); ++r)
      if (model->get_row(r)->get_carried_at(1) == bytes) return model->get_row(r);
    return Row();
  };
  auto save = [&] {
    ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save")));
    drain();
    EXPECT_EQ(close_message_boxes(), 0);
    EXPECT_FALSE(grid.get_data_dirty());
  };
  // The page shows neither the bytes nor a column for them.
  ASSERT_EQ(page.get_model()->get_n_columns(), 2u);
  auto pairs = holding("a\x81\xad\x62"), marks = holding("a?b");
  ASSERT_TRUE(pairs && marks);
  EXPECT_EQ(text_of(pairs, 1), "a?b");

  type_over(grid, pairs, 0, "5");
  save();
  // A second session reads what the server holds.
  EXPECT_EQ(sql(held), "1\t613F62\n5\t6181AD62\n2\t8341\n");
  type_over(grid, marks, 0, "6");
  type_over(grid, pairs, 0, "7");
  save();
  EXPECT_EQ(sql(held), "6\t613F62\n7\t6181AD62\n2\t8341\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::keyless_rows_focus_gui_test
