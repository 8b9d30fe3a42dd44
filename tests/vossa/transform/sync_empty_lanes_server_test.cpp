// A first sync of many rows into a table that holds nothing: the rows go on several sessions at once,
// and the table still ends with all of them or, refused or stopped, with none.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/batch_writer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace sync_empty_lanes_server_test {
namespace {

using orvandel::vossa::transform::BatchWriter;
using orvandel::vossa::transform::TransformOptions;
using orvandel::vossa::transform::UserdataSynchronizer;

// Enough rows for the loads to go on several sessions.
const std::string rows = std::to_string(BatchWriter::LANE_ROWS + 20000);

class SynchronizerWritesLanes : public orvandel::tests::TransformServerTest {
protected:
  // `wide` on both sides, filled on the source only (`bad` is the note of row `bad_at`), with
  // `target_extra` run on the target's after.
  void make(int bad_at, const std::string& target_extra = "") {
    const std::string create =
        "CREATE TABLE wide (id INT PRIMARY KEY, part INT NOT NULL, note VARCHAR(100), added DATETIME) ENGINE=InnoDB;";
    sql(create + "INSERT INTO wide SELECT seq, seq % 7, IF(seq = " + std::to_string(bad_at) +
        ", 'bad', CONCAT('n', seq, REPEAT('x', 40))), '2024-01-01 10:00:00' + INTERVAL seq SECOND FROM seq_1_to_" +
        rows);
    sql_in(target(), create + target_extra);
  }

  std::shared_ptr<UserdataSynchronizer> engine() {
    auto synchronizer = UserdataSynchronizer::create(std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}, {"OPTION|TABLE|wide", ""}}));
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }
};

// Every row taken, one refused in the middle of a lane's part while the others loaded theirs: the
// table holds all or nothing, and the refused row is named.
TEST_F(SynchronizerWritesLanes, ATableThatHeldNothingGetsEveryRowOrNone) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a row refused" : "every row taken");
    sql("DROP TABLE IF EXISTS wide");
    sql_in(target(), "DROP TABLE IF EXISTS wide");
    make(60000, refused ? "ALTER TABLE wide ADD CHECK (note <> 'bad')" : "");
    auto synchronizer = engine();
    ASSERT_EQ(synchronizer->summaries().at(0).inserts, BatchWriter::LANE_ROWS + 20000);
    auto progress = run(*synchronizer);
    const std::string text = lines(*progress);
    if (!refused) {
      EXPECT_EQ(progress->error, 0u) << text;
      EXPECT_EQ(progress->warning, 0u) << text;
      EXPECT_NE(text.find("wide: written, " + rows + " inserted, 0 updated, 0 deleted"), std::string::npos) << text;
      EXPECT_EQ(checksum(target(), "wide"), checksum(database(), "wide"));
      continue;
    }
    EXPECT_EQ(progress->error, 1u) << text;
    EXPECT_NE(text.find("wide: failed, left as it was"), std::string::npos) << text;
    EXPECT_NE(text.find("(60000, 3, 'bad'"), std::string::npos) << text;
    EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM wide"), "0\n");
  }
}

// Stop while the lanes load, one of them held up by a row another session holds until the stop:
// the table is left as it was.
TEST_F(SynchronizerWritesLanes, AStopWhileTheLanesLoadLeavesTheTableAsItWas) {
  make(0);
  auto synchronizer = engine();
  auto locker = open(target());
  locker->execute_no_query("START TRANSACTION");
  locker->execute_no_query("INSERT INTO wide VALUES (" + std::to_string(BatchWriter::LANE_ROWS) + ", 0, 'held', NULL)");
  auto progress = orvandel::vossa::contracts::ThreadProgress::create();
  synchronizer->set_progress(progress);
  std::thread runner([&] { synchronizer->handle(); });
  bool waiting = false;
  for (int i = 0; i < 1200 && !waiting; ++i) {
    waiting = sql_in(target(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'LOAD DATA %" +
                                   target() + "`.`wide`%'") != "0\n";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  synchronizer->cancel();
  locker->execute_no_query("ROLLBACK");
  runner.join();
  locker->close();
  ASSERT_TRUE(waiting);
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_NE(text.find("wide......[stopped] left as it was"), std::string::npos) << text;
  EXPECT_EQ(progress->messages.back().substr(24), "Synchronize data......[stopped by the user]");
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM wide"), "0\n");
}

// The run's session holds the table locked for the run (its triggers off): no other session could
// write it, so the rows go on the run's own, and the triggers come back.
TEST_F(SynchronizerWritesLanes, ATableTheRunHoldsLockedIsLoadedOnItsOwnSession) {
  make(0, "CREATE TRIGGER wide_note BEFORE INSERT ON wide FOR EACH ROW SET NEW.note = 'rewritten';");
  auto synchronizer = UserdataSynchronizer::create(
      std::make_shared<TransformOptions>(TransformOptions{{"OPTION|SOURCE|DATABASE", database()},
                                                          {"OPTION|TARGET|DATABASE", target()},
                                                          {"OPTION|TABLE|wide", ""},
                                                          {"OPTION|RESULT|DISABLE_TRIGGERS", "true"}}));
  synchronizer->set_server_source(source_connection());
  synchronizer->set_server_target(target_connection());
  synchronizer->initialize();
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(checksum(target(), "wide"), checksum(database(), "wide"));
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_NAME = 'wide_note'"),
            "1\n");
}

// A worksheet sharing the run's session holds the table locked: sessions beside it would wait for
// the lock for ever, so the rows are written and read back on the run's own session.
TEST_F(SynchronizerWritesLanes, ATableAWorksheetHoldsLockedIsLoadedOnTheRunsSession) {
  make(0);
  auto synchronizer = engine();
  target_connection()->execute_no_query("LOCK TABLES wide WRITE");
  auto progress = run(*synchronizer);
  target_connection()->execute_no_query("UNLOCK TABLES");
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->warning, 0u) << text;
  EXPECT_EQ(checksum(target(), "wide"), checksum(database(), "wide"));
}

}  // namespace
}  // namespace sync_empty_lanes_server_test
