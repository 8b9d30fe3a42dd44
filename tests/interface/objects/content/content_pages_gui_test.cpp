// The pages of a table's data page as a user meets them: a page emptied by a save gives way to rows
// that are left, and a place restored with the page is drawn with all its rows.
#include <gtkmm/menubutton.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_pages_gui_test {
namespace {

class ContentPages : public tests::ContentViewTest {
protected:
  static bool press(datagrid::DataGridView& grid, const char* button) {
    return tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), button));
  }
  // The page's rows by their first column, as the grid holds them.
  static std::string ids(datagrid::DataGridView& grid) {
    std::string text;
    auto model = grid.get_model_origin();
    for (guint i = 0; model && i < model->get_n_rows(); ++i) text += (i ? "," : "") + text_of(model->get_row(i), 0);
    return text;
  }
  // Loads page `page` of `limit` rows and waits for it and its count.
  bool go_to(ContentView& page, int number, int limit) {
    auto& grid = *page.get_datagrid();
    auto before = page.get_model();
    grid.page_custom(limit, std::to_string(number));
    return tests::iterate_until([&] { return page.get_model() != before && !page.get_counting(); });
  }
  // Deletes the row with the pointer: its cell, then the Delete button.
  static bool delete_row(datagrid::DataGridView& grid, const Glib::RefPtr<orvandel::model::data::RowModel>& row) {
    auto* cell = cell_of(grid, row, 1);
    return cell && tests::pointer_click(GTK_WIDGET(cell->gobj())) && press(grid, "Delete");
  }
};

TEST_F(ContentPages, ASaveThatEmptiesThePageShowsThePageThatHasRows) {
  sql("CREATE TABLE pg (id VARCHAR(4) PRIMARY KEY, w FLOAT NULL);"
      "INSERT INTO pg VALUES ('r1', 1.5), ('r2', NULL), ('r3', 3), ('r4', NULL), ('r5', 5)");
  auto& page = open("pg");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  // The last page's only row deleted and saved: the page before it, and the pager says so.
  ASSERT_TRUE(go_to(page, 1, 2));
  ASSERT_TRUE(go_to(page, 3, 2));
  ASSERT_EQ(ids(grid), "r5");
  EXPECT_EQ(grid.get_page_number().get_label(), "3 / 3");
  ASSERT_TRUE(delete_row(grid, grid.get_model_origin()->get_row(0)));
  auto emptied = page.get_model();
  ASSERT_TRUE(press(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_model() != emptied && !page.get_counting(); }));
  EXPECT_EQ(ids(grid), "r3,r4");
  EXPECT_EQ(grid.get_page_number().get_label(), "2 / 2");
  EXPECT_EQ(one("SELECT COUNT(*) FROM pg"), "4");

  // The first page's rows deleted: the rows after them move up into it.
  ASSERT_TRUE(go_to(page, 1, 2));
  ASSERT_EQ(ids(grid), "r1,r2");
  ASSERT_TRUE(delete_row(grid, grid.get_model_origin()->get_row(1)));
  ASSERT_TRUE(delete_row(grid, grid.get_model_origin()->get_row(0)));
  emptied = page.get_model();
  ASSERT_TRUE(press(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_model() != emptied && !page.get_counting(); }));
  EXPECT_EQ(ids(grid), "r3,r4");
  EXPECT_EQ(grid.get_page_number().get_label(), "1 / 1");
  EXPECT_FALSE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 0);
}

// As a restart restores a data page with the row the cursor was on: the place is asked for before
// the rows come, in front or behind another page.
TEST_F(ContentPages, APlaceRestoredWithThePageIsDrawnWithAllItsRows) {
  sql("CREATE TABLE far (id INT PRIMARY KEY, name VARCHAR(20)) SELECT seq AS id, CONCAT('name ', seq) AS name "
      "FROM seq_1_to_900; CREATE TABLE front (id INT PRIMARY KEY)");
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "behind" : "in front");
    auto* restored = dynamic_cast<ContentView*>(
        m_workspace->build_page(interface::contracts::ide::PageType::of<ContentView>("ContentView"), "far",
                                "orvandel-object-table", database(), database(), "far", "", false, false));
    ASSERT_NE(restored, nullptr);
    restored->set_place({true, 468, 2, false, ""});
    if (behind) open("front");
    ASSERT_TRUE(tests::iterate_until([&] { return restored->get_model() && !restored->get_counting(); }));
    auto& grid = *restored->get_datagrid();
    EXPECT_EQ(grid.get_grid().get_mapped(), !behind);
    m_workspace->show_worksheet(*restored);
    auto row = restored->get_model()->get_row(467);
    // The rows on screen around the restored one each show their values.
    auto drawn = [&] {
      int shown = 0;
      interface::datagrid::GridCell::for_each(GTK_WIDGET(grid.get_grid().gobj()), [&](auto& cell) {
        if (cell.get_index() == 1 && cell.get_row() && cell.get_mapped() && cell.get_text().find("name ") == 0) ++shown;
      });
      return shown;
    };
    EXPECT_TRUE(tests::iterate_until([&] { return drawn() >= 10 && grid.get_row_active() == row; }))
        << drawn() << " rows drawn";
    auto* cell = cell_of(grid, row, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->get_mapped());
    EXPECT_EQ(cell->get_text(), "name 468");
    tests::Shot::save_png(m_workspace->window(), behind ? "grid-restored-place" : "grid-restored-place-front");
    m_workspace->close_worksheet(*restored);
  }
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::content_pages_gui_test
