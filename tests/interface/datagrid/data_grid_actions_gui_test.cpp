/*
 * Runs the grid's named commands on a grid of eight rows and checks what they leave in the
 * selection, the model and the clipboard. The fixture loads a fresh model before each test and
 * keeps a reference to it, so a test can look at the rows behind the grid. Commands go through act
 * by name, which returns false for a name it does not know. They take their input from the rows
 * marked through the grid's selector or, when transposed, from the active column.
 */
#include "interface/actions/data_grid_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtkmm/bitset.h>
#include <gtkmm/multiselection.h>

#include "interface/setting/user_setting.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"

namespace orvandel::interface::actions::data_grid_actions_gui_test {
namespace {

using orvandel::model::data::DataType;
using tests::column;

class DataGridActionsTest : public tests::GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    grid->initialize(setting::UserSetting::create(), true);
    model = tests::make_model(
        {column("id", DataType::INT), column("name", DataType::STRING)},
        {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}, {"6", "f"}, {"7", "g"}, {"8", "h"}});
    grid->load(model);
  }
  Glib::RefPtr<orvandel::model::data::TableModel> model;
};

TEST_F(DataGridActionsTest, InsertPositionFollowsSelectionOrActiveColumn) {
  EXPECT_EQ(DataGridActions::insert_position(*grid), -1);
  grid->get_selector().select_item(7, true);
  // Rows 7 and 3 are marked in descending order and the position is 3, not the row picked first.
  // With nothing selected it was -1.
  grid->get_selector().select_item(3, false);
  EXPECT_EQ(DataGridActions::insert_position(*grid), 3);
  ASSERT_TRUE(DataGridActions::act("insert_row", *grid, nullptr));
  EXPECT_EQ(model->get_n_rows(), 9u);
  // The new row takes index 3 itself, pushing the old row 3 down, and the count goes from 8 to 9.
  EXPECT_EQ(model->get_row(3)->get_version(), orvandel::model::data::ROW_INSERTED);
  grid->set_transposed(true);
  // Transposed, the position is the active column less one: column 4 gives row 3, while column 0
  // gives 0 rather than -1.
  grid->update_column(0);
  EXPECT_EQ(DataGridActions::insert_position(*grid), 0);
  grid->update_column(4);
  EXPECT_EQ(DataGridActions::insert_position(*grid), 3);
  EXPECT_FALSE(DataGridActions::act("no_such_action", *grid, nullptr));
}

TEST_F(DataGridActionsTest, SelectInverse) {
  auto& selector = grid->get_selector();
  DataGridActions::select_inverse(*grid);
  EXPECT_EQ(selector.get_selection()->get_size(), 8u);
  DataGridActions::select_inverse(*grid);
  EXPECT_TRUE(selector.get_selection()->is_empty());
  selector.select_item(1, true);
  DataGridActions::select_inverse(*grid);
  EXPECT_EQ(selector.get_selection()->get_size(), 7u);
  EXPECT_FALSE(selector.is_selected(1));
}

TEST_F(DataGridActionsTest, CopyCommandsChooseDelimiterAndContent) {
  // Only the row "1,a" is marked, so even the "all" commands give one data row. Texts with rows
  // end in a newline; a bare header line does not.
  grid->get_selector().select_item(0, true);
  struct Case {
    const char* action;
    const char* text;
  } cases[] = {{"copy_csv_column", "id,name"},
               {"copy_csv_all", "id,name\n1,a\n"},
               {"copy_tsv_all", "id\tname\n1\ta\n"},
               {"copy_rows", "1\ta\n"},
               {"copy_tsv_column", "id\tname"},
               {"copy_csv_data", "1,a\n"},
               {"copy_as_python", "{\n\t'id': 1,\n\t'name': \"a\"\n}\n"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(DataGridActions::act(c.action, *grid, nullptr));
    EXPECT_EQ(tests::clipboard_text(), c.text) << c.action;
  }
}

// One long value among many rows: the text table of a selection stays of the order of the data,
// not every row padded to the longest value.
TEST_F(DataGridActionsTest, TextTableOfALongValueStaysSmall) {
  const std::string long_value(1 << 20, 'x');
  std::vector<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back(std::to_string(i));
  std::vector<std::vector<const char*>> rows;
  // The pointers stay valid because ids is filled completely before the first c_str() is taken;
  // growing it in this loop could move the strings.
  for (int i = 0; i < 1000; ++i) rows.push_back({ids[i].c_str(), i == 10 ? long_value.c_str() : "short"});
  auto long_model = tests::make_model({column("id", DataType::INT), column("name", DataType::STRING)}, rows);
  grid->load(long_model);
  // Nothing is selected yet, so the inverse takes all 1000 rows.
  DataGridActions::select_inverse(*grid);
  ASSERT_TRUE(DataGridActions::act("copy_as_table", *grid, nullptr));
  const std::string text = tests::clipboard_text();
  // The limit is below the long value's own 1048576 characters, so the value has to be cut as well
  // as left out of the padding.
  EXPECT_LT(text.size(), 200000u);
  // Ids are padded to three characters, the width of "999", and the cut value ends in an ellipsis
  // before the cell border.
  EXPECT_NE(text.find("| 10  | xxxx"), std::string::npos);
  EXPECT_NE(text.find("x… |"), std::string::npos);
}

}  // namespace
}  // namespace orvandel::interface::actions::data_grid_actions_gui_test
