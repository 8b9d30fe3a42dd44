/*
 * Copies databases on a live server and checks both what arrives and what the run says about it. A
 * test fills the source with SQL, describes the copy as a map of `KIND|name|SETTING` keys, has
 * engine() build a Transfer from it, and runs that to its end before looking at results. It then
 * compares the target's rows and objects, by query or checksum, with the source, and reads the
 * counters and log lines of the progress record. The test that stops a run midway makes its own
 * record and a second thread, since the cancel has to come while handle() is busy.
 */
#include "vossa/transform/transfer.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"

namespace transfer_server_test {
namespace {

using orvandel::vossa::transform::Transfer;
using orvandel::vossa::transform::TransformOptions;

class TransferServer : public orvandel::tests::TransformServerTest {
protected:
  // Builds an engine from the keys and gives it both connections before initialize(); the caller
  // still has to run it, or may first cancel it or swap a connection.
  std::shared_ptr<Transfer> engine(const TransformOptions& options) {
    m_options = std::make_shared<TransformOptions>(options);
    auto transfer = Transfer::create(m_options);
    transfer->set_server_source(source_connection());
    transfer->set_server_target(target_connection());
    transfer->initialize();
    return transfer;
  }

  // Rows of the catalogue fixture's tables: quotes, backslashes, NULLs, multi-byte text, points.
  void fill_catalogue() {
    // Makes 40 rows whose values follow from i, so every run gets the same data. The note is NULL
    // for each fourth row, which makes 10 NULLs among 40.
    sql("INSERT INTO `region` (`country`, `code`, `name`, `price`, `ratio`, `created`, `note`, `shape`, `flag`) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
        "SELECT ELT(1 + i % 3, 'DE', 'FR', 'IT'), i, CONCAT('r\\'é\\\\', i), i * 1.25, i / 7, "
        "TIMESTAMP('2024-01-01 00:00:00.123') + INTERVAL i HOUR, IF(i % 4 = 0, NULL, CONCAT('note \"', i, '\"')), "
        "POINT(i, -i), i % 2 FROM n");
    // Country and code follow the same formula as in region, so each pair exists there: i = 1
    // gives code 2 and 'IT', just as row 2 of region has.
    sql("INSERT INTO `it's ``odd``` (`id`, `country`, `code`, `qty`, `mood`, `tags`, `label`, `blank`, `maybe`, "
        "`word`, `col``q'uote`) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
        "SELECT i, ELT(1 + (1 + i % 40) % 3, 'DE', 'FR', 'IT'), 1 + i % 40, 1 + i % 5,"
        " ELT(1 + i % 3, 'it''s', 'fine', 'a,b'), "
        "IF(i % 2, 'x', 'x,y''z'), IF(i % 3, NULL, 'tab\\there'), '', NULL, 'NULL', i * 10 FROM n");
  }

  std::shared_ptr<TransformOptions> m_options;
};

TEST_F(TransferServer, CopiesTheCatalogueWithItsRowsIntoAnotherDatabase) {
  // The fixture's script creates the tables, so it must run before the rows are filled in.
  load_catalogue(database());
  fill_catalogue();
  // An object in the way, which the drop before creating removes.
  sql_in(target(), "CREATE TABLE `region` (`x` INT); INSERT INTO `region` VALUES (1)");

  // A MODE key selects an object. With "false" the object is copied as it is; with "true" it comes
  // with settings of its own, here a new name, a column mapping, row conditions and a page size.
  auto transfer = engine({
      {"OPTION|SOURCE|DATABASE", database()},
      {"OPTION|RESULT|DROP_OBJECT", "true"},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|region|MODE", "false"},
      {"TABLE|it's `odd`|MODE", "true"},
      {"TABLE|it's `odd`|NAME", "odd copy"},
      {"TABLE|it's `odd`|FIELDS",
       "id=id;country=country;code=code;qty=quantity;mood=mood;label=label;maybe=maybe;"
       "col`q'uote=col`q'uote"},
      {"TABLE|it's `odd`|RECORDS", "`qty` > 2; `id` = 1"},
      {"TABLE|it's `odd`|BATCH", "4"},
      {"VIEW|v_cheap|MODE", "false"},
  });
  auto progress = run(*transfer);

  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  // The checksum covers the table's rows, so one lost NULL, byte or fraction of a second would
  // make the two figures differ.
  EXPECT_EQ(checksum(target(), "region"), checksum(database(), "region"));
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM `region`"), "40\n");

  // The mapped table: renamed, its columns kept or renamed, its rows filtered, read in pages of 4.
  EXPECT_EQ(sql_in(target(),
                   "SELECT `id`, `country`, `code`, `quantity`, `mood`, `label`, `maybe`, `col``q'uote` "
                   "FROM `odd copy` ORDER BY `code`, `id`"),
            sql("SELECT `id`, `country`, `code`, `qty`, `mood`, `label`, `maybe`, `col``q'uote` FROM `it's ``odd``` "
                "WHERE `qty` > 2 OR `id` = 1 ORDER BY `code`, `id`"));
  // Tags and word are missing from the mapping and qty has become quantity, so none of the three
  // names may exist in the copy.
  EXPECT_EQ(sql_in(target(),
                   "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                   "AND TABLE_NAME = 'odd copy' AND COLUMN_NAME IN ('tags', 'word', 'qty')"),
            "0\n");
  // The view reads the target's table, and the trigger came after the rows.
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM `v_cheap`"), sql("SELECT COUNT(*) FROM `v_cheap`"));
  // A view still reading the source database would return the same count, so the stored definition
  // itself is searched for the source's name.
  EXPECT_EQ(sql_in(target(),
                   "SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() "
                   "AND VIEW_DEFINITION LIKE " +
                       literal("%`" + database() + "`%")),
            "0\n");
  // Its trigger sets a column the mapping renamed: it is left out, and said so.
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()"),
            "0\n");
  EXPECT_NE(lines(*progress).find("left out of it's `odd`: trigger trg_it's"), std::string::npos);
  // A log line starts with a stamp such as "2024-01-01 00:00:00.123 ", which is 10 + 1 + 12 + 1 =
  // 24 characters; the text begins after it.
  EXPECT_EQ(progress->messages.back().substr(24), "Handle finished.");
}

// Kinds of rows that a text copy can bend: bytes, bits, zero keys of a counter, TIMESTAMP values,
// JSON, and a table without any key.
const char* const awkward_tables =
    "CREATE TABLE counted (id INT AUTO_INCREMENT PRIMARY KEY, at TIMESTAMP NULL, blob_value BLOB, bits BIT(5),"
    " doc JSON, f FLOAT, d DOUBLE, y YEAR, t TIME(2));"
    "INSERT INTO counted VALUES (0, '2024-03-31 02:30:00', X'00FF0A0D5C27', b'10101', '{\"a\": [1, \"x\"]}',"
    " 0.1, 1e300, 2024, '-12:30:00.25'), (5, NULL, '', NULL, NULL, NULL, NULL, NULL, NULL);"
    "CREATE TABLE loose (a INT, b VARCHAR(10));"
    "INSERT INTO loose VALUES (1, 'x'), (1, 'x'), (NULL, NULL), (2, 'tab\\tnl\\n');";

TEST_F(TransferServer, CopiesAwkwardValuesAndTablesWithoutKeys) {
  sql(awkward_tables);
  for (bool one_connection : {false, true}) {
    // These options do not ask for existing objects to be dropped, so the second pass needs the
    // first one's tables out of its way.
    sql_in(target(), "DROP TABLE IF EXISTS counted, loose");
    auto transfer = engine({
        {"OPTION|SOURCE|DATABASE", database()},
        {"SCHEMA|" + database() + "|MODE", "true"},
        {"SCHEMA|" + database() + "|NAME", target()},
        {"TABLE|counted|MODE", "false"},
        {"TABLE|loose|MODE", "true"},
        {"TABLE|loose|BATCH", "0x2"},
    });
    // Two databases of one server through one connection: the rows are read whole, not streamed.
    if (one_connection) transfer->set_server_target(source_connection());
    auto progress = run(*transfer);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    // The table without a key holds the row (1, 'x') twice. The checksum tells if reading it in
    // pages lost one of them or brought one back again.
    for (const char* table : {"counted", "loose"})
      EXPECT_EQ(checksum(target(), table), checksum(database(), table)) << table << " " << one_connection;
  }
}

// The condition on t1 names a column that does not exist, so its copy fails, while t2 has nothing
// wrong with it. The CONTINUE flag alone decides whether t2 still gets its row.
TEST_F(TransferServer, AFailedTableEndsTheRunUnlessToldToGoOn) {
  sql("CREATE TABLE t1 (id INT PRIMARY KEY); CREATE TABLE t2 (id INT PRIMARY KEY);"
      "INSERT INTO t1 VALUES (1), (2); INSERT INTO t2 VALUES (3)");
  for (const std::string flag : {"false", "true"}) {
    sql_in(target(), "DROP TABLE IF EXISTS t1, t2");
    auto transfer = engine({
        {"OPTION|SOURCE|DATABASE", database()},
        {"OPTION|RESULT|CONTINUE", flag},
        {"SCHEMA|" + database() + "|MODE", "true"},
        {"SCHEMA|" + database() + "|NAME", target()},
        {"TABLE|t1|MODE", "true"},
        {"TABLE|t1|RECORDS", "no_such_column = 1"},
        {"TABLE|t2|MODE", "false"},
    });
    auto progress = run(*transfer);
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(progress->error, 1u) << lines(*progress);
    // With "false" the count is 0 and not an error, so t2 was already created when the rows of t1
    // failed: tables come before any data.
    EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM t2"), flag == "true" ? "1\n" : "0\n") << flag;
    // The 18 characters after the stamp are the length of "Process is broken:", the start of the
    // last line when the run gave up. A run that goes on must end otherwise, though it too counts
    // one error.
    EXPECT_EQ(progress->messages.back().substr(24, 18) == "Process is broken:", flag == "false") << lines(*progress);
  }
}

TEST_F(TransferServer, LeavesOutWhatIsNotSelectedAndTurnsAViewIntoATable) {
  // Each kind of omission has its case: the table skipped gets no key at all, and the column
  // secret is absent from the mapping of kept.
  sql("CREATE TABLE kept (id INT PRIMARY KEY, name VARCHAR(10), secret VARCHAR(10));"
      "CREATE TABLE skipped (id INT); CREATE VIEW shown AS SELECT id, UPPER(name) AS name FROM kept;"
      "INSERT INTO kept VALUES (1, 'a', 's1'), (2, 'b', 's2')");
  auto transfer = engine({
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|kept|MODE", "true"},
      {"TABLE|kept|FIELDS", "id=id;name=label"},
      {"VIEW|shown|MODE", "true"},
      {"VIEW|shown|NAME", "shown_rows"},
      {"VIEW|shown|VIEW2TABLE", "true"},
  });
  auto progress = run(*transfer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(sql_in(target(),
                   "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES "
                   "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME"),
            "kept\tBASE TABLE\nshown_rows\tBASE TABLE\n");
  // SELECT * shows two values for each row, so secret is gone from the table's definition and not
  // merely emptied.
  EXPECT_EQ(sql_in(target(), "SELECT * FROM kept ORDER BY id"), "1\ta\n2\tb\n");
  // The view reads kept.name, a column the target knows as label, so these rows can only come from
  // the view in the source. In the target they are stored in a base table.
  EXPECT_EQ(sql_in(target(), "SELECT * FROM shown_rows ORDER BY id"), "1\tA\n2\tB\n");
}

TEST_F(TransferServer, ACancelledRunStopsBeforeItsNextStep) {
  sql("CREATE TABLE t1 (id INT PRIMARY KEY); INSERT INTO t1 VALUES (1)");
  auto transfer = engine({
      {"OPTION|SOURCE|DATABASE", database()},
      {"OPTION|RESULT|CONTINUE", "true"},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|t1|MODE", "false"},
  });
  // The cancel comes before handle(), so the start of a run must not clear it. CONTINUE is "true"
  // to show that going on after errors does not extend to a cancelled run.
  transfer->cancel();
  auto progress = run(*transfer);
  EXPECT_TRUE(progress->finished);
  EXPECT_GE(progress->error, 1u);
  EXPECT_EQ(progress->messages.back().substr(24), "Process is broken: Cancelled.") << lines(*progress);
  // An empty answer means that not even the table was created.
  EXPECT_EQ(sql_in(target(), "SHOW TABLES"), "");
}

// Stops a run inside the second of three tables, so that the closing summary has to show one table
// complete, one partial and one not started.
TEST_F(TransferServer, AStoppedRunTellsWhatEachTargetTableHolds) {
  // The big table holds 100,000 rows of 250 characters, about 25 MB, which leaves the other thread
  // time to cancel during the copy. The rows come from MariaDB's sequence tables.
  sql("CREATE TABLE a_first (id INT PRIMARY KEY); INSERT INTO a_first VALUES (1), (2), (3);"
      "CREATE TABLE b_big (id INT PRIMARY KEY, pad VARCHAR(300));"
      "INSERT INTO b_big SELECT seq, REPEAT('x', 250) FROM seq_1_to_100000;"
      "CREATE TABLE c_after (id INT PRIMARY KEY); INSERT INTO c_after VALUES (1)");
  auto transfer = engine({
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|a_first|MODE", "false"},
      {"TABLE|b_big|MODE", "false"},
      {"TABLE|c_after|MODE", "false"},
  });
  // The record is made here rather than by run(), because the stopping thread needs it before
  // handle() starts.
  auto progress = orvandel::vossa::contracts::ThreadProgress::create();
  transfer->set_progress(progress);
  // Stop, as the page's button does, once the big table's first rows are written: the progress
  // tells them as the run's activity, not as a line each.
  const std::string first = "transfer data " + database() + ".b_big......";
  std::string seen;
  std::thread stopper([&] {
    // The deadline keeps join() below from waiting for ever if the expected activity never shows
    // up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      {
        // The run changes the record on another thread, so activity and finished are read only
        // under the engine's progress lock, which is released before each sleep to let the run go
        // on.
        std::lock_guard lock(transfer->get_progress_lock());
        // Matches only at position 0, so the activity must start with this table's text; the row
        // count follows it.
        if (progress->activity.rfind(first, 0) == 0) {
          seen = progress->activity;
          transfer->cancel();
          return;
        }
        // A run that ends without showing the activity ends the polling too, instead of using up
        // the 60 seconds.
        if (progress->finished) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  transfer->handle();
  // Waiting for the thread comes before any look at `seen`, which that thread writes; after this
  // line nothing else touches it or the record.
  stopper.join();

  const std::string text = lines(*progress);
  // Counted in the database itself, so the summary is held against the rows really stored and not
  // against the run's own counter.
  const std::string written = sql_in(target(), "SELECT COUNT(*) FROM b_big");
  ASSERT_NE(written, "100000\n") << "the run was not stopped inside the big table";
  EXPECT_NE(text.find("Target tables:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    " + target() + ".a_first: complete, 3 rows\n"), std::string::npos) << text;
  // The client's output ends with a line break, which is cut off before the number goes into the
  // expected text: "1500\n" becomes "1500".
  EXPECT_NE(
      text.find("    " + target() + ".b_big: partial, " + written.substr(0, written.size() - 1) + " rows written\n"),
      std::string::npos)
      << written << text;
  EXPECT_NE(text.find("    " + target() + ".c_after: not started\n"), std::string::npos) << text;
  // Progress shows from the first rows, not after megabytes of them, and adds no line of its own.
  ASSERT_FALSE(seen.empty()) << text;
  // What follows the prefix begins with the row count, and stoul() stops at the first character
  // that is not a digit.
  EXPECT_LT(std::stoul(seen.substr(first.size())), 2000u) << seen;
  EXPECT_EQ(text.find(first), std::string::npos) << text;
  // Lines name each table once by its database, and the emptied table is the target's.
  EXPECT_EQ(text.find(database() + "." + database() + "."), std::string::npos) << text;
  EXPECT_NE(text.find("truncate table: " + target() + ".b_big......[done]"), std::string::npos) << text;
  // The reading sessions let the source go with the run: no statement of theirs holds its tables.
  sql("SET STATEMENT lock_wait_timeout = 10 FOR ALTER TABLE b_big COMMENT 'free'");
}

// Each object is one step and one line of the log, however many statements and rows it takes:
// a trigger, made in its own mode and character set, is one "create trigger" line.
TEST_F(TransferServer, ARunThatEndsWellListsNoTables) {
  sql("CREATE TABLE t1 (id INT PRIMARY KEY, n INT); INSERT INTO t1 (id) VALUES (1), (2), (3);"
      "CREATE TRIGGER t1_bi BEFORE INSERT ON t1 FOR EACH ROW SET NEW.n = NEW.id * 2");
  auto transfer = engine({
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|t1|MODE", "false"},
  });
  auto progress = run(*transfer);
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(text.find("Target tables:"), std::string::npos) << text;
  // Counts the places where a text occurs, so that a step logged twice fails the test just as a
  // missing one does.
  auto count = [&](const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("create trigger......[done]"), 1u) << text;
  EXPECT_EQ(count("create table......[done]"), 1u) << text;
  // The log line of a copied table says "transfer table data", unlike the "transfer data" of the
  // passing activity, so this counts finished tables.
  EXPECT_EQ(count("transfer table data "), 1u) << text;
  EXPECT_NE(text.find("......3 rows [done]"), std::string::npos) << text;
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()"),
            "1\n");
}

}  // namespace
}  // namespace transfer_server_test
