// A data page's save of several pending rows with one the server refuses: whole where the table's
// engine has transactions, row by row where it has none; the box names the refused row, and the grid
// keeps and marks every row still to be saved.
#include <gtkmm/multiselection.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_save_gui_test {
namespace {

// Each test leaves one bad row among good ones, saves, and then compares three views of the
// result: the text of the message box, the table as SQL reads it, and the versions and marks the
// grid keeps.
class ContentSave : public tests::ContentViewTest {
protected:
  // Looks only at the cell of column 0, whichever column was edited. A row with no cell counts as
  // unmarked, so a false result alone does not prove that the row is shown.
  static bool marked(DataGridView& grid, const Row& row) {
    auto* cell = cell_of(grid, row, 0);
    return cell && cell->has_css_class("datagrid-dirty");
  }
  static std::vector<int> versions(const std::vector<Row>& rows) {
    std::vector<int> result;
    for (const auto& row : rows) result.push_back(row->get_version());
    return result;
  }
};

TEST_F(ContentSave, ARefusedRowRollsTheWholeSaveBackWhereTheEngineHasTransactions) {
  using orvandel::model::data::ROW_INSERTED;
  using orvandel::model::data::ROW_UPDATED;
  // Parents 1 and 2 are the only ones, so a child whose pid is 99 breaks the foreign key.
  const std::string table =
      "CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB;"
      "INSERT INTO parent VALUES (1), (2);"
      "CREATE TABLE child (id INT PRIMARY KEY, pid INT, note VARCHAR(20),"
      " FOREIGN KEY (pid) REFERENCES parent (id)) ENGINE=InnoDB;"
      "INSERT INTO child VALUES (1, 1, 'one'), (2, 2, 'two')";
  const std::string stored = "1\t1\tone\n2\t2\ttwo\n";
  for (const char* mode : {"cache", "transaction"}) {
    SCOPED_TRACE(mode);
    // Fresh tables for each mode: the round before ends with a successful save that changed them.
    sql("DROP TABLE IF EXISTS child, parent;" + table);
    auto& page = open("child");
    auto& grid = *page.get_datagrid();
    grid.set_submit_mode(mode);
    auto origin = grid.get_model_origin();
    auto first = origin->get_row(0), second = origin->get_row(1);
    edit(grid, first, 2, "uno");
    // The bad row sits between two good ones, so the one save has a row sent before the refusal
    // and a row still waiting behind it.
    edit(grid, second, 1, "99");
    grid.IStorable::append();
    auto added = grid.get_row_active();
    edit(grid, added, 0, "3");
    edit(grid, added, 1, "1");
    ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save")));
    const auto box = take_box();
    // Searching backwards from position 0 makes this a prefix test; the server's own wording after
    // it is checked separately.
    EXPECT_EQ(box.heading.rfind("Failed to save data: row 2 (id = 2): ", 0), 0u) << box.heading;
    EXPECT_NE(box.heading.find("foreign key constraint fails"), std::string::npos) << box.heading;
    // The body is cut before "refused" to leave the server's message out of the comparison.
    // Without that word the whole body would be compared, and the check would fail.
    EXPECT_EQ(box.body.substr(0, box.body.find("refused")), "row 1 (id = 1): rolled back\nrow 2 (id = 2): ")
        << box.body;
    EXPECT_NE(box.body.find("\nrow 3 (id = 3): not sent\nNothing was written"), std::string::npos) << box.body;
    drain();
    EXPECT_EQ(sql("SELECT * FROM child ORDER BY id"), stored);
    // The first row was sent before the refusal, yet it must count as updated again, since its
    // write was rolled back and has to be repeated.
    EXPECT_EQ(versions({first, second, added}), (std::vector<int>{ROW_UPDATED, ROW_UPDATED, ROW_INSERTED}));
    EXPECT_TRUE(page.get_dirty());
    EXPECT_TRUE(marked(grid, first) && marked(grid, second) && marked(grid, added));
    tests::Shot::save_png(m_workspace->window(), std::string("grid-save-refused-") + mode);

    // Mended, the same rows all go.
    edit(grid, second, 1, "1");
    ASSERT_EQ(save(page), "");
    // The new row's note was never typed and the column has no default, so it is stored as NULL.
    EXPECT_EQ(sql("SELECT * FROM child ORDER BY id"), "1\t1\tuno\n2\t1\ttwo\n3\t1\tNULL\n");
    EXPECT_FALSE(marked(grid, first) || marked(grid, second) || marked(grid, added));
    EXPECT_FALSE(page.get_dirty());
  }

  // Live mode saves the rows left, never the one entered: a refused row stays pending and goes
  // again with the next row left, which it takes back with it.
  sql("DROP TABLE IF EXISTS child, parent;" + table + ";INSERT INTO child VALUES (3, 1, 'three')");
  auto& page = open("child");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("live");
  auto origin = grid.get_model_origin();
  auto first = origin->get_row(0), second = origin->get_row(1);
  // Row 1 has to be the selected one before its edit, so that the next selection counts as leaving
  // it.
  grid.get_selector().select_item(0, true);
  edit(grid, first, 1, "99");
  grid.get_selector().select_item(1, true);
  EXPECT_EQ(take_box().heading.rfind("Failed to save data: row 1 (id = 1): ", 0), 0u);
  edit(grid, second, 2, "deux");
  // Leaving row 2 sends both pending rows. Row 1 still has pid 99 and goes first, so row 2 is
  // never reached.
  grid.get_selector().select_item(2, true);
  const auto box = take_box();
  EXPECT_EQ(box.body.substr(0, box.body.find("refused")), "row 1 (id = 1): ") << box.body;
  EXPECT_NE(box.body.find("\nrow 2 (id = 2): not sent\nNothing was written"), std::string::npos) << box.body;
  drain();
  EXPECT_EQ(sql("SELECT * FROM child ORDER BY id"), stored + "3\t1\tthree\n");
  EXPECT_EQ(versions({first, second}), (std::vector<int>{ROW_UPDATED, ROW_UPDATED}));
}

// The mode asks for a transaction, but MyISAM has none: row 1 stays written when row 2 fails.
TEST_F(ContentSave, WithoutTransactionsTheSaveStopsAtTheRefusedRowAndSaysWhatWasWritten) {
  sql("CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20)) ENGINE=MyISAM;"
      "INSERT INTO notes VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  auto& page = open("notes");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("transaction");
  auto origin = grid.get_model_origin();
  auto first = origin->get_row(0), second = origin->get_row(1), third = origin->get_row(2);
  edit(grid, first, 1, "ONE");
  // Changes the key from 2 to 3, which the third row already holds, so the server reports a
  // duplicate.
  edit(grid, second, 0, "3");
  edit(grid, third, 1, "THREE");
  const std::string error = save(page);
  // The message gives the edited key, 3, not the stored 2. The third row shows the same id, so
  // only the row number tells them apart.
  EXPECT_EQ(error.rfind("row 2 (id = 3): Duplicate entry '3'", 0), 0u) << error;
  const auto box = take_box();
  EXPECT_EQ(box.body.substr(0, box.body.find("refused")), "row 1 (id = 1): written\nrow 2 (id = 3): ") << box.body;
  EXPECT_NE(box.body.find("\nrow 3 (id = 3): not sent\n1 of 3 rows were written"), std::string::npos) << box.body;
  EXPECT_EQ(sql("SELECT * FROM notes ORDER BY id"), "1\tONE\n2\ttwo\n3\tthree\n");
  // The written row is no longer pending, while the refused row and the one behind it keep their
  // edits for another save.
  EXPECT_EQ(versions({first, second, third}),
            (std::vector<int>{orvandel::model::data::ROW_UNCHANGED, orvandel::model::data::ROW_UPDATED,
                              orvandel::model::data::ROW_UPDATED}));
  EXPECT_FALSE(marked(grid, first));
  EXPECT_TRUE(marked(grid, second) && marked(grid, third));
}

}  // namespace
}  // namespace orvandel::interface::objects::content_save_gui_test
