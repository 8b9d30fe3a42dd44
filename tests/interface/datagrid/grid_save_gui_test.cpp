// Edits made in a grid, saved against the test server the way a grid's owner saves them.
#include "interface/datagrid/grid_changes.hpp"

#include <gtest/gtest.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_paging.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::datagrid::grid_save_gui_test {
namespace {

using orvandel::model::data::RowModel;

// Gives each test an open connection and a grid in cache mode, so edits gather in the grid until
// save() is called. A test creates its tables with sql(), loads one, edits through set() and then
// compares the stored rows.
class GridSaveTest : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before the account and database are used.
    if (HasFatalFailure()) return;
    // The base fixture is the server's, not the GUI's, and GTK must be running before a grid can
    // be built.
    ASSERT_TRUE(tests::ensure_gtk());
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), log.uuid()), nullptr);
    grid = std::make_unique<DataGridView>();
    grid->initialize(setting::UserSetting::create(), true);
    grid->set_submit_mode("cache");
  }
  void TearDown() override {
    // The grid goes before the connection closes. TearDown also runs when SetUp stopped early,
    // hence the check for a connection that was never made.
    grid.reset();
    if (connection) connection->close();
    ServerTest::TearDown();
  }

  void load(const std::string& table) {
    model = connection->execute_as_model("SELECT * FROM `" + table + "`");
    grid->load(model);
  }
  // Saves the pending edits; returns the errors.
  std::vector<std::string> save(bool transaction = false) {
    // Collects the edits as statements, runs them and hands the outcomes back to apply() with the
    // same list of changes, so each row can be settled by its own result. A failed statement comes
    // back as an error text, and an empty result means that all was saved.
    auto changes = GridChanges::collect(*grid, *connection->builder());
    last_statements.clear();
    for (const auto& change : changes) last_statements.push_back(change.sql);
    return GridChanges::apply(
        *grid, changes, GridChanges::execute(*connection, GridChanges::statements(changes), transaction).outcomes);
  }
  // Changes a cell through edit() and update() instead of writing the row's value, so that the
  // version, the pre-edit copy and the dirty flag follow as they do for a user's edit.
  void set(const Glib::RefPtr<RowModel>& row, unsigned column, const std::string& text) {
    grid->edit(row);
    grid->update(row, column, static_cast<unsigned>(model->get_columns()[column]->get_data_type()), text);
  }

  tests::ServerLog log;
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<DataGridView> grid;
  Glib::RefPtr<orvandel::model::data::TableModel> model;
  // The SQL of the latest save(), for tests that check how a row is looked up.
  std::vector<std::string> last_statements;
};

TEST_F(GridSaveTest, RowVersionsFollowUpdatesAppendsAndDeletes) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40)); INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')");
  load("t");
  int changed = 0;
  grid->signal_data_changed().connect([&] { ++changed; });
  auto first = model->get_row(0);
  set(first, 1, "A");
  set(first, 1, "AA");
  EXPECT_EQ(first->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_EQ(grid->get_cache().size(), 1u) << "one pre-edit copy however often the row changes";
  EXPECT_EQ(IStorable::get_original(*first)->get_value_at(1)->to_string(), "a");
  grid->IStorable::append();
  auto appended = model->get_row(3);
  EXPECT_EQ(appended->get_version(), orvandel::model::data::ROW_INSERTED);
  set(appended, 0, "4");
  // The row stays INSERTED after its cell is set: as it is not in the table yet, an update would
  // find nothing.
  EXPECT_EQ(appended->get_version(), orvandel::model::data::ROW_INSERTED);
  EXPECT_EQ(grid->get_cache().size(), 1u) << "an appended row has no pre-edit copy";
  auto second = model->get_row(1);
  grid->delete_row(1);
  EXPECT_EQ(second->get_version(), orvandel::model::data::ROW_DELETED);
  // One copy for the updated first row and one for the deleted second row.
  EXPECT_EQ(grid->get_cache().size(), 2u);
  EXPECT_TRUE(grid->get_data_dirty());
  // Five operations so far: two edits, an append, an edit of the new row and a delete.
  EXPECT_GE(changed, 5);

  EXPECT_TRUE(save().empty());
  // Row 4 was given just an id, so its name is stored as NULL and printed as "-".
  EXPECT_EQ(sql("SELECT id, IFNULL(name,'-') FROM t ORDER BY id"), "1\tAA\n3\tc\n4\t-\n");
  EXPECT_EQ(first->get_version(), 0);
  EXPECT_TRUE(grid->get_cache().empty());
}

TEST_F(GridSaveTest, KeysComeFromThePrimaryOrUniqueKeyElseEveryColumnAndLimitOne) {
  // user_id ends in "id" but is no key: it must not find the row.
  sql("CREATE TABLE pk (user_id INT, id INT PRIMARY KEY, name VARCHAR(40));"
      "INSERT INTO pk VALUES (7,1,NULL),(7,2,'x');"
      "CREATE TABLE uk (user_id INT, code VARCHAR(10) NOT NULL, name VARCHAR(40), UNIQUE KEY (code));"
      "INSERT INTO uk VALUES (7,'a','one'),(7,'b','two');"
      "CREATE TABLE nk (user_id INT, name VARCHAR(40));"
      "INSERT INTO nk VALUES (7,NULL),(7,NULL)");
  // Both rows have user_id 7, so a lookup by that column would change the two of them. The new
  // text holds a quote, a backslash and double quotes, which the statement must escape.
  load("pk");
  set(model->get_row(0), 2, "it's \\ \"q\"");
  EXPECT_TRUE(save().empty());
  EXPECT_EQ(sql("SELECT id, IFNULL(name,'-') FROM pk ORDER BY id"), "1\tit's \\\\ \"q\"\n2\tx\n");

  load("uk");
  set(model->get_row(1), 2, "TWO");
  EXPECT_TRUE(save().empty());
  ASSERT_EQ(last_statements.size(), 1u);
  // The table has no primary key, so the unique column alone finds the row, without user_id or
  // name.
  EXPECT_NE(last_statements[0].find("WHERE `code`='b';"), std::string::npos) << last_statements[0];
  EXPECT_EQ(sql("SELECT code, name FROM uk ORDER BY code"), "a\tone\nb\tTWO\n");

  // Two equal rows: only one changes, found through NULL-safe comparison of its old NULL.
  load("nk");
  set(model->get_row(0), 1, "set");
  EXPECT_TRUE(save().empty());
  ASSERT_EQ(last_statements.size(), 1u);
  // With no key, the lookup by every column matches both rows, and the limit keeps the second one
  // unchanged.
  EXPECT_NE(last_statements[0].find("LIMIT 1"), std::string::npos) << last_statements[0];
  EXPECT_EQ(sql("SELECT IFNULL(name,'-') FROM nk ORDER BY name"), "-\nset\n");
  // A deleted row is found by its values as loaded, also after an edit.
  load("nk");
  auto row = model->get_row(0);
  set(row, 1, "changed");
  // The table still holds the loaded value here, as "changed" was not saved. A lookup by the
  // edited value would find no row and delete nothing.
  grid->delete_row(0);
  EXPECT_TRUE(save().empty());
  EXPECT_EQ(sql("SELECT COUNT(*) FROM nk"), "1\n");
}

TEST_F(GridSaveTest, AChangedKeyEditedTwiceFindsItsRow) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40)); INSERT INTO t VALUES (1,'a')");
  load("t");
  auto row = model->get_row(0);
  set(row, 0, "10");
  EXPECT_TRUE(save().empty());
  // The first save stored id 10. The next statement has to look for 10, not the loaded 1 or the
  // new 20, and the second edit must not replace that old key.
  grid->discard();
  set(row, 0, "20");
  set(row, 1, "b");
  EXPECT_TRUE(save().empty());
  EXPECT_EQ(sql("SELECT id, name FROM t"), "20\tb\n");
}

TEST_F(GridSaveTest, ARowThatIsNotFoundStaysPending) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40)); INSERT INTO t VALUES (1,'a'),(2,'b')");
  load("t");
  auto first = model->get_row(0);
  auto second = model->get_row(1);
  set(first, 1, "x");
  set(second, 1, "y");
  // Removes the row behind the grid's back, so the update of the second row matches nothing while
  // the first one succeeds.
  sql("DELETE FROM t WHERE id = 2");
  auto errors = save();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(first->get_version(), 0);
  EXPECT_EQ(second->get_version(), orvandel::model::data::ROW_UPDATED);
  EXPECT_TRUE(grid->get_data_dirty());

  // In a transaction nothing of a failed batch stays, and every row stays pending.
  set(first, 1, "z");
  errors = save(true);
  // The second row is still pending from before and fails again. That undoes the first row's "z"
  // as well, so both rows report an error and the table keeps "x".
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(sql("SELECT name FROM t"), "x\n");
  EXPECT_EQ(first->get_version(), orvandel::model::data::ROW_UPDATED);
}

TEST_F(GridSaveTest, AnOwnerPagesAResultThroughPageRequests) {
  // The series recurses 2500 deep, so the limit is raised well above that in the same call, before
  // the insert needs it.
  sql("SET SESSION max_recursive_iterations = 10000; CREATE TABLE t (n INT PRIMARY KEY);"
      "INSERT INTO t SELECT n FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2500) "
      "SELECT n FROM s) AS x");
  std::vector<std::string> clauses;
  // Plays the grid's owner: it turns a page request into a LIMIT clause, loads that page and
  // reports the totals back, from which the grid knows its page count. An empty clause means there
  // is nothing to load, and the page on show stays.
  auto show = [&](int page, int limit) {
    const std::string clause = GridPaging::limit_clause(page, limit);
    if (clause.empty()) return;
    clauses.push_back(clause);
    grid->load(connection->execute_as_model("SELECT * FROM t ORDER BY n " + clause + ";"));
    const std::int64_t rows = std::stoll(connection->execute_as_scalar("SELECT COUNT(*) FROM t")->to_string());
    grid->update_page_info(rows, limit, GridPaging::pages(rows, limit), page);
  };
  grid->signal_page_request().connect(show);
  show(1, 1000);
  EXPECT_EQ(grid->get_page_count(), 3);
  grid->page_last();
  // 2500 rows at 1000 a page make 3 pages. The last one skips 2 x 1000 rows and holds the
  // remaining 500, starting at 2001.
  EXPECT_EQ(clauses.back(), "LIMIT 1000 OFFSET 2000");
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 500u);
  EXPECT_EQ(grid->get_model_active()->get_value_at(0, 0)->to_string(), "2001");
  grid->page_next();
  EXPECT_EQ(grid->get_page_active(), 3);
  // The three clauses come from show(), page_last() and page_next(), which stays on page 3. A
  // limit of 0 rows adds none.
  grid->page_custom(0, "1");
  EXPECT_EQ(clauses.size(), 3u) << "a page of no rows is never asked for";
  // Page 3000000 skips 2999999 x 1000 rows, which is more than a 32-bit int can hold, as is the
  // row count below.
  EXPECT_EQ(GridPaging::offset(3000000, 1000), 2999999000LL);
  EXPECT_EQ(GridPaging::pages(5000000000LL, 1000), 5000000);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::grid_save_gui_test
