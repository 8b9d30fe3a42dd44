// A copy into a target whose session holds a transaction open (a worksheet's, on the same profile)
// is refused before it writes, and the transaction stays open; a read snapshot joins it. A data sync
// into a session that holds table locks keeps them.
#include "vossa/transform/session_settings.hpp"

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/transfer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace session_settings_server_test {
namespace {

using orvandel::vossa::transform::TransformOptions;

class SessionSettingsServer : public orvandel::tests::TransformServerTest {
protected:
  // Asks on the very connection handed to the engine, since the variable belongs to a session; the
  // answer is "1" or "0".
  std::string in_transaction() {
    return target_connection()->execute_as_scalar("SELECT @@in_transaction")->to_string();
  }
};

TEST_F(SessionSettingsServer, ATargetHoldingATransactionOpenIsRefusedAndKeepsIt) {
  sql("CREATE TABLE a (id INT PRIMARY KEY); INSERT INTO a VALUES (1)");
  sql_in(target(), "CREATE TABLE b (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO b VALUES (1), (2)");
  auto& target_session = *target_connection();
  target_session.execute_no_query("START TRANSACTION");
  // Left uncommitted, so other sessions still count two rows in b while this one counts one.
  target_session.execute_no_query("DELETE FROM b WHERE id = 1");

  auto options = std::make_shared<TransformOptions>(TransformOptions{
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|a|MODE", "true"},
  });
  auto transfer = orvandel::vossa::transform::Transfer::create(options);
  transfer->set_server_source(source_connection());
  transfer->set_server_target(target_connection());
  transfer->initialize();
  const auto progress = run(*transfer);
  EXPECT_NE(lines(*progress).find("Process is broken: This session has a transaction open"), std::string::npos)
      << lines(*progress);
  // Table a was not created. A CREATE TABLE on this session would have committed the open
  // transaction implicitly, so the refusal has to come before any such statement.
  EXPECT_EQ(sql_in(target(), "SHOW TABLES"), "b\n");
  EXPECT_EQ(in_transaction(), "1");
  // sql_in reads from another session: a count of 1 here would mean the DELETE had been committed.
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM b"), "2\n");

  {
    // The inner block ends the snapshot's life before the next check, so its destructor is covered
    // as well.
    orvandel::vossa::transform::ReadSnapshot snapshot(target_connection());
    EXPECT_FALSE(snapshot.get_started());
  }
  EXPECT_EQ(in_transaction(), "1");
  target_session.execute_no_query("ROLLBACK");
  // Row 1 is back, which it could not be had the DELETE been committed along the way.
  EXPECT_EQ(target_session.execute_as_scalar("SELECT COUNT(*) FROM b")->to_string(), "2");
}

// The worksheet's LOCK TABLES on the target session stays through the sync's comparison and writes:
// a second session's write still waits; and the worksheet's completion_type changes nothing.
TEST_F(SessionSettingsServer, ADataSyncKeepsTheTargetSessionsTableLocks) {
  sql("CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB; "
      "INSERT INTO people VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  // Row 2 differs, row 3 is missing and row 4 is extra, so the sync has to update, insert and
  // delete.
  sql_in(target(),
         "CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB; "
         "INSERT INTO people VALUES (1, 'a'), (2, 'x'), (4, 'd')");
  auto& target_session = *target_connection();
  // With RELEASE a plain COMMIT also disconnects the session, which would drop the table locks
  // taken next.
  target_session.execute_no_query("SET completion_type = 'RELEASE'");
  // A START TRANSACTION on this session would release the lock implicitly, so the sync cannot open
  // one here and still pass.
  target_session.execute_no_query("LOCK TABLES people WRITE");
  auto synchronizer =
      orvandel::vossa::transform::UserdataSynchronizer::create(std::make_shared<TransformOptions>(TransformOptions{
          {"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}, {"OPTION|TABLE|people", ""}}));
  synchronizer->set_server_source(source_connection());
  synchronizer->set_server_target(target_connection());
  synchronizer->initialize();
  const auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  // The one-second limit makes the blocked INSERT fail soon with an error that can be checked,
  // instead of waiting for the lock to go.
  auto others = orvandel::tests::run_client(account(), target(),
                                            "SET SESSION lock_wait_timeout = 1; INSERT INTO people VALUES (9, 'z')");
  EXPECT_NE(others.error.find("Lock wait timeout"), std::string::npos) << others.error;
  EXPECT_EQ(target_session.execute_as_scalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM people")->to_string(),
            "a,b,c");
  EXPECT_EQ(in_transaction(), "0");
  target_session.execute_no_query("UNLOCK TABLES");
  // Read from another session after the unlock: the synced rows are committed, and row 9 never got
  // in.
  EXPECT_EQ(sql_in(target(), "SELECT name FROM people ORDER BY id"), "a\nb\nc\n");
}

}  // namespace
}  // namespace session_settings_server_test
