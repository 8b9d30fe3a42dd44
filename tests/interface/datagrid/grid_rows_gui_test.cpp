/*
 * Exercises operations on whole rows: paste, delete, copy, the transposed layout and moving the
 * cursor. SetUp loads four rows in live mode, and the tests select rows through the selector
 * before they call the operation. Results are read from the model, from the rows' versions and
 * from the clipboard. Row indexes of the model and selector start at 0, while the cursor and
 * goto_cell() count from 1.
 */
#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtkmm/multiselection.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"

namespace orvandel::interface::datagrid::grid_rows_gui_test {
namespace {

using orvandel::model::data::DataType;
using tests::column;

class GridRowsTest : public tests::GridTest {
protected:
  // Live mode is set for every test, so those that expect a switch to cache mode, or a save
  // request, start from a known state.
  void SetUp() override {
    GridTest::SetUp();
    grid->initialize(setting::UserSetting::create(), true);
    grid->set_submit_mode("live");
    model = tests::make_model(
        {column("id", DataType::INT, orvandel::model::data::COLUMN_PRIMARY_KEY), column("name", DataType::STRING)},
        {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
    grid->load(model);
  }
  // Takes the row first, while the model's get_text_at() takes the column first. A NULL comes back
  // as the text "NULL", so the checks can compare plain strings.
  std::string text_at(guint row, std::size_t col) {
    auto text = model->get_text_at(col, row);
    return text ? std::string(*text) : "NULL";
  }
  // Hides the member of the same name in GridTest. load_names() would fill the base's model and
  // leave this one alone.
  Glib::RefPtr<orvandel::model::data::TableModel> model;
};

TEST_F(GridRowsTest, PasteAppendsOneRowPerLineAndSwitchesToCacheMode) {
  std::vector<std::string> modes;
  grid->signal_mode_request().connect([&](const std::string& m) { modes.push_back(m); });
  // A trailing line break ends the block; CR-LF lines keep no "\r".
  Gdk::Display::get_default()->get_clipboard()->set_text("7\ty\r\n5\tz\textra\r\n");
  Glib::RefPtr<orvandel::model::data::RowModel> last;
  bool done = false;
  // The clipboard is read asynchronously: the finish call in the callback inserts the rows and
  // returns the last of them, so nothing can be checked before `done`.
  grid->rows_new_and_paste([&](const auto& result) {
    last = grid->rows_new_and_paste_finish(result);
    done = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  // Four loaded rows and two pasted lines. The third field, "extra", has no column to go to in
  // this two-column model.
  ASSERT_EQ(model->get_n_rows(), 6u);
  EXPECT_EQ(text_at(4, 0), "7");
  EXPECT_EQ(text_at(4, 1), "y");
  EXPECT_EQ(text_at(5, 0), "5");
  EXPECT_EQ(text_at(5, 1), "z");
  EXPECT_EQ(last, model->get_row(5));
  EXPECT_EQ(last->get_version(), orvandel::model::data::ROW_INSERTED);
  // Two lines make two changed rows, so the grid leaves live mode, and its owner is told once.
  EXPECT_EQ(modes, std::vector<std::string>{"cache"});
  EXPECT_EQ(grid->get_mode(), "cache");
}

TEST_F(GridRowsTest, PasteOverwritesSelectedRowsThenInsertsAfterThem) {
  // True replaces the selection and false adds to it, so rows 1 and 2 are selected.
  grid->get_selector().select_item(1, true);
  grid->get_selector().select_item(2, false);
  // Three lines meet two selected rows: 12 and 13 overwrite rows 1 and 2, and 14 becomes a new row
  // at 3, which pushes "d" to 4.
  auto last = grid->paste_text("12\n13\n14");
  ASSERT_EQ(model->get_n_rows(), 5u);
  EXPECT_EQ(text_at(1, 0), "12");
  EXPECT_EQ(text_at(2, 0), "13");
  EXPECT_EQ(text_at(3, 0), "14");
  EXPECT_EQ(text_at(4, 1), "d");
  EXPECT_EQ(model->get_row(1)->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_EQ(last, model->get_row(3));
  // A single line keeps live mode.
  grid->set_submit_mode("live");
  grid->paste_text("9\tq");
  EXPECT_EQ(grid->get_mode(), "live");
}

TEST_F(GridRowsTest, DeleteRemovesSelectedRowsFromTheLast) {
  grid->get_selector().select_item(0, true);
  grid->get_selector().select_item(2, false);
  // Both rows are held here because the model lets go of them; their versions and places in the
  // cache are checked afterwards.
  auto first = model->get_row(0), third = model->get_row(2);
  grid->rows_delete_clicked_handler();
  ASSERT_EQ(model->get_n_rows(), 2u);
  EXPECT_EQ(text_at(0, 1), "b");
  EXPECT_EQ(text_at(1, 1), "d");
  EXPECT_EQ(first->get_version(), orvandel::model::data::ROW_DELETED);
  ASSERT_EQ(grid->get_cache().size(), 2u);
  // The third row was deleted first. Going from the last keeps the positions still to be deleted
  // valid, whereas removing row 0 first would move row 2 to 1.
  EXPECT_EQ(grid->get_cache()[0], third);
  EXPECT_TRUE(grid->get_toolbar().has_css_class("toolbar-box-changing"));
}

TEST_F(GridRowsTest, LiveModeAsksToSaveWhenAnEditLeavesTheActiveRow) {
  int saves = 0;
  grid->signal_save_request().connect([&] { ++saves; });
  grid->get_selector().select_item(0, true);
  grid->get_selector().select_item(1, true);
  EXPECT_EQ(saves, 0) << "moving the selection saves nothing";
  // Row 1 is active, so an edit of row 2 leaves it, and that asks for a save. The cursor then
  // reads 3, as it counts from 1.
  grid->edit(model->get_row(2));
  EXPECT_EQ(saves, 1);
  int row = -1, col = -1;
  grid->get_cursor_position(row, col);
  EXPECT_EQ(row, 3);
}

TEST_F(GridRowsTest, CopiesTheSelectedRows) {
  grid->get_selector().select_item(1, true);
  grid->get_selector().select_item(2, false);
  grid->rows_copy_as_dsv(",", DataAction::COLUMN_DATA);
  // The first line holds the column names because COLUMN_DATA asks for names and values.
  EXPECT_EQ(tests::clipboard_text(), "id,name\n2,b\n3,c\n");
  grid->rows_copy_as_code(CodeLanguage::RUBY);
  EXPECT_EQ(tests::clipboard_text(),
            "[\n\t{\n\t\tid: 2,\n\t\tname: \"b\"\n\t},\n\t{\n\t\tid: 3,\n\t\tname: \"c\"\n\t}\n]\n");
  // Makes "name" the current column, the one whose name is copied. With true the entity is put in
  // front of it.
  grid->update_column(1);
  model->set_entity("users");
  grid->columns_copy_name(true);
  EXPECT_EQ(tests::clipboard_text(), "users.name");
}

TEST_F(GridRowsTest, TransposedLayoutTurnsRowsIntoColumnsAndIsReadOnly) {
  auto small =
      tests::make_model({column("a", DataType::STRING), column("b", DataType::INT), column("c", DataType::STRING)},
                        {{"a1", "1", "c1"}, {"a2", nullptr, "c2"}});
  auto transposed = DataGridView::transpose_model(*small);
  // Two rows of three columns become three columns of three rows: column 0 lists the origin's
  // column names, and columns 1 and 2 hold one origin row each.
  ASSERT_EQ(transposed->get_n_columns(), 3u);
  EXPECT_EQ(transposed->get_columns()[0]->get_name(), "");
  EXPECT_EQ(transposed->get_columns()[2]->get_name(), "2");
  ASSERT_EQ(transposed->get_n_rows(), 3u);
  // The column comes first here, so (0, 1) is the name "b" and (2, 1) is the NULL in b of the
  // second origin row.
  EXPECT_EQ(transposed->get_value_at(0, 1)->to_string(), "b");
  EXPECT_EQ(transposed->get_value_at(1, 0)->to_string(), "a1");
  EXPECT_TRUE(transposed->get_value_at(2, 1)->get_is_null());
  // With no rows to turn into columns, just the column of names is left.
  EXPECT_EQ(DataGridView::transpose_model(*tests::make_model({column("x", DataType::STRING)}, {}))->get_n_columns(),
            1u);

  grid->load(small);
  grid->set_transposed(true);
  EXPECT_EQ(grid->get_model_origin(), small);
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 3u);
  // Row operations act on the origin and keep the transposed columns numbered.
  grid->delete_row(0);
  EXPECT_EQ(small->get_n_rows(), 1u);
  auto shown = grid->get_model_active();
  ASSERT_EQ(shown->get_n_columns(), 2u);
  EXPECT_EQ(shown->get_columns()[1]->get_name(), "1");
  EXPECT_EQ(shown->get_value_at(1, 0)->to_string(), "a2");
  // Appends a row to the origin, which shows up as a further column.
  grid->IStorable::append();
  ASSERT_EQ(shown->get_n_columns(), 3u);
  EXPECT_EQ(shown->get_columns()[2]->get_name(), "2");
  save_png(*window, "data-grid-transposed");

  // Copies of a transposed selection name each item by its origin column.
  grid->get_selector().select_item(0, true);
  grid->rows_copy_as_code(CodeLanguage::LUA);
  EXPECT_EQ(tests::clipboard_text().substr(0, 10), "{\n\ta = {\n\t");

  // SQL copies take the origin rows, with the origin columns the user selected.
  grid->get_selector().select_item(2, false);
  auto sql = grid->copy_source(true);
  ASSERT_EQ(sql.fields.size(), 2u);
  EXPECT_EQ(sql.fields[1].name, "c");
  ASSERT_EQ(sql.items.size(), 2u);
  EXPECT_EQ(sql.items[0].values[1]->to_string(), "c2");
  // Nothing is pasted into the transposed layout.
  EXPECT_FALSE(grid->paste_text("x\ty"));
  EXPECT_EQ(small->get_n_rows(), 2u);

  grid->set_transposed(false);
  EXPECT_EQ(grid->get_model_active(), small);
}

TEST_F(GridRowsTest, GotoCellMovesTheCursor) {
  EXPECT_TRUE(grid->goto_cell(" 3:2 "));
  int row = 0, col = 0;
  // The cursor may arrive after the call returns, so its position is polled.
  EXPECT_TRUE(tests::iterate_until([&] {
    grid->get_cursor_position(row, col);
    return row == 3 && col == 2;
  }));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 2);
  EXPECT_TRUE(grid->goto_cell("4"));
  grid->get_cursor_position(row, col);
  EXPECT_EQ(row, 4);
  // Refused are an empty text, a non-number, row 0 and row -1, row 9 of 4, and a good row with a
  // bad column.
  for (const char* bad : {"", "x", "0", "9", "2:x", "-1"}) EXPECT_FALSE(grid->goto_cell(bad)) << bad;
}

}  // namespace
}  // namespace orvandel::interface::datagrid::grid_rows_gui_test
