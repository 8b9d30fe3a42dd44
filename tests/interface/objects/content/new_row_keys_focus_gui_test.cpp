// The keys a user types into a new row of a table's data page, with the pointer on the cells and the
// display's keyboard: Ctrl+A replaces what a cell shows and the key that starts an edit is part of it,
// in live mode (which saves the row left) as in cache mode.
#include <gtkmm/text.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::objects::new_row_keys_focus_gui_test {
namespace {

using NewRowKeysFocus = tests::ContentViewTest;

TEST_F(NewRowKeysFocus, CtrlAThenTypingKeepsEveryKeyTyped) {
  sql("CREATE TABLE m (code VARCHAR(8) NOT NULL, n INT NOT NULL, f FLOAT NULL, s VARCHAR(20) NULL,"
      " PRIMARY KEY (code, n)); INSERT INTO m VALUES ('a', 1, 1.5, 'x')");
  auto& page = open("m");
  auto& grid = *page.get_datagrid();
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  for (const std::string mode : {"live", "cache"}) {
    SCOPED_TRACE(mode);
    grid.set_submit_mode(mode);
    auto row = press_append(grid);
    ASSERT_TRUE(row);
    // Each NULL cell clicked, clicked again (the field is empty: the second press stays in it), its
    // text selected with Ctrl+A and typed over.
    const std::vector<std::pair<int, std::string>> typed = {{0, mode}, {1, "7"}, {2, "5.3"}, {3, "abc"}};
    for (const auto& [column, text] : typed) {
      auto* cell = cell_of(grid, row, static_cast<std::size_t>(column));
      ASSERT_NE(cell, nullptr);
      ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
      ASSERT_TRUE(tests::iterate_until([&] { return cell->get_editing(); }));
      if (column == 2) {
        ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cell->gobj())));
        tests::settle();
        ASSERT_TRUE(cell->get_editing()) << "a press into the empty field ended its edit";
      }
      ASSERT_TRUE(tests::press_keys("ctrl+a"));
      EXPECT_EQ(grid.get_row_active(), row) << "Ctrl+A selected the grid's rows";
      ASSERT_TRUE(tests::type_text(text));
      ASSERT_TRUE(tests::press_keys("Return"));
      ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
      EXPECT_EQ(text_of(row, column), text);
    }
    EXPECT_EQ(close_message_boxes(), 0);
    EXPECT_EQ(save(page), "");
    EXPECT_EQ(one("SELECT CONCAT_WS('|', code, n, f, s) FROM m WHERE code = '" + mode + "'"), mode + "|7|5.3|abc");
  }
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::new_row_keys_focus_gui_test
