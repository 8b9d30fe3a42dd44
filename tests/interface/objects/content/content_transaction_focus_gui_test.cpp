// A data page shares its session with the worksheets of its workspace. Its save, typed and pressed
// through the display, never ends a transaction a worksheet holds open there: it writes inside it,
// goes back to its own savepoint when refused, and leaves COMMIT and ROLLBACK to the worksheet. A
// COMMIT whose answer is lost is told as such, and the rows are read again on a connection of their
// own before anything is saved again, so that no row is stored twice. A second session judges.
#include "interface/objects/query/query_view.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"
#include "tests/support/stall_proxy.hpp"

namespace orvandel::interface::objects::content_transaction_focus_gui_test {
namespace {

class ContentTransactionFocus : public tests::ContentViewTest {
protected:
  // A worksheet of the page's workspace: the same session.
  QueryView& worksheet() {
    auto* sheet = dynamic_cast<QueryView*>(m_workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                                                                   "Query", "orvandel-object-query", database(),
                                                                   database(), "", "", false, false));
    EXPECT_NE(sheet, nullptr);
    return *sheet;
  }
  // Runs `text` in the worksheet as its Run does.
  static void run(QueryView& sheet, const std::string& text) {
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
  std::string session(const std::string& variable) {
    return m_connection->execute_as_scalar("SELECT @@" + variable)->to_string();
  }

  static bool press_save(DataGridView& grid) {
    return tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save"));
  }

  // The page's session through `proxy`, in a workspace of its own.
  void through(tests::StallProxy& proxy) {
    auto connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(proxy.in_front_of(account()), database(), "gui-test-proxy"), nullptr);
    m_workspace = std::make_unique<tests::TestWorkspace>(connection);
    m_workspace->window().set_default_size(1000, 700);
    m_workspace->window().present();
    // Message boxes and presses go over it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(m_workspace->window().gobj())));
    m_proxied = connection;
  }
  // A table holding 'one', its page open on the session through `proxy` with a new row 'two' typed
  // into it.
  struct Pending {
    DataGridView* grid = nullptr;
    Row row;
  };
  Pending type_new_row(tests::StallProxy& proxy, const std::string& table) {
    sql("CREATE TABLE " + table + " (id INT AUTO_INCREMENT PRIMARY KEY, label VARCHAR(20)) ENGINE=InnoDB;INSERT INTO " +
        table + " (label) VALUES ('one')");
    through(proxy);
    auto& grid = *open(table).get_datagrid();
    grid.set_submit_mode("cache");
    Pending pending{&grid, {}};
    if (!tests::focus_window(GTK_WIDGET(grid.gobj()))) return pending;
    pending.row = press_append(grid);
    if (pending.row && !type_over(cell_of(grid, pending.row, 1), "two")) pending.row.reset();
    return pending;
  }
  void TearDown() override {
    close_message_boxes();
    m_workspace.reset();
    if (m_proxied) m_proxied->close();
    ContentViewTest::TearDown();
  }

  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_proxied;
};

TEST_F(ContentTransactionFocus, ASaveInsideAWorksheetsTransactionLeavesItsEndToTheWorksheet) {
  const std::string rows = "1\tone\n2\ttwo\n3\tthree\n";
  for (const std::string begin : {"START TRANSACTION", "SET autocommit = 0"}) {
    SCOPED_TRACE(begin);
    const std::string table = begin[0] == 'S' && begin[1] == 'T' ? "tx_started" : "tx_autocommit";
    sql("CREATE TABLE " + table + " (id INT PRIMARY KEY, label VARCHAR(20)) ENGINE=InnoDB;INSERT INTO " + table +
        " VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    const std::string stored = "SELECT id, label FROM " + table + " ORDER BY id";
    auto& page = open(table);
    auto& grid = *page.get_datagrid();
    grid.set_submit_mode("cache");
    auto& sheet = worksheet();
    run(sheet, begin + ";\nDELETE FROM " + table + " WHERE id = 1");
    to_front(page);

    // A row the server refuses: the save goes back to its savepoint, the worksheet's change stays.
    auto second = grid.get_model_origin()->get_row(1), third = grid.get_model_origin()->get_row(2);
    ASSERT_TRUE(type_over(cell_of(grid, third, 1), "THREE"));
    ASSERT_TRUE(type_over(cell_of(grid, second, 0), "3"));
    ASSERT_TRUE(press_save(grid));
    auto box = take_box();
    EXPECT_NE(box.heading.find("Duplicate entry"), std::string::npos) << box.heading;
    EXPECT_NE(box.body.find("the save went back to its savepoint, and the transaction open in this session goes on"),
              std::string::npos)
        << box.body;
    EXPECT_EQ(session("in_transaction"), "1");
    EXPECT_EQ(m_connection->execute_as_model("SELECT id FROM " + table + " ORDER BY id")->get_n_rows(), 2u);
    EXPECT_EQ(one("SELECT label FROM " + table + " WHERE id = 3"), "three");

    // Mended, the rows are written inside the transaction and nothing is committed.
    ASSERT_TRUE(type_over(cell_of(grid, second, 0), "2"));
    ASSERT_TRUE(type_over(cell_of(grid, second, 1), "TWO"));
    ASSERT_TRUE(press_save(grid));
    box = take_box();
    EXPECT_EQ(box.heading, "Saved inside the open transaction");
    EXPECT_NE(box.body.find("not committed"), std::string::npos) << box.body;
    EXPECT_FALSE(grid.get_data_dirty());
    EXPECT_EQ(sql(stored), rows);
    EXPECT_EQ(session("in_transaction"), "1");
    tests::Shot::save_png(m_workspace->window(), "grid-save-inside-transaction");

    // The worksheet's ROLLBACK takes back its own change and the page's.
    run(sheet, "ROLLBACK");
    EXPECT_EQ(sql(stored), rows);
    EXPECT_EQ(session("in_transaction"), "0");
    run(sheet, "SET autocommit = 1");
  }

  // Its COMMIT stores both.
  auto& page = open("tx_started");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto& sheet = worksheet();
  run(sheet, "START TRANSACTION;\nDELETE FROM tx_started WHERE id = 1");
  to_front(page);
  ASSERT_TRUE(type_over(cell_of(grid, grid.get_model_origin()->get_row(1), 1), "TWO"));
  ASSERT_TRUE(press_save(grid));
  EXPECT_EQ(take_box().heading, "Saved inside the open transaction");
  EXPECT_EQ(sql("SELECT id, label FROM tx_started ORDER BY id"), rows);
  run(sheet, "COMMIT");
  EXPECT_EQ(sql("SELECT id, label FROM tx_started ORDER BY id"), "2\tTWO\n3\tthree\n");
}

// The answer to the save's COMMIT is lost with the connection, after the server took it or before:
// the rows are read again on a new connection and told as stored or pending, and a save after the
// session is back stores a pending row once.
TEST_F(ContentTransactionFocus, ACommitWhoseAnswerIsLostIsReadAgainAndNothingIsStoredTwice) {
  for (const bool delivered : {true, false}) {
    SCOPED_TRACE(delivered ? "delivered" : "never delivered");
    const std::string table = delivered ? "lost_delivered" : "lost_undelivered";
    const std::string stored = "SELECT label FROM " + table + " ORDER BY id";
    tests::StallProxy proxy(account().host, account().port);
    auto [grid_of, row] = type_new_row(proxy, table);
    ASSERT_TRUE(row);
    auto& grid = *grid_of;

    proxy.cut_at("COMMIT", delivered);
    ASSERT_TRUE(press_save(grid));
    const auto box = take_box();
    EXPECT_TRUE(proxy.get_cut());
    EXPECT_EQ(box.heading, "The connection was lost before the server confirmed the save");
    EXPECT_NE(box.body.find(delivered ? "row 2: stored (read again on a new connection)"
                                      : "row 2: not stored (read again on a new connection)"),
              std::string::npos)
        << box.body;
    EXPECT_EQ(sql(stored), delivered ? "one\ntwo\n" : "one\n");
    EXPECT_EQ(row->get_version(),
              delivered ? orvandel::model::data::ROW_UNCHANGED : orvandel::model::data::ROW_INSERTED);
    EXPECT_EQ(grid.get_data_dirty(), !delivered);

    // The session comes back (as the tree's reconnect brings it): a save stores what is pending, once.
    m_proxied->reopen();
    ASSERT_TRUE(press_save(grid));
    // The save runs on the page's own session, whose end leaves the page clean.
    EXPECT_TRUE(tests::iterate_until([&] { return !grid.get_data_dirty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(close_message_boxes(), 0);
    EXPECT_EQ(sql(stored), "one\ntwo\n");
    m_workspace.reset();
    m_proxied->close();
    m_proxied.reset();
  }
}

// Rows whose COMMIT answer was lost while no new connection can be had stay held: a save reads them
// again before it sends anything, and sends nothing while it cannot.
TEST_F(ContentTransactionFocus, RowsThatCannotBeReadAgainAreHeldFromTheNextSave) {
  tests::StallProxy proxy(account().host, account().port);
  auto [grid_of, row] = type_new_row(proxy, "held");
  ASSERT_TRUE(row);
  auto& grid = *grid_of;

  proxy.cut_at("COMMIT", true, true);
  ASSERT_TRUE(press_save(grid));
  auto box = take_box();
  EXPECT_EQ(box.heading, "Failed to save data: whether the rows were stored is unknown");
  EXPECT_NE(box.body.find("row 2: unknown whether stored"), std::string::npos) << box.body;
  EXPECT_NE(box.body.find("they are held, so that no save writes them twice"), std::string::npos) << box.body;
  EXPECT_EQ(sql("SELECT label FROM held ORDER BY id"), "one\ntwo\n");
  tests::Shot::save_png(m_workspace->window(), "grid-save-commit-unknown");

  // Saved again, nothing is sent while the rows cannot be read again.
  ASSERT_TRUE(press_save(grid));
  box = take_box();
  EXPECT_EQ(box.heading, "Failed to save data: the rows of the last save could not be read again");
  EXPECT_EQ(sql("SELECT label FROM held ORDER BY id"), "one\ntwo\n");
  EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_INSERTED);

  // Once they can be, they are found stored and are saved; nothing goes twice.
  ASSERT_TRUE(proxy.accept_again());
  m_proxied->reopen();
  ASSERT_TRUE(press_save(grid));
  box = take_box();
  EXPECT_EQ(box.heading, "The rows of the last save were read again");
  EXPECT_NE(box.body.find("row 2: stored (read again on a new connection)"), std::string::npos) << box.body;
  EXPECT_TRUE(tests::iterate_until(
      [&] { return !grid.get_data_dirty() && row->get_version() == orvandel::model::data::ROW_UNCHANGED; },
      std::chrono::seconds(20)));
  EXPECT_EQ(sql("SELECT label FROM held ORDER BY id"), "one\ntwo\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::content_transaction_focus_gui_test
