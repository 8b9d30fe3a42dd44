// A data page shares its session with the worksheets of its workspace, and the session stays the
// user's: a save, typed and pressed through the display, keeps a worksheet's LOCK TABLES and its
// completion_type, a page on a view tells what a ROLLBACK will do by the view's base tables, the
// worksheet's ROLLBACK shows on the page whose rows it undid, and a value the server stores as it
// was is no refusal. A second session judges.
#include "interface/objects/query/query_view.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::shared_session_focus_gui_test {
namespace {

class SharedSessionFocus : public tests::ContentViewTest {
protected:
  // A worksheet of the page's workspace: the same session.
  QueryView& worksheet() {
    auto* sheet = dynamic_cast<QueryView*>(m_workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                                                                   "Query", "orvandel-object-query", database(),
                                                                   database(), "", "", false, false));
    EXPECT_NE(sheet, nullptr);
    return *sheet;
  }
  // Runs `text` in the worksheet as its Run does, the worksheet in front as the user has it.
  void run(QueryView& sheet, const std::string& text) {
    m_workspace->show_worksheet(sheet);
    sheet.set_sql(text);
    bool done = false;
    sheet.parse_and_execute_sql([&](const auto&) { done = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return done && !sheet.is_running(); }, std::chrono::seconds(20)));
  }
  // Brings the page in front again, as a click on its tab does.
  void to_front(ContentView& page) {
    m_workspace->show_worksheet(page);
    ASSERT_TRUE(tests::iterate_until([&] { return page.get_datagrid()->get_mapped(); }));
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(page.get_datagrid()->gobj())));
  }
  static bool press_save(DataGridView& grid) {
    return tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save"));
  }
  // Saves with the button and waits until nothing is left pending; false when a message box came.
  bool saved(DataGridView& grid) {
    if (!press_save(grid)) return false;
    tests::iterate_until([&] { return !grid.get_data_dirty(); }, std::chrono::seconds(20));
    drain();
    return !grid.get_data_dirty() && close_message_boxes() == 0;
  }
  // A second session's write, which gives up at once where a lock holds it.
  std::string others_write(const std::string& statement) {
    auto result = tests::run_client(account(), database(),
                                    "SET SESSION lock_wait_timeout = 1, innodb_lock_wait_timeout = 1; " + statement);
    return result.ok ? "written" : result.error;
  }
  std::string session(const std::string& query) { return m_connection->execute_as_scalar(query)->to_string(); }
  void TearDown() override {
    close_message_boxes();
    ContentViewTest::TearDown();
  }
};

TEST_F(SharedSessionFocus, ASaveKeepsTheWorksheetsTableLocksAndCompletionType) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, label VARCHAR(20)) ENGINE=InnoDB; INSERT INTO t VALUES (1, 'one')");
  auto& page = open("t");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto& sheet = worksheet();
  for (const std::string completion : {"RELEASE", "CHAIN"}) {
    SCOPED_TRACE(completion);
    run(sheet, "SET completion_type = '" + completion + "';\nCREATE TEMPORARY TABLE IF NOT EXISTS kept (id INT);\n" +
                   "LOCK TABLES t WRITE, kept WRITE");
    to_front(page);
    ASSERT_TRUE(type_over(cell_of(grid, grid.get_model_origin()->get_row(0), 1), completion));
    EXPECT_TRUE(saved(grid));
    // The lock still holds the other session back, and the session with its temporary table is there,
    // with nothing left open.
    EXPECT_NE(others_write("UPDATE t SET label = 'other'").find("Lock wait timeout"), std::string::npos);
    EXPECT_EQ(session("SELECT COUNT(*) FROM kept"), "0");
    EXPECT_EQ(session("SELECT @@in_transaction"), "0");
    run(sheet, "UNLOCK TABLES");
    EXPECT_EQ(one("SELECT label FROM t"), completion);
  }
}

// The view writes an InnoDB table: its save inside the worksheet's transaction is told as such, and
// the worksheet's ROLLBACK undoes it; the page, back in front, shows the table again.
TEST_F(SharedSessionFocus, ASaveOnAViewIsToldAsItsBaseTablesMakeIt) {
  sql("CREATE TABLE base (id INT PRIMARY KEY, label VARCHAR(20)) ENGINE=InnoDB; "
      "INSERT INTO base VALUES (1, 'one'), (2, 'two'); CREATE VIEW v AS SELECT id, label FROM base");
  auto& page = open("v");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto& sheet = worksheet();
  run(sheet, "START TRANSACTION");
  to_front(page);
  ASSERT_TRUE(type_over(cell_of(grid, grid.get_model_origin()->get_row(0), 1), "ONE"));
  ASSERT_TRUE(press_save(grid));
  auto box = take_box();
  EXPECT_EQ(box.heading, "Saved inside the open transaction");
  EXPECT_NE(box.body.find("ROLLBACK undoes them"), std::string::npos) << box.body;
  EXPECT_EQ(session("SELECT label FROM base WHERE id = 1"), "ONE");
  EXPECT_EQ(one("SELECT label FROM base WHERE id = 1"), "one");

  run(sheet, "ROLLBACK");
  m_workspace->show_worksheet(page);
  EXPECT_TRUE(tests::iterate_until([&] {
    auto model = grid.get_model_origin();
    return model && model->get_n_rows() == 2 && text_of(model->get_row(0), 1) == "one";
  }));
  EXPECT_EQ(one("SELECT label FROM base WHERE id = 1"), "one");
}

// The worksheet's ROLLBACK undoes the rows the page saved into its transaction: the page, back in
// front, says so and shows the table again. After a COMMIT nothing is said.
TEST_F(SharedSessionFocus, TheWorksheetsRollbackShowsOnThePageWhoseRowsItUndid) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, label VARCHAR(20)) ENGINE=InnoDB; INSERT INTO t VALUES (1, 'one')");
  auto& page = open("t");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto& sheet = worksheet();
  for (const std::string end : {"ROLLBACK", "COMMIT"}) {
    SCOPED_TRACE(end);
    run(sheet, "START TRANSACTION");
    to_front(page);
    ASSERT_TRUE(type_over(cell_of(grid, grid.get_model_origin()->get_row(0), 1), "ONE"));
    ASSERT_TRUE(press_save(grid));
    EXPECT_EQ(take_box().heading, "Saved inside the open transaction");
    run(sheet, end);
    // The box takes the keyboard as the page comes in front.
    m_workspace->show_worksheet(page);
    if (end == "ROLLBACK") {
      const auto box = take_box();
      EXPECT_EQ(box.heading, "The open transaction was rolled back");
      EXPECT_NE(box.body.find("The page shows what the table holds now"), std::string::npos) << box.body;
      EXPECT_TRUE(tests::iterate_until([&] {
        auto model = grid.get_model_origin();
        return model && text_of(model->get_row(0), 1) == "one" && !grid.get_data_dirty();
      }));
      EXPECT_EQ(one("SELECT label FROM t"), "one");
    } else {
      drain();
      EXPECT_EQ(close_message_boxes(), 0);
      EXPECT_EQ(one("SELECT label FROM t"), "ONE");
    }
  }
}

// Values the server stores as they were (a DATETIME without its seconds, a CHAR with a trailing
// space) find their row: the three rows of the save are stored together.
TEST_F(SharedSessionFocus, AValueStoredAsItWasIsSavedWithTheOtherRows) {
  sql("CREATE TABLE ev (id INT PRIMARY KEY, at DATETIME, code CHAR(4), label VARCHAR(20)) ENGINE=InnoDB; "
      "INSERT INTO ev VALUES (1, '2024-05-01 10:20:00', 'ab', 'a'), (2, '2024-05-01 10:20:00', 'cd', 'b'), "
      "(3, '2024-05-01 10:20:00', 'ef', 'c')");
  auto& page = open("ev");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  auto rows = grid.get_model_origin();
  ASSERT_TRUE(type_over(cell_of(grid, rows->get_row(0), 3), "A"));
  ASSERT_TRUE(type_over(cell_of(grid, rows->get_row(1), 1), "2024-05-01 10:20"));
  ASSERT_TRUE(type_over(cell_of(grid, rows->get_row(2), 2), "ef "));
  EXPECT_TRUE(saved(grid));
  EXPECT_EQ(sql("SELECT at, code, label FROM ev ORDER BY id"),
            "2024-05-01 10:20:00\tab\tA\n2024-05-01 10:20:00\tcd\tb\n2024-05-01 10:20:00\tef\tc\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::shared_session_focus_gui_test
