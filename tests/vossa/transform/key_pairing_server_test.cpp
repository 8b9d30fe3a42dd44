// Rows pair as the target's key holds keys equal, whatever the source's collation or character set:
// a key changed only where the target's key does not look is an update, which the target's triggers
// log as one, never as a delete and an insert.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace key_pairing_server_test {
namespace {

using orvandel::vossa::transform::TransformOptions;
using orvandel::vossa::transform::UserdataSynchronizer;

// Builds a data synchronizer for the single table `tags`, from the fixture's source database to
// its target one. The test makes the table anew on both sides for each case and then asks for a
// new engine, so no case works with an engine set up on an earlier case's columns.
class KeyPairingServer : public orvandel::tests::TransformServerTest {
protected:
  std::shared_ptr<UserdataSynchronizer> engine() {
    auto options = std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()},
        {"OPTION|TARGET|DATABASE", target()},
        {"OPTION|TABLE|tags", ""},
    });
    auto synchronizer = UserdataSynchronizer::create(options);
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }
};

TEST_F(KeyPairingServer, KeysThatTheTargetsKeyHoldsEqualAreUpdated) {
  struct Case {
    const char* name;
    // Spliced into CREATE TABLE right after the column's name, so the text may close the column
    // with a comma and go on with a key clause of its own, as the prefix cases do.
    std::string source_key, target_key;
    std::string source_rows, target_rows;
    std::string written;
  };
  // 'Abc' for 'abc', 'é' for 'e', 'x ' for 'x': one key to the target's collation; a long text
  // changed after the target's prefix of it, under a primary or a unique key.
  const std::string letters_source = "('Abc', 1), (_utf8mb4 X'C3A9', 2), ('x ', 3), ('same', 4)";
  const std::string letters_target = "('abc', 1), ('e', 2), ('x', 3), ('same', 4)";
  // The log expected, one line a row with the event and the new key in hex, sorted by the key's
  // bytes: 'Abc' is 416263, 'x ' is 7820, 'é' is C3A9. 'same' is equal on both sides and must not
  // be written at all.
  const std::string letters_written = "UPDATE\t416263\nUPDATE\t7820\nUPDATE\tC3A9\n";
  const std::vector<Case> cases = {
      {"one collation", "VARCHAR(10) COLLATE utf8mb4_general_ci PRIMARY KEY",
       "VARCHAR(10) COLLATE utf8mb4_general_ci PRIMARY KEY", letters_source, letters_target, letters_written},
      {"binary source", "VARCHAR(10) COLLATE utf8mb4_bin PRIMARY KEY",
       "VARCHAR(10) COLLATE utf8mb4_general_ci PRIMARY KEY", letters_source, letters_target, letters_written},
      {"another character set", "VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_bin PRIMARY KEY",
       "VARCHAR(10) COLLATE utf8mb4_general_ci PRIMARY KEY", letters_source, letters_target, letters_written},
      {"a prefix of a TEXT", "TEXT COLLATE utf8mb4_bin NOT NULL, PRIMARY KEY (name(4))",
       "TEXT COLLATE utf8mb4_general_ci NOT NULL, PRIMARY KEY (name(4))", "('abcdXYZ', 1), ('Qrst', 2), ('same', 4)",
       "('abcdQQ', 1), ('qrstu', 2), ('same', 4)", "UPDATE\t51727374\nUPDATE\t6162636458595A\n"},
      {"a unique prefix without a primary key", "TEXT COLLATE utf8mb4_bin NOT NULL, UNIQUE KEY (name(4))",
       "TEXT COLLATE utf8mb4_general_ci NOT NULL, UNIQUE KEY (name(4))", "('abcdXYZ', 1), ('Qrst', 2), ('same', 4)",
       "('abcdQQ', 1), ('qrstu', 2), ('same', 4)", "UPDATE\t51727374\nUPDATE\t6162636458595A\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DROP TABLE IF EXISTS tags; CREATE TABLE tags (name " + c.source_key +
        ", n INT) CHARACTER SET utf8mb4; INSERT INTO tags VALUES " + c.source_rows);
    sql_in(target(), "DROP TABLE IF EXISTS tags, written; CREATE TABLE tags (name " + c.target_key +
                         ", n INT) CHARACTER SET utf8mb4; INSERT INTO tags VALUES " + c.target_rows +
                         "; CREATE TABLE written (what VARCHAR(8), k VARBINARY(200))");
    // Created after the rows are in, so the log holds only what the synchronizer writes. Dropping
    // `tags` took the previous case's triggers with it, which frees their names. A deleted row has
    // no NEW, hence OLD for that event.
    for (const std::string event : {"INSERT", "UPDATE", "DELETE"})
      sql_in(target(), "CREATE TRIGGER log_" + event + " AFTER " + event +
                           " ON tags FOR EACH ROW INSERT INTO written " + "VALUES ('" + event + "', " +
                           (event == "DELETE" ? "OLD" : "NEW") + ".name)");
    auto synchronizer = engine();
    // Taken before the run, while the sides still differ: the changed keys must already be paired
    // here, counting neither as inserts nor as deletes.
    auto summaries = synchronizer->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].inserts + summaries[0].deletes, 0u);
    auto progress = run(*synchronizer);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(progress->warning, 0u) << lines(*progress);
    // HEX shows the case, accent and trailing space that the target's collation would hold equal.
    // Converting first makes a latin1 source comparable: its 'é' is the byte E9, but C3A9 after
    // the conversion, as in the target. Sorting by n avoids the two collations' different orders
    // of the names.
    const std::string shown = "SELECT HEX(CONVERT(name USING utf8mb4)), n FROM tags ORDER BY n";
    EXPECT_EQ(sql_in(target(), shown), sql(shown));
    // Equal rows alone would not prove an update, since a delete and an insert end in the same
    // table; the log tells them apart. Its sorting makes the order of the writes irrelevant.
    EXPECT_EQ(sql_in(target(), "SELECT what, HEX(k) FROM written ORDER BY what, k"), c.written);
  }
}

}  // namespace
}  // namespace key_pairing_server_test
