#include "vossa/transform/userdata_synchronizer.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/support/collation_rows.hpp"
#include "tests/vossa/transform/userdata_synchronizer_fixture.hpp"
#include "vossa/contracts/thread_progress.hpp"

namespace userdata_synchronizer_server_test {
namespace {

using orvandel::model::data::DataSetModel;
using orvandel::tests::UserdataSynchronizerServer;
using orvandel::vossa::transform::TransformOptions;
using orvandel::vossa::transform::UserdataSynchronizer;

TEST_F(UserdataSynchronizerServer, InsertsUpdatesAndDeletesUntilTheTablesAreEqual) {
  // Deleting an order on the target would cascade to its lines; the patch must not lose any.
  sql("DELETE FROM order_items WHERE order_id IN (3, 4); DELETE FROM orders WHERE id IN (3, 4);"
      "UPDATE customers SET full_name = 'It''s \\\\ me', notes = NULL WHERE id IN (7, 8);"
      "UPDATE customers SET notes = 'now set' WHERE id = 9;"
      "UPDATE products SET price = price + 1 WHERE id % 50 = 0;"
      "INSERT INTO customers (id, email, full_name, country, created_at) VALUES "
      "(1001, 'new@example.com', 'Névé', 'FR', '2025-02-03 04:05:06');"
      "INSERT INTO orders (id, customer_id, ordered_at) VALUES (3001, 1001, '2025-03-01 00:00:00');"
      "INSERT INTO order_items VALUES (3001, 1, 5, 2, 9.99), (3001, 2, 6, 1, 0.01);");
  sql_in(target(),
         "DELETE FROM order_items WHERE order_id = 10 AND line_no = 2;"
         "INSERT INTO products (id, sku, name, price) VALUES (999, 'SKU-X', 'extra', 1);");

  auto synchronizer = engine();
  auto preview = synchronizer->preview();
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<DataSetModel>>(preview));
  EXPECT_EQ(std::get<std::shared_ptr<DataSetModel>>(preview)->get_tables().size(), 4u);
  auto script = synchronizer->generate();
  EXPECT_FALSE(script.empty());
  // customers: 1 insert, 3 updates; products: 1 delete (999) and the price changes; order_items:
  // lines of 3001 in, lines of orders 3 and 4 out, line 10/2 back in.
  std::map<std::string, UserdataSynchronizer::TableSummary> summaries;
  for (const auto& summary : synchronizer->summaries()) summaries[summary.source] = summary;
  ASSERT_EQ(summaries.count("customers"), 1u);
  const auto& customers = summaries.at("customers");
  EXPECT_EQ(customers.target, "customers");
  EXPECT_EQ(customers.inserts, 1u);
  EXPECT_EQ(customers.updates, 3u);
  EXPECT_EQ(customers.deletes, 0u);
  EXPECT_EQ(customers.identical + customers.updates, customers.target_rows->get_n_rows());
  ASSERT_EQ(summaries.count("products"), 1u);
  EXPECT_EQ(summaries.at("products").deletes, 1u);
  EXPECT_EQ(summaries.at("products").inserts, 0u);
  EXPECT_GT(summaries.at("products").updates, 0u);
  EXPECT_GT(summaries.at("order_items").deletes, 0u);
  EXPECT_EQ(summaries.at("order_items").inserts, 3u);

  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->processed, 4u) << lines(*progress);
  expect_equal_tables();

  auto again = engine();
  EXPECT_EQ(again->generate(), std::vector<std::string>{});
  auto idle = run(*again);
  EXPECT_TRUE(idle->finished);
  EXPECT_EQ(idle->total, 0u);
}

TEST_F(UserdataSynchronizerServer, ASelectionKeyPairsATableWithAnotherTargetTable) {
  sql("CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO people VALUES (1, 'a'), (2, 'b')");
  sql_in(target(),
         "CREATE TABLE persons (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO persons VALUES (2, 'x'), (3, 'c');"
         "CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20))");
  auto synchronizer = engine({{"OPTION|TABLE|people", "persons"}});
  auto summaries = synchronizer->summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].source, "people");
  EXPECT_EQ(summaries[0].target, "persons");
  EXPECT_EQ(summaries[0].inserts + summaries[0].updates + summaries[0].deletes, 3u);
  synchronizer->set_excluded({"persons"});
  EXPECT_TRUE(synchronizer->generate().empty());
  synchronizer->set_excluded({});
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(checksum(target(), "persons"), checksum(database(), "people"));
  // The table of the same name was not the one chosen.
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM people"), "0\n");
}

TEST_F(UserdataSynchronizerServer, TablesWithoutKeysPairRowsByAllTheirColumns) {
  const std::string table = "CREATE TABLE log (at DATETIME, what VARCHAR(20), bytes VARBINARY(8), n FLOAT);";
  sql(table +
      "INSERT INTO log VALUES ('2024-01-01', 'a', X'00FF', 1.5), ('2024-01-01', 'a', X'00FF', 1.5),"
      "('2024-01-02', NULL, NULL, NULL), ('2024-01-03', 'c', X'', -2)");
  sql_in(target(), table +
                       "INSERT INTO log VALUES ('2024-01-01', 'a', X'00FF', 1.5),"
                       "('2024-01-02', NULL, NULL, NULL), ('2024-01-02', NULL, NULL, NULL),"
                       "('2024-01-03', 'c', X'01', -2)");
  auto synchronizer = engine({{"OPTION|TABLE|log", ""}});
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  EXPECT_EQ(checksum(target(), "log"), checksum(database(), "log"));
  EXPECT_TRUE(engine({{"OPTION|TABLE|log", ""}})->generate().empty());
}

// Rows its collations hold equal to others ('A' and 'a', 'x ' and 'x', 'é' and 'e'): the target
// ends equal to the source byte for byte, the rows the source did not change untouched.
TEST_F(UserdataSynchronizerServer, RowsWithoutAKeyAreWrittenByTheirBytes) {
  namespace collation_rows = orvandel::tests::collation_rows;
  auto changed = collation_rows::rows();
  changed[1].label = "50";
  changed[3].label = "51";
  changed[7].l1 = "4162";
  changed.erase(changed.begin() + 5);
  sql(collation_rows::create("nokey") + "; " + collation_rows::insert("nokey", changed));
  sql_in(target(), collation_rows::create("nokey") + "; " + collation_rows::insert("nokey", collation_rows::rows()));
  auto progress = run(*engine({{"OPTION|TABLE|nokey", ""}}));
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  EXPECT_EQ(collation_rows::lines(sql_in(target(), collation_rows::shown("nokey"))), collation_rows::lines(changed));
  EXPECT_TRUE(engine({{"OPTION|TABLE|nokey", ""}})->generate().empty());
}

// A row another session deleted since the comparison: the run's UPDATE finds nothing, which is told
// as a warning with a query for the row, and every table is still written. A row the run was to
// delete and another session deleted first ends as meant: no warning.
TEST_F(UserdataSynchronizerServer, ARowGoneSinceTheComparisonIsAWarningAndEveryTableIsWritten) {
  sql("UPDATE customers SET notes = 'x' WHERE id = 1; UPDATE products SET stock = 1 WHERE id = 1;"
      "CREATE TABLE gone (id INT PRIMARY KEY); INSERT INTO gone VALUES (1)");
  sql_in(target(), "CREATE TABLE gone (id INT PRIMARY KEY); INSERT INTO gone VALUES (1), (2)");
  auto synchronizer = engine();
  sql_in(target(), "DELETE FROM customers WHERE id = 1; DELETE FROM gone WHERE id = 2");
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->processed, 3u) << text;
  EXPECT_NE(text.find("gone: written, 0 inserted, 0 updated, 0 deleted"), std::string::npos) << text;
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id) FROM gone"), "1\n");
  EXPECT_EQ(progress->warning, 1u) << text;
  EXPECT_NE(text.find(".customers: 1 row read back otherwise than the source holds them"), std::string::npos) << text;
  EXPECT_NE(text.find("SELECT * FROM `" + target() + "`.`customers` WHERE `id` IN (1);"), std::string::npos) << text;
  EXPECT_NE(text.find("customers: written with warnings, 0 inserted, 0 updated, 0 deleted; 1 to look at above"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("products: written, 0 inserted, 1 updated, 0 deleted"), std::string::npos) << text;
  EXPECT_NE(text.find("orders: nothing to write"), std::string::npos) << text;
  EXPECT_EQ(progress->messages.back().substr(24), "Synchronize data......[done, with warnings]");
}

// A statement the server refuses stops its table, named with its statement, and its transaction
// leaves it as it was; the tables after it run only when the user said to go on (without the switch
// the run stops), and the end lines tell each table's outcome.
TEST_F(UserdataSynchronizerServer, AFailedTableIsLeftAsItWasAndTheRunGoesOnOnlyWhenAsked) {
  sql("CREATE TABLE a_ok (id INT PRIMARY KEY, v INT); INSERT INTO a_ok VALUES (1, 1);"
      "CREATE TABLE b_bad (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO b_bad VALUES (1, 'good'), (2, 'bad');"
      "CREATE TABLE c_after (id INT PRIMARY KEY); INSERT INTO c_after VALUES (1), (2)");
  struct Case {
    const char* go_on;  // "OPTION|RESULT|CONTINUE", or null for none
    const char* c_after;
    const char* last;
    std::uint64_t processed;
  };
  for (const auto& c : {Case{"true", "c_after: written, 2 inserted, 0 updated, 0 deleted",
                             "Synchronize data......[1 of 3 tables failed]", 2},
                        Case{"false", "c_after: not attempted", "Process is broken: ", 1},
                        Case{nullptr, "c_after: not attempted", "Process is broken: ", 1}}) {
    SCOPED_TRACE(c.go_on ? c.go_on : "none");
    sql_in(target(),
           "DROP TABLE IF EXISTS a_ok, b_bad, c_after; CREATE TABLE a_ok (id INT PRIMARY KEY, v INT);"
           "CREATE TABLE b_bad (id INT PRIMARY KEY, v VARCHAR(10), CHECK (v <> 'bad')) ENGINE=InnoDB;"
           "CREATE TABLE c_after (id INT PRIMARY KEY)");
    TransformOptions options{{"OPTION|TABLE|a_ok", ""}, {"OPTION|TABLE|b_bad", ""}, {"OPTION|TABLE|c_after", ""}};
    if (c.go_on) options["OPTION|RESULT|CONTINUE"] = c.go_on;
    auto synchronizer = engine(options);
    std::vector<std::string> order;
    for (const auto& summary : synchronizer->summaries()) order.push_back(summary.target);
    ASSERT_EQ(order, (std::vector<std::string>{"a_ok", "b_bad", "c_after"}));
    auto progress = run(*synchronizer);
    const std::string text = lines(*progress);
    // Every table with changes counts, reached or not.
    EXPECT_EQ(progress->total, 3u) << text;
    EXPECT_EQ(progress->processed, c.processed) << text;
    EXPECT_EQ(progress->error, 1u) << text;
    // The good row went in before the bad one was refused, and went with the transaction.
    EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM b_bad"), "0\n");
    EXPECT_NE(text.find("......[failed] left as it was\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INSERT INTO `" + target() + "`.`b_bad` (`id`, `v`) VALUES (2, 'bad')"), std::string::npos)
        << text;
    EXPECT_NE(text.find("a_ok: written, 1 inserted, 0 updated, 0 deleted"), std::string::npos) << text;
    const auto failed = text.find("b_bad: failed, left as it was: ");
    ASSERT_NE(failed, std::string::npos) << text;
    EXPECT_LT(text.find("CONSTRAINT", failed), text.find('\n', failed)) << text;
    EXPECT_NE(text.find(c.c_after), std::string::npos) << text;
    EXPECT_EQ(progress->messages.back().substr(24, std::string(c.last).size()), c.last);
  }
}

// A table refused half-way through its patch (its 3rd of 5 statements: after two deletes, the first
// update) is exactly as it was where its engine has transactions; elsewhere its end line says how
// far it was written.
TEST_F(UserdataSynchronizerServer, ATableRefusedHalfWayIsAsItWasOrSaysHowFarItWasWritten) {
  struct Case {
    const char* engine;
    const char* rows;  // of the target after the run
    const char* told;
  };
  for (const auto& c :
       {Case{"InnoDB", "1a,2a,3a,4a", "half: failed, left as it was: "},
        Case{"MyISAM", "3a,4a", "half: failed, partly written, 0 inserted, 0 updated, 2 deleted of 5 changes: "}}) {
    SCOPED_TRACE(c.engine);
    const std::string table =
        std::string("DROP TABLE IF EXISTS half; CREATE TABLE half (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=") +
        c.engine + ";";
    sql(table + "INSERT INTO half VALUES (3, 'bad'), (4, 'b'), (5, 'b')");
    sql_in(target(), table + "ALTER TABLE half ADD CHECK (v <> 'bad');" +
                         "INSERT INTO half VALUES (1, 'a'), (2, 'a'), (3, 'a'), (4, 'a')");
    const std::string before = checksum(target(), "half");
    auto synchronizer = engine({{"OPTION|TABLE|half", ""}});
    ASSERT_EQ(synchronizer->generate().size(), 5u);
    auto progress = run(*synchronizer);
    const std::string text = lines(*progress);
    EXPECT_EQ(progress->error, 1u) << text;
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_NE(text.find("SET `v`='bad' WHERE `id`=3"), std::string::npos) << text;
    EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id, v ORDER BY id) FROM half"), std::string(c.rows) + "\n");
    if (std::string(c.engine) == "InnoDB") {
      EXPECT_EQ(checksum(target(), "half"), before);
    }
    // The session is back in autocommit: nothing of the run waits for a commit.
    EXPECT_EQ(target_connection()->execute_as_scalar("SELECT @@autocommit")->to_string(), "1");
  }
}

// A table that held nothing loads in several loads of one transaction (foreign key checks off: the
// lines come before their orders): every row in, or, where one of a later load is refused, none.
TEST_F(UserdataSynchronizerServer, ATableThatHeldNothingLoadsAllOrNothing) {
  const std::string tables =
      "DROP TABLE IF EXISTS a_lines, z_orders; CREATE TABLE z_orders (id INT PRIMARY KEY);"
      "CREATE TABLE a_lines (id INT PRIMARY KEY, order_id INT NOT NULL, note VARCHAR(200),"
      " FOREIGN KEY (order_id) REFERENCES z_orders (id));";
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a row refused" : "every row taken");
    sql(tables +
        "INSERT INTO z_orders SELECT seq FROM seq_1_to_10;"
        "INSERT INTO a_lines SELECT seq, seq % 10 + 1, CONCAT(IF(seq = 19000, 'bad', 'ok'), REPEAT('n', 150))"
        " FROM seq_1_to_20000");
    sql_in(target(), tables + (refused ? "ALTER TABLE a_lines ADD CHECK (note NOT LIKE 'bad%')" : ""));
    auto progress = run(*engine({{"OPTION|TABLE|a_lines", ""}, {"OPTION|TABLE|z_orders", ""}}));
    const std::string text = lines(*progress);
    if (!refused) {
      EXPECT_EQ(progress->error, 0u) << text;
      EXPECT_EQ(progress->warning, 0u) << text;
      EXPECT_EQ(checksum(target(), "a_lines"), checksum(database(), "a_lines"));
      EXPECT_EQ(checksum(target(), "z_orders"), checksum(database(), "z_orders"));
      continue;
    }
    EXPECT_EQ(progress->error, 1u) << text;
    EXPECT_NE(text.find("a_lines: failed, left as it was"), std::string::npos) << text;
    EXPECT_NE(text.find("(19000, 1, 'badnnn"), std::string::npos) << text;
    EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM a_lines"), "0\n");
  }
}

// Stop while a table is written: the table is left as it was, the run says it was stopped, and
// nothing counts as failed.
TEST_F(UserdataSynchronizerServer, AStopWhileATableIsWrittenIsToldAsStoppedAndLeavesItAsItWas) {
  const std::string table = "CREATE TABLE slow (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;";
  sql(table +
      "INSERT INTO slow VALUES (1, 1), (2, 1), (3, 1); CREATE TABLE then_more (id INT PRIMARY KEY);"
      "INSERT INTO then_more VALUES (1)");
  sql_in(target(),
         table + "INSERT INTO slow VALUES (1, 0), (2, 0), (3, 0); CREATE TABLE then_more (id INT PRIMARY KEY)");
  auto synchronizer =
      engine({{"OPTION|TABLE|slow", ""}, {"OPTION|TABLE|then_more", ""}, {"OPTION|RESULT|CONTINUE", "true"}});
  // Another session holds row 2: the run's second UPDATE waits for it.
  auto locker = open(target());
  locker->execute_no_query("START TRANSACTION");
  locker->execute_no_query("SELECT * FROM slow WHERE id = 2 FOR UPDATE");
  auto progress = orvandel::vossa::contracts::ThreadProgress::create();
  synchronizer->set_progress(progress);
  std::thread runner([&] { synchronizer->handle(); });
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    waiting = sql_in(target(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'UPDATE %slow%'") !=
              "0\n";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  synchronizer->cancel();
  locker->execute_no_query("ROLLBACK");
  runner.join();
  locker->close();
  ASSERT_TRUE(waiting);
  const std::string text = lines(*progress);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(text.find("failed"), std::string::npos) << text;
  EXPECT_NE(text.find("slow......[stopped] left as it was"), std::string::npos) << text;
  EXPECT_NE(text.find("slow: stopped, left as it was"), std::string::npos) << text;
  EXPECT_NE(text.find("then_more: not attempted"), std::string::npos) << text;
  EXPECT_EQ(progress->messages.back().substr(24), "Synchronize data......[stopped by the user]");
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(v) FROM slow"), "0,0,0\n");
}

TEST_F(UserdataSynchronizerServer, ARunWithNothingReadIsAFailure) {
  auto options = std::make_shared<TransformOptions>();
  auto synchronizer = UserdataSynchronizer::create(options);
  synchronizer->set_server_source(source_connection());
  synchronizer->set_server_target(target_connection());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(synchronizer->preview()));
  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 1u);
  EXPECT_EQ(progress->messages.back().substr(24), "Process is broken: Nothing was read to compare.");

  // Tables on one side only: nothing pairs, and the run says so instead of reading as done.
  sql("CREATE TABLE only_here (id INT PRIMARY KEY); INSERT INTO only_here VALUES (1)");
  auto lonely = engine({{"OPTION|TABLE|only_here", ""}});
  EXPECT_TRUE(lonely->summaries().empty());
  auto none = run(*lonely);
  EXPECT_TRUE(none->finished);
  EXPECT_EQ(none->error, 1u);
  EXPECT_EQ(none->messages.back().substr(24), "Process is broken: No table pair was compared.");
}

// Rows go in multi-row statements; a rejected one is resent row by row, so that its bad row is the
// one named. The rows before it stay only where the engine has no transactions.
TEST_F(UserdataSynchronizerServer, AnInsertThatFailsIsNamedAndTheRowsBeforeItStayOnlyWithoutTransactions) {
  for (const auto& [engine_name, kept] : {std::pair{"InnoDB", "NULL\n"}, std::pair{"MyISAM", "1,2\n"}}) {
    SCOPED_TRACE(engine_name);
    const std::string table =
        std::string("DROP TABLE IF EXISTS pairs; CREATE TABLE pairs (id INT PRIMARY KEY, b VARCHAR(10)) ENGINE=") +
        engine_name + ";";
    sql(table + "INSERT INTO pairs VALUES (1, 'a'), (2, 'b'), (3, 'bad'), (4, 'd'), (5, 'e')");
    sql_in(target(), table + "ALTER TABLE pairs ADD CHECK (b <> 'bad')");
    auto progress = run(*engine({{"OPTION|TABLE|pairs", ""}}));
    EXPECT_EQ(progress->error, 1u) << lines(*progress);
    EXPECT_NE(lines(*progress).find("VALUES (3, 'bad')"), std::string::npos) << lines(*progress);
    EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id ORDER BY id) FROM pairs"), kept);
  }
}

// A warning's query finds every row it counts, however many.
TEST_F(UserdataSynchronizerServer, AWarningsQueryFindsEveryRowItCounts) {
  sql("CREATE TABLE many (id INT PRIMARY KEY, v INT); INSERT INTO many SELECT seq, seq FROM seq_1_to_120");
  sql_in(target(),
         "CREATE TABLE many (id INT PRIMARY KEY, v INT);"
         "CREATE TRIGGER doubled BEFORE INSERT ON many FOR EACH ROW SET NEW.v = NEW.v * 2");
  auto progress = run(*engine({{"OPTION|TABLE|many", ""}}));
  const std::string text = lines(*progress);
  const std::string query = query_told(text, "many: 120 rows read back otherwise than the source holds them");
  ASSERT_FALSE(query.empty()) << text;
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM (" + query + ") found"), "120\n");
}

// What the comparison keeps in memory is what the pages show: the first rows, not the table.
TEST_F(UserdataSynchronizerServer, TheComparisonKeepsTheDifferencesAndTheFirstRowsOnly) {
  const unsigned shown = UserdataSynchronizer::PREVIEW_ROWS;
  sql("CREATE TABLE big (id INT PRIMARY KEY, v INT); INSERT INTO big SELECT seq, seq FROM seq_1_to_5000");
  sql_in(target(),
         "CREATE TABLE big (id INT PRIMARY KEY, v INT); INSERT INTO big SELECT seq, seq FROM seq_1_to_5000;"
         "UPDATE big SET v = 0 WHERE id IN (10, 4000); DELETE FROM big WHERE id = 4500;"
         "INSERT INTO big VALUES (6000, 1)");
  auto synchronizer = engine({{"OPTION|TABLE|big", ""}});
  const auto summaries = synchronizer->summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].identical, 4997u);
  EXPECT_EQ(summaries[0].differences->get_n_rows(), 4u);
  EXPECT_EQ(summaries[0].updates + summaries[0].inserts + summaries[0].deletes, 4u);
  // The first rows of each side, one of them updated; the rows past them are counted only.
  EXPECT_EQ(summaries[0].target_rows->get_n_rows(), shown);
  EXPECT_EQ(summaries[0].source_rows->get_n_rows(), shown);
}

// Both sides are read in key order and merged: keys the server's collation sorts otherwise than
// their bytes (case-insensitive, accented), numbers whose text sorts otherwise than their value, a
// composite key, and a target on the same connection as the source, all pair exactly.
TEST_F(UserdataSynchronizerServer, KeysPairExactlyWhateverTheCollationSorts) {
  const std::string table =
      "DROP TABLE IF EXISTS tags; CREATE TABLE tags (name VARCHAR(10) COLLATE utf8mb4_general_ci, n INT, "
      "v VARCHAR(10), PRIMARY KEY (name, n)) CHARACTER SET utf8mb4;";
  for (bool same_connection : {false, true}) {
    SCOPED_TRACE(same_connection ? "one connection" : "two connections");
    sql(table +
        "INSERT INTO tags VALUES ('a', 1, 'x'), ('B', 1, 'x'), ('b', 2, 'x'), ('\xc3\xa9t\xc3\xa9', 1, 'x'),"
        "('Z', 9, 'x'), ('Z', 10, 'x'), ('Z', 100, 'x')");
    sql_in(target(), table +
                         "INSERT INTO tags VALUES ('a', 1, 'x'), ('B', 1, 'y'), ('b', 2, 'x'), ('c', 1, 'x'),"
                         "('Z', 9, 'x'), ('Z', 10, 'x'), ('Z', 100, 'x')");
    auto synchronizer = engine({{"OPTION|TABLE|tags", ""}}, same_connection ? source_connection() : nullptr);
    const auto summaries = synchronizer->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].updates, 1u);
    EXPECT_EQ(summaries[0].inserts, 1u);
    EXPECT_EQ(summaries[0].deletes, 1u);
    EXPECT_EQ(summaries[0].identical, 5u);
    auto progress = run(*synchronizer);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(progress->warning, 0u) << lines(*progress);
    EXPECT_EQ(checksum(target(), "tags"), checksum(database(), "tags"));
    EXPECT_TRUE(
        engine({{"OPTION|TABLE|tags", ""}}, same_connection ? source_connection() : nullptr)->generate().empty());
  }
}

// A trigger of the target rewrites what the patch writes: it is named before the run, and the rows
// it changed are a warning with a query that finds them; the tables are written all the same.
TEST_F(UserdataSynchronizerServer, RowsATriggerRewritesAreAWarningAndItsTableIsNamedFirst) {
  sql("CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20), at DATE);"
      "INSERT INTO notes VALUES (1, 'one', '2024-01-01'), (2, 'two', '2024-01-02'), (3, 'three', '2024-01-03');"
      "CREATE TABLE plain (id INT PRIMARY KEY); INSERT INTO plain VALUES (1), (2)");
  sql_in(target(),
         "CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20), at DATE);"
         "INSERT INTO notes VALUES (1, 'one', '2024-01-01');"
         "CREATE TRIGGER stamp BEFORE INSERT ON notes FOR EACH ROW SET NEW.at = '2000-01-01';"
         "CREATE TRIGGER `loud'er` BEFORE UPDATE ON notes FOR EACH ROW SET NEW.body = UPPER(NEW.body);"
         "CREATE TABLE plain (id INT PRIMARY KEY)");
  auto synchronizer = engine({{"OPTION|TABLE|notes", ""}, {"OPTION|TABLE|plain", ""}});
  using Triggers = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(synchronizer->get_target_triggers(), (Triggers{{"notes", {"loud'er", "stamp"}}}));
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_NE(text.find("target table notes has triggers (loud'er, stamp)"), std::string::npos) << text;
  EXPECT_LT(text.find("has triggers"), text.find("synchronize data")) << text;
  const std::string query = query_told(text, "notes: 2 rows read back otherwise than the source holds them");
  ASSERT_EQ(query, "SELECT * FROM `" + target() + "`.`notes` WHERE `id` IN (2, 3)") << text;
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id, at) FROM (" + query + ") found"), "22000-01-01,32000-01-01\n");
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->processed, 2u) << text;
  EXPECT_EQ(progress->warning, 1u) << text;
  EXPECT_NE(text.find("plain: written, 2 inserted"), std::string::npos) << text;
}

// New rows of a table that held nothing are read back while the next ones load: the rows a trigger
// rewrote are told, over more than one load and a composite key whose loads end inside a value of its
// first column.
TEST_F(UserdataSynchronizerServer, RowsLoadedIntoAnEmptyTableAreReadBackAsTheyGoIn) {
  const std::string create =
      "CREATE TABLE bulk (g INT NOT NULL, id INT NOT NULL, note VARCHAR(200) NOT NULL, PRIMARY KEY (g, id))";
  sql(create + "; INSERT INTO bulk SELECT seq % 3, seq, REPEAT('n', 120) FROM seq_1_to_6000");
  sql_in(target(), create +
                       "; CREATE TRIGGER mark BEFORE INSERT ON bulk FOR EACH ROW "
                       "SET NEW.note = IF(NEW.id % 1000 = 7, 'marked', NEW.note)");
  auto progress = run(*engine({{"OPTION|TABLE|bulk", ""}}));
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->warning, 1u) << text;
  const std::string query = query_told(text, "bulk: 6 rows read back otherwise than the source holds them");
  ASSERT_FALSE(query.empty()) << text;
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id ORDER BY id) FROM (" + query + ") found"),
            "7,1007,2007,3007,4007,5007\n");
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*), SUM(note = 'marked') FROM bulk"), "6000\t6\n");
}

// Many rows written among many more are looked up on several sessions at once: each row a trigger
// rewrote is told once, whichever session read it.
TEST_F(UserdataSynchronizerServer, ManyRowsReadBackOnSeveralSessionsAreEachToldOnce) {
  const std::string create = "CREATE TABLE wide (id INT PRIMARY KEY, v INT NOT NULL)";
  sql(create + "; INSERT INTO wide SELECT seq, seq FROM seq_1_to_24000");
  sql_in(target(),
         create +
             "; INSERT INTO wide SELECT seq, IF(seq % 5 = 1, 0, seq) FROM seq_1_to_24000;"
             "CREATE TRIGGER skew BEFORE UPDATE ON wide FOR EACH ROW SET NEW.v = IF(NEW.id % 1000 = 1, -1, NEW.v)");
  auto progress = run(*engine({{"OPTION|TABLE|wide", ""}}));
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  const std::string query = query_told(text, "wide: 24 rows read back otherwise than the source holds them");
  ASSERT_FALSE(query.empty()) << text;
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*), MIN(id), MAX(id), SUM(v = -1) FROM (" + query + ") found"),
            "24\t1\t23001\t24\n");
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM wide"), "24000\n");
}

// Rows another session inserts, changes and deletes after the comparison, among rows the run does
// not write, are each told with a query that finds those still there: with a key and without one
// (NULL cells among them), in tables of many checksum buckets, those with a key summed in ranges of
// it, a new row past the source's last key.
TEST_F(UserdataSynchronizerServer, RowsOthersWriteAfterTheComparisonAreWarningsWithTheirQuery) {
  struct Case {
    const char* name;
    const char* create;
    const char* others;  // another session's writes on the target after the comparison
    const char* warning;
    const char* found;  // what the warning's query finds
  };
  for (const auto& c : {
           Case{"a key", "CREATE TABLE kept (id INT PRIMARY KEY, v VARCHAR(10), n INT)",
                "INSERT INTO kept VALUES (90000, 'theirs', NULL); UPDATE kept SET v = 'theirs' WHERE id = 10;"
                "DELETE FROM kept WHERE id = 30000",
                "kept: 3 rows read back otherwise", "10theirs,90000theirs"},
           Case{"a text key", "CREATE TABLE kept (id VARCHAR(10) PRIMARY KEY, v VARCHAR(10), n INT)",
                "INSERT INTO kept VALUES ('90000', 'theirs', NULL); UPDATE kept SET v = 'theirs' WHERE id = '10';"
                "DELETE FROM kept WHERE id = '30000'",
                "kept: 3 rows read back otherwise", "10theirs,90000theirs"},
           Case{"no key", "CREATE TABLE kept (id INT, v VARCHAR(10), n INT)",
                "INSERT INTO kept VALUES (90000, 'theirs', NULL); UPDATE kept SET v = 'theirs' WHERE id = 10;"
                "DELETE FROM kept WHERE id = 30000",
                // The changed row is one gone and one come.
                "kept: 4 rows read back otherwise", "10theirs,90000theirs"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string fill = std::string("DROP TABLE IF EXISTS kept; ") + c.create +
                             "; INSERT INTO kept SELECT seq, seq, IF(seq % 2, seq, NULL) FROM seq_1_to_70000;";
    sql(fill);
    sql_in(target(), fill + "UPDATE kept SET v = 'old' WHERE id = 20000");
    auto synchronizer = engine({{"OPTION|TABLE|kept", ""}});
    sql_in(target(), c.others);
    auto progress = run(*synchronizer);
    const std::string text = lines(*progress);
    EXPECT_EQ(progress->error, 0u) << text;
    EXPECT_EQ(progress->warning, 1u) << text;
    const std::string query = query_told(text, c.warning);
    ASSERT_FALSE(query.empty()) << text;
    EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id, v ORDER BY id) FROM (" + query + ") found"),
              std::string(c.found) + "\n");
    EXPECT_EQ(sql_in(target(), "SELECT v FROM kept WHERE id = 20000"), "20000\n");
  }
}

// Only the columns that differ are written: a FLOAT, a geometry with its SRID, a BIT and a JSON
// beside the changed label keep their stored bytes, in the run and in the script shown.
TEST_F(UserdataSynchronizerServer, AnUpdateSetsOnlyTheColumnsThatDiffer) {
  const std::string table =
      "CREATE TABLE shapes (id INT PRIMARY KEY, label VARCHAR(20), f FLOAT, g POINT REF_SYSTEM_ID=4326, b BIT(8), "
      "j JSON);";
  auto row = [](const std::string& label) {
    return "INSERT INTO shapes VALUES (1, '" + label +
           "', 123456.789, ST_GeomFromText('POINT(1.5 2.25)', 4326), b'10100101', '{\"a\": [1, 2.50]}')";
  };
  sql(table + row("new"));
  sql_in(target(), table + row("old"));
  const std::string stored = "SELECT CAST(f AS DOUBLE), HEX(g), ST_SRID(g), HEX(b), HEX(j) FROM shapes";
  const std::string before = sql_in(target(), stored);
  ASSERT_NE(before.find("123456.7890625"), std::string::npos) << before;
  auto synchronizer = engine({{"OPTION|TABLE|shapes", ""}});
  EXPECT_EQ(synchronizer->generate(),
            std::vector<std::string>{"UPDATE `" + target() + "`.`shapes` SET `label`='new' WHERE `id`=1;"});
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  EXPECT_EQ(sql_in(target(), "SELECT label FROM shapes"), "new\n");
  EXPECT_EQ(sql_in(target(), stored), before);
}

// Rows are told apart by their whole key, as a case-sensitive collation tells 'a' from 'A': a row
// of the run that a trigger rewrote is told with a query for it alone.
TEST_F(UserdataSynchronizerServer, RowsReadBackOtherwiseAreFoundByTheirOwnCompositeKey) {
  const std::string table =
      "CREATE TABLE codes (code VARCHAR(4) COLLATE latin1_general_cs, n INT, v VARCHAR(10), PRIMARY KEY (code, n)) "
      "CHARACTER SET latin1;";
  sql(table + "INSERT INTO codes VALUES ('a', 1, 'new'), ('A', 1, 'same'), ('a', 2, 'same')");
  sql_in(target(), table +
                       "INSERT INTO codes VALUES ('a', 1, 'old'), ('A', 1, 'same'), ('a', 2, 'same');"
                       "CREATE TRIGGER theirs BEFORE UPDATE ON codes FOR EACH ROW SET NEW.v = 'theirs'");
  auto progress = run(*engine({{"OPTION|TABLE|codes", ""}}));
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->warning, 1u) << text;
  const std::string query = query_told(text, "codes: 1 row read back otherwise than the source holds them");
  ASSERT_EQ(query,
            "SELECT * FROM `" + target() +
                "`.`codes` WHERE (`code`='a' AND CAST(CONCAT(`code`) AS BINARY)=CAST(CONCAT(LEFT(`code`, 0), 'a') AS "
                "BINARY) AND `n`=1)")
      << text;
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(code, n, v) FROM (" + query + ") found"), "a1theirs\n");
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(code, n, v ORDER BY v, BINARY code) FROM codes"),
            "A1same,a2same,a1theirs\n");
}

// A pair keyed on a unique key and mapped between columns of other names syncs what the page
// shows: rows found by the key keep the target's own ids, the renamed column gets the source's values.
TEST_F(UserdataSynchronizerServer, KeyAndFieldMappingsPairRowsAndColumnsAsChosen) {
  sql("CREATE TABLE people (id INT PRIMARY KEY, code VARCHAR(8) UNIQUE, full_name VARCHAR(20));"
      "INSERT INTO people VALUES (1, 'a', 'Ann'), (2, 'b', 'Bob'), (3, 'c', NULL), (4, 'd', 'Dee')");
  sql_in(target(),
         "CREATE TABLE people (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(8) UNIQUE, name VARCHAR(20));"
         "INSERT INTO people VALUES (10, 'a', 'ann'), (20, 'b', 'Bob'), (30, 'c', 'x'), (40, 'z', 'gone')");
  auto synchronizer = engine({{"OPTION|TABLE|people", ""},
                              {"TABLE|people|FIELDS", "full_name=name;code=code"},
                              {"TABLE|people|KEYS", "code=code"}});
  auto summaries = synchronizer->summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].updates, 2u);  // a and c
  EXPECT_EQ(summaries[0].inserts, 1u);  // d
  EXPECT_EQ(summaries[0].deletes, 1u);  // z
  EXPECT_EQ(summaries[0].identical, 1u);
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id ORDER BY code) FROM people WHERE code <> 'd'"), "10,20,30\n");
  sql("CREATE TABLE mapped AS SELECT code, full_name AS name FROM people");
  sql_in(target(), "CREATE TABLE mapped AS SELECT code, name FROM people");
  EXPECT_EQ(checksum(target(), "mapped"), checksum(database(), "mapped"));

  // A mapping naming a column that is not there fails the comparison instead of keying on another.
  for (const auto& [word, mapping] : {std::pair{"KEYS", "kode=code"}, std::pair{"FIELDS", "full_name=nom"}}) {
    SCOPED_TRACE(mapping);
    EXPECT_THROW(engine({{"OPTION|TABLE|people", ""}, {std::string("TABLE|people|") + word, mapping}}), Glib::Error);
  }
}

// With the switch on, the target's triggers are off while their table is written and come back
// exactly as they were: definer, sql_mode, order of action and body; also after a failed write.
}  // namespace
}  // namespace userdata_synchronizer_server_test
