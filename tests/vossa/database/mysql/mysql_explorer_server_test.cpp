/*
 * Runs the explorer's object lists and its lock command against a live server. The fixture opens
 * one connection and takes the explorer from it; list() fetches a kind as a table model, and
 * first_column() with has() reduce that to a search by name. Where the explorer changes something,
 * sql() reads the server's own tables, so its effect is not judged by the explorer alone. Users
 * and roles belong to the server and not to the test database, so they are dropped separately at
 * the end.
 */
#include "vossa/supports/database/mysql/mysql_explorer.hpp"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace mysql_explorer_server_test {
namespace {

using orvandel::model::data::TableModel;
using orvandel::model::meta::DbObject;
using orvandel::vossa::contracts::database::IExplorable;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Texts = std::vector<std::string>;

class MySQLExplorerServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it is asked for here.
    // Stopping leaves m_connection null, which TearDown() allows for.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    m_connection->open(orvandel::tests::test_profile(account(), database(), "explorer-test"), nullptr);
    m_explorer = m_connection->explorer();
  }

  void TearDown() override {
    // IF EXISTS lets the clean-up pass when the script stopped before creating all the accounts.
    // In the role's name the doubled quote stands for a single one: 'cat_r''ole_' is cat_r'ole_.
    if (m_accounts)
      sql("DROP USER IF EXISTS 'cat_u`ser_" + database() + "'@'localhost'; DROP ROLE IF EXISTS 'cat_r''ole_" +
          database() + "'; DROP ROLE IF EXISTS 'cat_reader_" + database() + "';");
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  void load_catalogue() {
    // Set before the script runs: if it fails halfway, the accounts it had already created are
    // still dropped.
    m_accounts = true;
    load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
  }

  Glib::RefPtr<TableModel> list(DbObject kind, const std::string& schema) {
    return m_explorer->load_objects(kind, database(), schema, "");
  }

  static Texts first_column(const Glib::RefPtr<TableModel>& model) {
    Texts names;
    // A null cell becomes an empty text instead of being skipped, so the names keep the numbering
    // of the rows.
    for (unsigned row = 0; row < model->get_n_rows(); ++row)
      names.emplace_back(model->get_text_at(0, row).value_or(""));
    return names;
  }

  static bool has(const Texts& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  std::string locked(const std::string& user) {
    // Reads the lock flag straight from MariaDB's account table. The result is the client's raw
    // output with its line end: "1\n" when locked, "NULL\n" when the account has no such key.
    return sql("SELECT JSON_VALUE(Priv, '$.account_locked') FROM mysql.global_priv WHERE User = '" + user +
               "' AND Host = 'localhost'");
  }

  std::shared_ptr<MySQLConnection> m_connection;
  std::shared_ptr<IExplorable> m_explorer;
  // Whether catalogue.sql may have left users and roles on the server for TearDown() to remove.
  bool m_accounts = false;
};

TEST_F(MySQLExplorerServer, ListsEveryKindWithItsTitles) {
  load_catalogue();
  // The backtick here, like the quotes in other catalogue names, makes the lists carry names that
  // would need care in quoting.
  const std::string user = "cat_u`ser_" + database() + "@localhost";
  struct Case {
    DbObject kind;
    std::string listed;  // a name the first column holds
    Texts titles;
  };
  const Case cases[] = {
      {DbObject::DATABASE, database(), {"Name", "Default character", "Default collation"}},
      {DbObject::SCHEMA, database(), {"Name", "Default character", "Default collation"}},
      {DbObject::TABLE,
       "it's `odd`",
       {"Name", "Auto increment", "Row format", "Rows", "Data length", "Create time", "Engine", "Collation",
        "Comment"}},
      {DbObject::VIEW, "v_cheap", {"Name", "Check option", "Updatable", "Security type", "Definer"}},
      {DbObject::INDEX, "uq_name", {"Name", "Table", "Unique", "Type", "Visible", "Comment"}},
      {DbObject::TRIGGER, "trg_it's", {"Name", "Event", "Object", "Order", "Time", "Created", "Definer"}},
      {DbObject::ROUTINE,
       "p_io",
       {"Name", "Type", "Deterministic", "Security type", "Definer", "Create time", "Modified time", "Comment"}},
      {DbObject::FUNCTION,
       "f_add",
       {"Name", "Type", "Deterministic", "Security type", "Definer", "Create time", "Modified time", "Comment"}},
      {DbObject::PROCEDURE,
       "p_io",
       {"Name", "Type", "Deterministic", "Security type", "Definer", "Create time", "Modified time", "Comment"}},
      {DbObject::USER,
       user,
       {"Name", "Super user", "Resource control", "Account locked", "Auth plugin", "Password policy",
        "Password expired", "Password last changed", "SSL type"}},
      {DbObject::ROLE, "cat_r'ole_" + database(), {"Name"}},
      {DbObject::TABLESPACE, database() + "/region", {"Name", "Space type", "Row format", "File path", "File size"}},
      {DbObject::EVENT,
       "ev_tick",
       {"Name", "Event type", "Status", "Definer", "Create time", "Modified time", "Executed time", "Completion",
        "Comment"}},
  };
  for (const auto& c : cases) {
    // Adds the kind's number to a failure message, as all the kinds share the same checks.
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto model = list(c.kind, database());
    ASSERT_TRUE(model);
    EXPECT_TRUE(has(first_column(model), c.listed)) << c.listed;
    Texts titles;
    // A column without a title is entered as "(none)", so it shows up as a difference at its own
    // place. The comparison below covers the order of the titles too.
    for (const auto& column : model->get_columns()) titles.push_back(column->get_title().value_or("(none)"));
    EXPECT_EQ(titles, c.titles);
  }
  // Functions and procedures apart; users and roles apart.
  EXPECT_FALSE(has(first_column(list(DbObject::FUNCTION, database())), "p_io"));
  EXPECT_FALSE(has(first_column(list(DbObject::PROCEDURE, database())), "f_add"));
  EXPECT_FALSE(has(first_column(list(DbObject::USER, database())), "cat_r'ole_" + database()));
  EXPECT_FALSE(has(first_column(list(DbObject::ROLE, database())), user));
  // The loadable functions list runs (none are installed here).
  EXPECT_EQ(list(DbObject::EXTERNAL, database())->get_n_columns(), 5u);
  // A kind without a listing gives an empty model.
  auto none = list(DbObject::CHECK, database());
  EXPECT_EQ(none->get_n_columns(), 0u);
  EXPECT_EQ(none->get_n_rows(), 0u);
}

TEST_F(MySQLExplorerServer, SchemaTextsStayInsideTheirLiteral) {
  // Gives the closing check something to find: the table list does return rows for the real
  // schema, so the zeros above it mean that nothing matched.
  sql("CREATE TABLE t_keep (id INT)");
  // The texts try to end the literal with a bare quote, with a backslash before the quote, and
  // after a LIKE wildcard. If the first one got out, its '1'='1' would hold for every row and the
  // count would not be 0.
  for (const char* hostile : {"x' OR '1'='1", "x\\' OR 1=1 -- ", "%' UNION SELECT 1 -- "}) {
    for (auto kind : {DbObject::TABLE, DbObject::EVENT, DbObject::INDEX, DbObject::TABLESPACE, DbObject::VIEW})
      EXPECT_EQ(list(kind, hostile)->get_n_rows(), 0u) << hostile;
  }
  EXPECT_TRUE(has(first_column(list(DbObject::TABLE, database())), "t_keep"));
}

TEST_F(MySQLExplorerServer, LocksAndUnlocksAccounts) {
  load_catalogue();
  const std::string name = "cat_u`ser_" + database();
  const std::string object = name + "@localhost";
  EXPECT_EQ(locked(name), "NULL\n");
  m_explorer->exec_command(DbObject::USER, database(), database(), object, "", "lock");
  EXPECT_EQ(locked(name), "1\n");
  auto users = list(DbObject::USER, database());
  for (unsigned row = 0; row < users->get_n_rows(); ++row) {
    if (users->get_text_at(0, row) == object) {
      // Column 3, counted from 0, is "Account locked" in the titles of the user list.
      EXPECT_EQ(users->get_text_at(3, row), "Y");
    }
  }
  m_explorer->exec_command(DbObject::USER, database(), database(), object, "", "unlock");
  // Unlocking may clear the key or remove it, so the check is just that the account no longer
  // reads as locked.
  EXPECT_NE(locked(name), "1\n");
  // Other commands and kinds do nothing.
  m_explorer->exec_command(DbObject::USER, database(), database(), object, "", "drop");
  m_explorer->exec_command(DbObject::TABLE, database(), database(), "region", "", "lock");
  EXPECT_TRUE(has(first_column(list(DbObject::USER, database())), object));
}

// A database's views, indexes and triggers are read from its own catalogue alone: another database
// being dropped, its drop waiting on a session that still reads it, holds none of the lists up.
TEST_F(MySQLExplorerServer, ListsOfADatabaseDoNotWaitOnAnotherBeingDropped) {
  const std::string other = database() + "_gone";
  sql("CREATE TABLE t (id INT PRIMARY KEY, n INT, KEY by_n (n)); CREATE VIEW v AS SELECT id FROM t;"
      "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.n = 1;"
      "CREATE DATABASE `" +
      other + "`; CREATE TABLE `" + other +
      "`.a (id INT, KEY by_id (id));"
      "CREATE TABLE `" +
      other + "`.z (id INT); CREATE VIEW `" + other + "`.w AS SELECT id FROM `" + other +
      "`.a;"
      "CREATE TRIGGER `" +
      other + "`.tz BEFORE INSERT ON `" + other + "`.a FOR EACH ROW SET NEW.id = 1");
  // A session that still reads the other database, and its drop waiting on it.
  auto reader = MySQLConnection::create();
  reader->open(orvandel::tests::test_profile(account(), other, "explorer-reader"), nullptr);
  // The open transaction keeps a metadata lock on z after the SELECT has finished, and DROP
  // DATABASE has to wait for that lock until the COMMIT.
  reader->execute_no_query("START TRANSACTION");
  reader->execute_as_scalar("SELECT COUNT(*) FROM z");
  // The client blocks until the drop is through, so it needs a thread of its own.
  std::thread dropper([&] { orvandel::tests::run_client(account(), "", "DROP DATABASE `" + other + "`"); });
  const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'DROP DATABASE `" +
                              other + "`' AND STATE = 'Waiting for table metadata lock'";
  // Not a fatal check: returning here would destroy a thread that is still joinable, which
  // terminates the program.
  EXPECT_TRUE(orvandel::tests::iterate_until([&] { return sql(waiting) == "1\n"; }));

  // The lists run on another thread so that the wait for them can be limited. An empty list makes
  // at(0) throw, and that error comes out at lists.get().
  auto lists = std::async(std::launch::async, [&] {
    return Texts{first_column(list(DbObject::VIEW, database())).at(0),
                 first_column(list(DbObject::INDEX, database())).at(0),
                 first_column(list(DbObject::TRIGGER, database())).at(0)};
  });
  const bool listed = lists.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(listed) << "the lists waited on the other database's drop";
  if (listed) {
    // The lists prove something only if the drop was still waiting when they finished.
    EXPECT_EQ(sql(waiting), "1\n") << "the drop ended before the lists did";
  }
  // The COMMIT comes before the join and before lists.get(). It frees the drop, and with it any
  // list that was held up, so neither wait can hang on the lock.
  reader->execute_no_query("COMMIT");
  dropper.join();
  reader->close();
  EXPECT_EQ(lists.get(), (Texts{"v", "by_n", "tr"}));
}

}  // namespace
}  // namespace mysql_explorer_server_test
