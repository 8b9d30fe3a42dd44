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

namespace userdata_synchronizer_triggers_server_test {
namespace {

using orvandel::model::data::DataSetModel;
using orvandel::tests::UserdataSynchronizerServer;
using orvandel::vossa::transform::TransformOptions;
using orvandel::vossa::transform::UserdataSynchronizer;

TEST_F(UserdataSynchronizerServer, TriggersSwitchedOffForTheRunComeBackExactly) {
  sql("CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20), at DATE);"
      "INSERT INTO notes VALUES (1, 'one', '2024-01-01'), (2, 'two', '2024-01-02'), (3, 'three', '2024-01-03');"
      "CREATE TABLE pairs (id INT PRIMARY KEY, b VARCHAR(10)); INSERT INTO pairs VALUES (1, 'a'), (2, 'bad')");
  sql_in(target(),
         "CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20), at DATE);"
         "INSERT INTO notes VALUES (1, 'ONE', '2024-01-01'), (2, 'two', '2000-01-01');"
         "SET SESSION sql_mode = 'PIPES_AS_CONCAT';"
         "CREATE TRIGGER stamp BEFORE INSERT ON notes FOR EACH ROW SET NEW.body = NEW.body || '\\\\n';"
         "SET SESSION sql_mode = DEFAULT;"
         "CREATE DEFINER = CURRENT_USER TRIGGER `loud'er` BEFORE UPDATE ON notes FOR EACH ROW "
         "SET NEW.body = UPPER(NEW.body);"
         "CREATE TRIGGER after_loud BEFORE UPDATE ON notes FOR EACH ROW FOLLOWS `loud'er` SET NEW.at = NEW.at;"
         "CREATE TABLE pairs (id INT PRIMARY KEY, b VARCHAR(10), CHECK (b <> 'bad'));"
         "CREATE TRIGGER guard BEFORE INSERT ON pairs FOR EACH ROW SET NEW.b = NEW.b;");
  auto shown = [&] {
    std::string text;
    for (const char* trigger : {"stamp", "loud'er", "after_loud", "guard"}) {
      std::string row = sql_in(target(), std::string("SHOW CREATE TRIGGER `") + trigger + "`");
      // Everything but the time of creation.
      text += row.substr(0, row.rfind('\t')) + "\n";
    }
    return text + sql_in(target(),
                         "SELECT GROUP_CONCAT(TRIGGER_NAME, ACTION_ORDER ORDER BY TRIGGER_NAME) FROM "
                         "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()");
  };
  const std::string before = shown();
  ASSERT_NE(before.find("PIPES_AS_CONCAT"), std::string::npos) << before;
  auto synchronizer = engine({{"OPTION|TABLE|notes", ""},
                              {"OPTION|TABLE|pairs", ""},
                              {"OPTION|RESULT|CONTINUE", "true"},
                              {"OPTION|RESULT|DISABLE_TRIGGERS", "true"}});
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_EQ(checksum(target(), "notes"), checksum(database(), "notes"));
  EXPECT_NE(text.find("target table notes has triggers (after_loud, loud'er, stamp): they are off"), std::string::npos)
      << text;
  EXPECT_NE(text.find("triggers of target table " + target() + ".notes were off for "), std::string::npos) << text;
  EXPECT_NE(text.find(": loud'er, stamp, after_loud"), std::string::npos) << text;
  // The insert of the bad row fails; its table's trigger is back all the same.
  EXPECT_NE(text.find("VALUES (2, 'bad')"), std::string::npos) << text;
  EXPECT_NE(text.find("triggers of target table " + target() + ".pairs were off for "), std::string::npos) << text;
  EXPECT_EQ(progress->error, 1u) << text;
  EXPECT_EQ(progress->processed, 1u) << text;
  EXPECT_EQ(shown(), before);
  // The triggers work as before: the body's literal came back byte for byte.
  sql_in(target(), "INSERT INTO notes VALUES (9, 'x', NULL)");
  EXPECT_EQ(sql_in(target(), "SELECT HEX(body) FROM notes WHERE id = 9"), "785C6E\n");
}

// A small music store, with foreign keys and a view, and the triggers a copy of it may carry.
const char* const MUSIC =
    "CREATE TABLE Artist (ArtistId INT PRIMARY KEY, Name VARCHAR(120));"
    "CREATE TABLE Album (AlbumId INT PRIMARY KEY, Title VARCHAR(160) NOT NULL, ArtistId INT NOT NULL,"
    " FOREIGN KEY (ArtistId) REFERENCES Artist (ArtistId));"
    "CREATE TABLE Track (TrackId INT PRIMARY KEY, Name VARCHAR(200) NOT NULL, AlbumId INT, Composer VARCHAR(220),"
    " UnitPrice DECIMAL(10,2) NOT NULL, FOREIGN KEY (AlbumId) REFERENCES Album (AlbumId));"
    "INSERT INTO Artist VALUES (1, 'AC/DC'), (2, 'Accept'), (3, 'Guns N\\' Roses');"
    "INSERT INTO Album VALUES (1, 'For Those About To Rock', 1), (2, 'Balls to the Wall', 2), (3, 'Appetite', 3);"
    "INSERT INTO Track VALUES (1, 'For Those About To Rock', 1, 'Angus Young', 0.99),"
    " (2, 'Balls to the Wall', 2, NULL, 0.99), (3, 'Welcome to the Jungle', 3, NULL, 0.99);"
    "CREATE VIEW Priced AS SELECT Name, UnitPrice FROM Track;";
const char* const MUSIC_TRIGGERS =
    "CREATE TABLE TrackLog (TrackId INT, Changed VARCHAR(500));"
    "\nDELIMITER //\nCREATE TRIGGER track_bi BEFORE INSERT ON Track FOR EACH ROW\n"
    "BEGIN\n  -- tidy names\n  SET NEW.Name = TRIM(NEW.Name);\nEND//\nDELIMITER ;\n"
    "CREATE TRIGGER track_bu BEFORE UPDATE ON Track FOR EACH ROW SET NEW.Name = TRIM(NEW.Name);"
    "CREATE TRIGGER album_au AFTER UPDATE ON Album FOR EACH ROW "
    "INSERT INTO TrackLog VALUES (NEW.AlbumId, CONCAT(OLD.Title, ' -> ', NEW.Title, ' it''s'));";

// Triggers before insert and update, and after update, on the target: the comparison reads, counts
// and scripts the pairs like any other.
TEST_F(UserdataSynchronizerServer, ATargetWithTriggersIsComparedAndScripted) {
  sql(std::string(MUSIC) + "UPDATE Track SET Composer = 'S. Jackson' WHERE TrackId = 3;" +
      "UPDATE Album SET Title = 'Appetite for Destruction' WHERE AlbumId = 3;");
  sql_in(target(), std::string(MUSIC) + MUSIC_TRIGGERS + "INSERT INTO Artist VALUES (9, 'Extra');");
  auto synchronizer = engine({{"OPTION|TABLE|Artist", ""}, {"OPTION|TABLE|Album", ""}, {"OPTION|TABLE|Track", ""}});
  std::map<std::string, std::string> counts;
  for (const auto& summary : synchronizer->summaries())
    counts[summary.source] =
        std::to_string(summary.inserts) + "/" + std::to_string(summary.updates) + "/" + std::to_string(summary.deletes);
  EXPECT_EQ(counts, (std::map<std::string, std::string>{{"Album", "0/1/0"}, {"Artist", "0/0/1"}, {"Track", "0/1/0"}}));
  EXPECT_EQ(synchronizer->generate().size(), 3u);
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  for (const char* table : {"Artist", "Album", "Track"})
    EXPECT_EQ(checksum(target(), table), checksum(database(), table)) << table;
  EXPECT_EQ(sql_in(target(), "SELECT Changed FROM TrackLog"), "Appetite -> Appetite for Destruction it's\n");
}

// A row another session changed after the comparison in a column the run does not set, or that a
// BEFORE UPDATE trigger rewrites (triggers left on): its table is written with a warning that finds
// those rows, and the table after it is written too.
TEST_F(UserdataSynchronizerServer, OthersRowsAndATriggersRewriteAreWarningsAndEveryTableIsWritten) {
  const std::string music = "DROP VIEW IF EXISTS Priced; DROP TABLE IF EXISTS TrackLog, Track, Album, Artist;";
  struct Case {
    const char* name;
    const char* triggers;  // of the target
    const char* others;    // another session's write after the comparison
    const char* warning;
    const char* query;  // of the warning, finding the rows
    const char* shown;  // of what it finds
    const char* found;
    const char* warned;
    const char* written;
  };
  for (const auto& c :
       {Case{"another session", "", "UPDATE Album SET ArtistId = 1 WHERE AlbumId = 3",
             "Album: 1 row read back otherwise than the source holds them", "`Album` WHERE `AlbumId` IN (3)",
             "CONCAT(AlbumId, ArtistId)", "31", "Album: written with warnings, 0 inserted, 1 updated, 0 deleted",
             "Track: written, 1 inserted, 1 updated, 0 deleted"},
        Case{"a trigger", MUSIC_TRIGGERS, "", "Track: 1 row read back otherwise than the source holds them",
             "`Track` WHERE `TrackId` IN (3)", "CONCAT(TrackId, Name)", "3Welcome to the Jungle",
             "Track: written with warnings, 1 inserted, 1 updated, 0 deleted",
             "Album: written, 0 inserted, 1 updated, 0 deleted"}}) {
    SCOPED_TRACE(c.name);
    sql(music + MUSIC +
        "UPDATE Album SET Title = 'Appetite for Destruction' WHERE AlbumId = 3;"
        "UPDATE Track SET Name = 'Welcome to the Jungle ', Composer = 'Slash' WHERE TrackId = 3;"
        "INSERT INTO Track VALUES (4, 'Night Train', 3, NULL, 0.99);");
    sql_in(target(), music + MUSIC + c.triggers);
    auto synchronizer = engine({{"OPTION|TABLE|Album", ""}, {"OPTION|TABLE|Track", ""}});
    ASSERT_EQ(synchronizer->summaries().front().target, "Album");
    if (*c.others) sql_in(target(), c.others);
    auto progress = run(*synchronizer);
    const std::string text = lines(*progress);
    EXPECT_EQ(progress->error, 0u) << text;
    EXPECT_EQ(progress->processed, 2u) << text;
    EXPECT_EQ(progress->warning, 1u) << text;
    EXPECT_NE(text.find(c.warned), std::string::npos) << text;
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    const std::string query = query_told(text, c.warning);
    ASSERT_EQ(query, "SELECT * FROM `" + target() + "`." + c.query) << text;
    EXPECT_EQ(sql_in(target(), std::string("SELECT ") + c.shown + " FROM (" + query + ") f"),
              std::string(c.found) + "\n");
    EXPECT_EQ(progress->messages.back().substr(24), "Synchronize data......[done, with warnings]");
    EXPECT_EQ(sql_in(target(), "SELECT Composer FROM Track WHERE TrackId = 3"), "Slash\n");
    EXPECT_EQ(sql_in(target(), "SELECT Title FROM Album WHERE AlbumId = 3"), "Appetite for Destruction\n");
  }
}

// A kind of change switched off in the options is neither counted, scripted nor run; the others are.
TEST_F(UserdataSynchronizerServer, AKindOfChangeSwitchedOffIsNeitherCountedScriptedNorRun) {
  sql("CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 1), (2, 2), (3, 3)");
  sql_in(target(),
         "CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 10), (3, 3), (4, 4)");
  struct Case {
    const char* off;
    const char* counted;  // inserts/updates/deletes
    const char* left;     // the target's rows after the run
  };
  for (const auto& c : {Case{"DELETE", "1/1/0", "1:1,2:2,3:3,4:4"}, Case{"UPDATE", "1/0/1", "1:10,2:2,3:3"},
                        Case{"INSERT", "0/1/1", "1:1,3:3"}}) {
    SCOPED_TRACE(c.off);
    sql_in(target(), "DELETE FROM stock; INSERT INTO stock VALUES (1, 10), (3, 3), (4, 4)");
    TransformOptions options{{"OPTION|TABLE|stock", ""}};
    for (const char* kind : {"DELETE", "INSERT", "UPDATE"})
      options[std::string("OPTION|RESULT|") + kind] = std::string(kind) == c.off ? "false" : "true";
    auto synchronizer = engine(options);
    const auto summaries = synchronizer->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(std::to_string(summaries[0].inserts) + "/" + std::to_string(summaries[0].updates) + "/" +
                  std::to_string(summaries[0].deletes),
              c.counted);
    EXPECT_EQ(summaries[0].switched_off, 1u);
    std::string script;
    for (const auto& statement : synchronizer->generate()) script += statement + "\n";
    EXPECT_EQ(script.find(std::string(c.off) == "UPDATE" ? "UPDATE " : std::string(c.off) + " "), std::string::npos)
        << script;
    auto progress = run(*synchronizer);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(sql_in(target(), "SELECT GROUP_CONCAT(id, ':', qty ORDER BY id) FROM stock"), std::string(c.left) + "\n");
  }
}

// With the triggers off for the run, another session writing the table meanwhile waits for it: every
// row it writes meets the trigger.
TEST_F(UserdataSynchronizerServer, AnotherSessionWritingWhileTheTriggersAreOffWaitsAndMeetsThem) {
  sql("CREATE TABLE events (id INT PRIMARY KEY, body VARCHAR(40), mark CHAR(1));"
      "INSERT INTO events SELECT seq, CONCAT('row ', seq), 'S' FROM seq_1_to_40000");
  sql_in(
      target(),
      "CREATE TABLE events (id INT PRIMARY KEY, body VARCHAR(40), mark CHAR(1));"
      "CREATE TRIGGER marked BEFORE INSERT ON events FOR EACH ROW SET NEW.mark = IF(NEW.id > 1000000, 'T', NEW.mark)");
  auto writer = open(target());
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::string failure;
  std::thread other([&] {
    try {
      for (int id = 1000001; !stop; ++id) {
        writer->execute_no_query("INSERT INTO events (id, body) VALUES (" + std::to_string(id) + ", 'other')");
        ++written;
      }
    } catch (const Glib::Error& error) {
      failure = error.what();
    }
  });
  while (written < 20 && failure.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The other session's rows are not the source's: they stay.
  auto synchronizer = engine(
      {{"OPTION|TABLE|events", ""}, {"OPTION|RESULT|DISABLE_TRIGGERS", "true"}, {"OPTION|RESULT|DELETE", "false"}});
  auto progress = run(*synchronizer);
  const int before_end = written;
  while (written < before_end + 20 && failure.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  other.join();
  writer->close();
  ASSERT_EQ(failure, "");
  const std::string text = lines(*progress);
  EXPECT_NE(text.find("were off for"), std::string::npos) << text;
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM events WHERE id <= 40000 AND mark = 'S'"), "40000\n");
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*), SUM(mark = 'T') FROM events WHERE id > 1000000"),
            std::to_string(written.load()) + "\t" + std::to_string(written.load()) + "\n");
  EXPECT_EQ(sql_in(target(),
                   "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                   "AND EVENT_OBJECT_TABLE = 'events'"),
            "marked\n");
}

// The session that switched the triggers off is lost while they are off: a new session creates them
// again, and the run fails naming the table.
TEST_F(UserdataSynchronizerServer, TriggersOffWhenTheSessionIsLostAreCreatedAgain) {
  sql("CREATE TABLE events (id INT PRIMARY KEY, body VARCHAR(40));"
      "INSERT INTO events SELECT seq, REPEAT('x', 40) FROM seq_1_to_60000");
  sql_in(target(),
         "CREATE TABLE events (id INT PRIMARY KEY, body VARCHAR(40));"
         "CREATE TRIGGER `first'one` BEFORE INSERT ON events FOR EACH ROW SET NEW.body = NEW.body;"
         "CREATE TRIGGER second BEFORE INSERT ON events FOR EACH ROW FOLLOWS `first'one` SET NEW.body = NEW.body;");
  const std::string before =
      sql_in(target(),
             "SELECT GROUP_CONCAT(TRIGGER_NAME, ACTION_ORDER, ACTION_STATEMENT ORDER BY TRIGGER_NAME) FROM "
             "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = 'events'");
  auto session = open(target());
  const std::string id = session->execute_as_scalar("SELECT CONNECTION_ID()")->to_string();
  auto watcher = open(target());
  std::atomic<bool> killed{false}, done{false};
  std::thread kill([&] {
    // Once the triggers are gone the session is inside the window.
    while (!done && !killed) {
      if (watcher
              ->execute_as_scalar("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
                                  target() + "' AND EVENT_OBJECT_TABLE = 'events'")
              ->to_string() == "0") {
        watcher->execute_no_query("KILL CONNECTION " + id);
        killed = true;
      }
    }
  });
  auto synchronizer = engine({{"OPTION|TABLE|events", ""}, {"OPTION|RESULT|DISABLE_TRIGGERS", "true"}}, session);
  auto progress = run(*synchronizer);
  done = true;
  kill.join();
  watcher->close();
  ASSERT_TRUE(killed) << "the run ended before its session could be lost";
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 1u) << text;
  EXPECT_NE(text.find("synchronize data " + target() + ".events"), std::string::npos) << text;
  EXPECT_EQ(
      sql_in(target(),
             "SELECT GROUP_CONCAT(TRIGGER_NAME, ACTION_ORDER, ACTION_STATEMENT ORDER BY TRIGGER_NAME) "
             "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = 'events'"),
      before)
      << text;
}

// The target's triggers log what the run writes to it: a row other than the intended one, or a
// delete and insert where an update was meant, shows in the log.
class SynchronizerWrites : public UserdataSynchronizerServer {
protected:
  // Creates `table` on both sides by `create`, fills each, and puts logging triggers on the target's.
  void make(const std::string& table, const std::string& create, const std::string& source_rows,
            const std::string& target_rows, const std::string& key) {
    sql(create + "; " + source_rows);
    sql_in(target(), create + "; " + target_rows + "; CREATE TABLE written (what VARCHAR(8), k VARBINARY(2000));");
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      const std::string row = std::string(event) == "DELETE" ? "OLD." : "NEW.";
      sql_in(target(), std::string("CREATE TRIGGER log_") + event + " AFTER " + event + " ON " + table +
                           " FOR EACH ROW INSERT INTO written VALUES ('" + event + "', " + row + key + ")");
    }
  }
  // The rows of a table, each value shown by its bytes, in one order.
  std::string bytes_of(const std::string& in, const std::string& select) { return sql_in(in, select); }
  std::string written() { return sql_in(target(), "SELECT what, HEX(k) FROM written ORDER BY what, k"); }
  std::shared_ptr<orvandel::vossa::contracts::ThreadProgress> sync(const std::string& table,
                                                                   TransformOptions extra = {}) {
    extra["OPTION|TABLE|" + table] = "";
    auto progress = run(*engine(extra));
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    return progress;
  }
};

// Keys that share their first 1,100 bytes, past the server's sort length: rows both sides hold pair,
// in a table without a key (a TEXT column) and under a unique VARCHAR(1101) key.
TEST_F(SynchronizerWrites, KeysLongerThanTheSortLengthPairExactly) {
  const std::string head = "REPEAT('k', 1100)";
  std::string rows;
  // Suffixes in an order that is not their bytes' order.
  for (const char* suffix : {"m", "b", "z", "a", "q", "c"})
    rows += std::string(rows.empty() ? "" : ", ") + "(CONCAT(" + head + ", '" + suffix + "'), '" + suffix + "')";
  for (const std::string keyed : {"", " UNIQUE"}) {
    SCOPED_TRACE(keyed.empty() ? "keyless TEXT" : "unique VARCHAR(1101)");
    const std::string type = keyed.empty() ? "TEXT" : "VARCHAR(1101) NOT NULL" + keyed;
    sql("DROP TABLE IF EXISTS longs");
    sql_in(target(), "DROP TABLE IF EXISTS longs; DROP TABLE IF EXISTS written");
    make("longs", "CREATE TABLE longs (k " + type + ", v VARCHAR(4)) CHARACTER SET utf8mb4",
         "INSERT INTO longs VALUES " + rows + "; UPDATE longs SET v = 'new' WHERE v = 'z'",
         "INSERT INTO longs VALUES " + rows, "v");
    auto summaries = engine({{"OPTION|TABLE|longs", ""}})->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].identical, 5u);
    sync("longs");
    const std::string shown = "SELECT HEX(k), HEX(v) FROM longs ORDER BY HEX(k), HEX(v)";
    EXPECT_EQ(sql_in(target(), shown), sql(shown));
    // Without a key the changed row is deleted and inserted; with one it is updated. Nothing else.
    EXPECT_EQ(written(), keyed.empty() ? "DELETE\t7A\nINSERT\t6E6577\n" : "UPDATE\t6E6577\n");
  }
}

// A unique key changed only in its letters ('abc' to 'Abc', 'e' to 'é', a trailing space): the
// row is updated, not deleted and inserted, and no other row is written.
TEST_F(SynchronizerWrites, AKeyEqualUnderTheCollationIsUpdated) {
  const std::string create =
      "CREATE TABLE tags (name VARCHAR(10) COLLATE utf8mb4_general_ci PRIMARY KEY, n INT) CHARACTER SET utf8mb4";
  make("tags", create, "INSERT INTO tags VALUES ('Abc', 1), (_utf8mb4 X'C3A9', 2), ('x ', 3), ('same', 4)",
       "INSERT INTO tags VALUES ('abc', 1), ('e', 2), ('x', 3), ('same', 4)", "name");
  auto synchronizer = engine({{"OPTION|TABLE|tags", ""}});
  auto summaries = synchronizer->summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].updates, 3u);
  EXPECT_EQ(summaries[0].inserts + summaries[0].deletes, 0u);
  auto progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  const std::string shown = "SELECT HEX(name), n FROM tags ORDER BY n";
  EXPECT_EQ(sql_in(target(), shown), sql(shown));
  EXPECT_EQ(written(), "UPDATE\t416263\nUPDATE\t7820\nUPDATE\tC3A9\n");
}

// A key mapped onto a nullable, non-unique column: rows pair by it, and each is found by all its
// columns, so that only the row meant is written.
TEST_F(SynchronizerWrites, AMappingOntoANullableColumnWritesOnlyTheRowsMeant) {
  make("items", "CREATE TABLE items (id INT PRIMARY KEY, code VARCHAR(4) NULL, v INT)",
       "INSERT INTO items VALUES (1, NULL, 10), (2, NULL, 20), (3, 'a', 30), (4, 'a', 40)",
       "INSERT INTO items VALUES (1, NULL, 10), (2, NULL, 99), (3, 'a', 30), (4, 'a', 41)", "id");
  auto progress = sync("items", {{"TABLE|items|KEYS", "code=code"}});
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  const std::string shown = "SELECT id, IFNULL(code, '-'), v FROM items ORDER BY id";
  EXPECT_EQ(sql_in(target(), shown), sql(shown));
  EXPECT_EQ(written(), "UPDATE\t32\nUPDATE\t34\n");
}

// Values swapped between two rows under a unique key: the table syncs.
TEST_F(SynchronizerWrites, ValuesSwappedUnderAUniqueKeySync) {
  make("codes", "CREATE TABLE codes (id INT PRIMARY KEY, code VARCHAR(4) NOT NULL UNIQUE, v INT)",
       "INSERT INTO codes VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4), (5, 'e', 5)",
       "INSERT INTO codes VALUES (1, 'b', 1), (2, 'a', 2), (3, 'd', 3), (4, 'e', 4), (5, 'c', 5)", "id");
  auto progress = sync("codes");
  EXPECT_EQ(progress->warning, 0u) << lines(*progress);
  const std::string shown = "SELECT id, code, v FROM codes ORDER BY id";
  EXPECT_EQ(sql_in(target(), shown), sql(shown));
  // Only the rows that differ were written.
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM written WHERE HEX(k) NOT IN ('31', '32', '33', '34', '35')"), "0\n");
}

}  // namespace
}  // namespace userdata_synchronizer_triggers_server_test
