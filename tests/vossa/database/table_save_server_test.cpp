// A table's save of several statements is whole: refused at any one of its statements (or at a
// read of a session setting), the table, its keys, checks and triggers and the session are exactly as
// before; refused at none, all of the change is there.

#include <functional>
#include <string>
#include <vector>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/save_way_back.hpp"
#include "vossa/supports/database/statement_run.hpp"

namespace orvandel::vossa::supports::database::table_save_server_test {
namespace {

using model::meta::MetaCheck;
using model::meta::MetaForeignKey;
using model::meta::MetaTable;

// A connection whose server refuses the call `at` (statements and scalar reads counted alike).
class RefusingConnection : public mysql::MySQLConnection {
public:
  // Returns the derived type, as the tests need `refuse()` and `calls()` besides the connection
  // itself.
  static std::shared_ptr<RefusingConnection> make() {
    return std::shared_ptr<RefusingConnection>(new RefusingConnection());
  }
  // Arms the refusal and starts the count again, so `at` is counted from 0 from here on and
  // earlier calls do not matter. With -1 nothing is refused, as the count never goes below 0.
  void refuse(int at) {
    m_at = at;
    m_calls = 0;
  }
  // Calls since the last `refuse()`, the refused one included.
  int calls() const { return m_calls; }

  // Counted before it is passed on, so a refused statement never reaches the server and cannot
  // have changed anything there.
  std::int64_t execute_no_query(const std::string& sql, int flag = 0) override {
    count();
    return MySQLConnection::execute_no_query(sql, flag);
  }
  // Reads of a single value share the counter with the statements, so that a failing read of a
  // session setting is tried as well.
  model::data::ValuePtr execute_as_scalar(const std::string& sql, int flag = 0) override {
    count();
    return MySQLConnection::execute_as_scalar(sql, flag);
  }

private:
  void count() {
    // The count moves on even when this throws, so just one call is refused. After `refuse(2)`
    // calls 0 and 1 pass, call 2 throws, and calls 3 onwards pass again, which lets the runner put
    // things back over the same connection.
    if (m_calls++ == m_at) throw Glib::Error(g_quark_from_static_string("test-refusal"), 1, "refused by the test");
  }
  // Keeps the calls made while opening and setting up from being refused before a test arms the
  // counter.
  int m_at = -1;
  int m_calls = 0;
};

// Gives the first item of that name, or null. The edits below use the result unchecked, so the
// names they ask for have to exist in FIXTURE.
template <class T> std::shared_ptr<T> named(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& item : list)
    if (item->get_name() == name) return item;
  return nullptr;
}

// `c` refers to `p` by a key that has only the index the server made for it, `g` refers to `c`'s
// primary key; `c`'s trigger was made in ANSI_QUOTES with the latin1 client character set, and a
// view reads `c`.
constexpr const char* FIXTURE =
    "DROP VIEW IF EXISTS v, v2; DROP TABLE IF EXISTS g, c, c2, p;"
    "CREATE TABLE p (id INT PRIMARY KEY, id2 INT NOT NULL, UNIQUE KEY uk_id2 (id2));"
    "CREATE TABLE c (id INT NOT NULL PRIMARY KEY, pid INT, pid2 INT, a INT, b INT, KEY ix_ab (a, b),"
    " CONSTRAINT fk_c FOREIGN KEY (pid) REFERENCES p (id), CONSTRAINT ck CHECK (a > 0));"
    "CREATE TABLE g (id INT PRIMARY KEY, cid INT, CONSTRAINT fk_g FOREIGN KEY (cid) REFERENCES c (id));"
    "SET NAMES latin1; SET sql_mode = 'ANSI_QUOTES';"
    "CREATE TRIGGER tr BEFORE INSERT ON c FOR EACH ROW SET NEW.b = NEW.a + 1;"
    "SET NAMES utf8mb4; SET sql_mode = DEFAULT;"
    "CREATE VIEW v AS SELECT id, a FROM c;";

class TableSaveServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base class only returns from its own function, so it has to be asked
    // for here; otherwise a connection would be opened without a prepared database.
    if (HasFatalFailure()) return;
    m_connection = RefusingConnection::make();
    m_connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    // Settings unlike the ANSI_QUOTES mode the trigger was made in, so that a mode or time zone
    // left behind by a save shows up in `state()`.
    m_connection->execute_no_query("SET SESSION sql_mode = 'STRICT_TRANS_TABLES', time_zone = '+01:00'");
  }
  void TearDown() override {
    // Null when SetUp stopped early. The connection is closed before the base class tears down
    // what it was opened on.
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  // One value of the first row, with markers that keep "no row" apart from a NULL, so the two
  // cannot compare equal in `state()`.
  std::string text(const std::string& query, std::size_t column = 0) {
    auto rows = m_connection->execute_as_model(query);
    if (rows->get_n_rows() == 0) return "<none>";
    auto value = rows->get_text_at(column, 0);
    return value ? std::string(*value) : "<null>";
  }

  // The tables, their definitions, the trigger as the server keeps it and the session's settings.
  std::string state() {
    // The commas at both ends let a name be searched for whole: `,c,` is not found in
    // `,c2,g,p,v,`, where a bare `c` would match `c2`.
    const std::string names = "," +
                              text(
                                  "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM "
                                  "information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()") +
                              ",";
    std::string all = names;
    // Only tables that exist are asked for, as SHOW CREATE fails on a missing one; `c2` is there
    // only after the rename. Column 1 holds the definition, column 0 the name.
    for (const char* table : {"c", "c2", "g", "p"})
      if (names.find(std::string(",") + table + ",") != std::string::npos)
        all += "\n" + text(std::string("SHOW CREATE TABLE ") + table, 1);
    for (const char* view : {"v", "v2"})
      if (names.find(std::string(",") + view + ",") != std::string::npos)
        all += "\n" + text(std::string("SHOW CREATE VIEW ") + view, 1);
    // `text()` reads one row, which is enough because FIXTURE makes a single trigger. The mode and
    // character set are included since a trigger made anew takes them from the session that makes
    // it.
    all += "\n" + text(
                      "SELECT CONCAT_WS(' | ', EVENT_OBJECT_TABLE, ACTION_STATEMENT, SQL_MODE, CHARACTER_SET_CLIENT, "
                      "COLLATION_CONNECTION) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()");
    return all + "\n" + text("SELECT CONCAT(@@session.sql_mode, ' ', @@session.time_zone)");
  }

  tests::ServerLog m_log;
  std::shared_ptr<RefusingConnection> m_connection;
};

// Each edit is first saved without a refusal to learn its end state and its number of calls, then
// saved again once per call with that call refused.
TEST_F(TableSaveServer, ASaveRefusedAtAnyStatementLeavesTheTableAsItWas) {
  struct Case {
    const char* name;
    std::function<void(MetaTable&)> edit;
    std::vector<std::string> landed;  // pieces of the state once all of it landed
  };
  // The constraints of a table are kept in one list whatever their kind, hence the cast to the
  // foreign key.
  auto key = [](MetaTable& t) { return std::dynamic_pointer_cast<MetaForeignKey>(named(t.get_constraints(), "fk_c")); };
  // The body is held both as a property and as the attribute `BODY`; both are set so that they
  // agree.
  auto trigger_body = [](MetaTable& t, const std::string& body) {
    auto trigger = named(t.get_triggers(), "tr");
    trigger->set_body(body);
    trigger->set_attribute("BODY", body);
  };
  const std::vector<Case> cases = {
      {"foreign key columns",
       [&](MetaTable& t) { key(t)->set_local_columns("pid2"); },
       {"KEY `fk_c` (`pid2`)", "CONSTRAINT `fk_c` FOREIGN KEY (`pid2`) REFERENCES `p` (`id`)"}},
      {"foreign key reference",
       [&](MetaTable& t) { key(t)->set_refer_columns("id2"); },
       {"KEY `fk_c` (`pid`)", "CONSTRAINT `fk_c` FOREIGN KEY (`pid`) REFERENCES `p` (`id2`)"}},
      {"foreign key onto a column another index leads with",
       [&](MetaTable& t) {
         // A foreign key needs an index that begins with its columns. `ix_ab` (a, b) begins with
         // `a` and can serve, and it must still be there afterwards.
         key(t)->set_local_columns("a");
         key(t)->set_delete_action("CASCADE");
       },
       {"KEY `ix_ab` (`a`,`b`)", "CONSTRAINT `fk_c` FOREIGN KEY (`a`) REFERENCES `p` (`id`) ON DELETE CASCADE"}},
      {"primary key other tables refer to, and the trigger",
       [&](MetaTable& t) {
         // `pid2` becomes the second part, after `id`, so the new key still begins with the column
         // that `fk_g` of table `g` refers to.
         named(t.get_columns(), "pid2")->set_is_primary_key(true);
         named(t.get_columns(), "pid2")->set_primary_ordinal(2);
         trigger_body(t, "SET NEW.b = NEW.a + 2");
       },
       {"PRIMARY KEY (`id`,`pid2`)", "NEW.b = NEW.a + 2 | ANSI_QUOTES | latin1 | latin1_swedish_ci"}},
      {"column renamed that a key, a check, the trigger and the view use",
       [&](MetaTable& t) {
         // The old name goes into `__name__` beside the new name `a2`. The check, the index and
         // the trigger name the column too, so they are edited along with it.
         auto column = named(t.get_columns(), "a");
         column->set_attribute("__name__", "a");
         column->set_name("a2");
         std::dynamic_pointer_cast<MetaCheck>(named(t.get_constraints(), "ck"))->set_check("`a2` > 0");
         named(t.get_indexes(), "ix_ab")->set_columns({"a2", "b"});
         trigger_body(t, "SET NEW.b = NEW.a2 + 1");
       },
       {"`a2` int(11)", "KEY `ix_ab` (`a2`,`b`)", "CHECK (`a2` > 0)", "NEW.b = NEW.a2 + 1 | ANSI_QUOTES | latin1"}},
      {"column retyped, and the trigger",
       [&](MetaTable& t) {
         named(t.get_columns(), "a")->set_raw_type("bigint");
         named(t.get_columns(), "a")->set_length(0);
         trigger_body(t, "SET NEW.b = NEW.a * 2");
       },
       {"`a` bigint(20)", "NEW.b = NEW.a * 2 | ANSI_QUOTES | latin1"}},
      {"index kind, and the trigger",
       [&](MetaTable& t) {
         // Name and columns stay the same and only the kind differs, so the new index cannot stand
         // beside the old one under its name.
         named(t.get_indexes(), "ix_ab")->set_kind("UNIQUE");
         trigger_body(t, "SET NEW.b = NEW.a - 1");
       },
       {"UNIQUE KEY `ix_ab` (`a`,`b`)", "NEW.b = NEW.a - 1"}},
      {"check, and the trigger",
       [&](MetaTable& t) {
         std::dynamic_pointer_cast<MetaCheck>(named(t.get_constraints(), "ck"))->set_check("`a` >= 0");
         trigger_body(t, "SET NEW.b = 0");
       },
       {"CONSTRAINT `ck` CHECK (`a` >= 0)", "NEW.b = 0"}},
      {"table renamed, with a column more",
       [&](MetaTable& t) {
         // The trigger is not edited here, yet it must be found on `c2` with its old body.
         t.set_name("c2");
         t.get_columns().push_back(model::meta::MetaColumn::create_with_type("note", 24, "varchar(10)"));
       },
       {"CREATE TABLE `c2`", "`note` varchar(10)", "c2 | SET NEW.b = NEW.a + 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One complete save from a fresh FIXTURE, so that no run sees what an earlier one left; gives
    // back the statements and the outcome.
    auto save = [&](int refused) {
      sql(FIXTURE);
      auto origin = MetaTable::create_with_names(database(), database(), "c");
      m_connection->adapter()->fill_meta_object(*origin, true, true);
      // The edits go to a copy because `origin` is needed unchanged, both for the comparison and
      // for the way back.
      auto edited = origin->clone_as<MetaTable>();
      c.edit(*edited);
      // Has to come before `patch_statements`, which is handed only the edited table and not the
      // one it is compared with.
      model::transform::Patcher::create()->diff_model(*origin, *edited);
      const auto statements = m_connection->builder()->patch_statements(*edited, true);
      // Prepared before the refusal is armed, so whatever it asks the server is neither counted
      // nor refused. It also has to describe the table before the first statement changes it.
      const auto undo = way_back(m_connection, *origin, *edited, true);
      m_connection->refuse(refused);
      return std::make_pair(statements, StatementRun(*m_connection, *m_connection->builder()).run(statements, {undo}));
    };

    sql(FIXTURE);
    const std::string before = state();
    const auto [statements, whole] = save(-1);
    // Read straight after the complete run, because the next `save()` starts the count again. It
    // sets how many refusals are tried below.
    const int calls = m_connection->calls();
    ASSERT_FALSE(whole.error) << statements.back();
    const std::string landed = state();
    // A save of one statement could not stop halfway and would prove nothing here.
    EXPECT_GT(statements.size(), 1u);
    for (const auto& piece : c.landed) EXPECT_NE(landed.find(piece), std::string::npos) << piece << "\n" << landed;
    // No name containing `__new` may be left in the definitions once the save is through.
    EXPECT_EQ(landed.find("__new"), std::string::npos) << landed;

    // Calls are counted from 0, so a save of 5 calls is refused at 0 to 4. Every run begins from
    // the same tables, which makes the number point at the same call each time.
    for (int refused = 0; refused < calls; ++refused) {
      SCOPED_TRACE("refused at call " + std::to_string(refused));
      const auto [sent, outcome] = save(refused);
      // Also shows that the chosen call was reached: without a refusal there would be no error,
      // and the comparison of states would fail for another reason.
      ASSERT_TRUE(outcome.error);
      // `front()` is evaluated only when the check fails, that is when the list has an entry.
      EXPECT_TRUE(outcome.lost.empty()) << outcome.lost.front();
      EXPECT_EQ(state(), before);
    }
  }
}

// A view renamed and redefined (a rename, then its new query) is put back the same way.
TEST_F(TableSaveServer, AViewSaveRefusedAtAnyStatementLeavesTheViewAsItWas) {
  // Same order as for the table: load, copy, edit, compare, build the statements and the way back,
  // and arm the refusal last.
  auto save = [&](int refused) {
    sql(FIXTURE);
    auto origin = model::meta::MetaView::create_with_names(database(), database(), "v");
    m_connection->adapter()->fill_meta_object(*origin, false, true);
    auto edited = origin->clone_as<model::meta::MetaView>();
    edited->set_name("v2");
    edited->set_definition("SELECT id, b FROM c");
    model::transform::Patcher::create()->diff_model(*origin, *edited);
    const auto statements = m_connection->builder()->patch_statements(*edited, true);
    const auto undo = way_back(m_connection, *origin, *edited, false);
    m_connection->refuse(refused);
    return StatementRun(*m_connection, *m_connection->builder()).run(statements, {undo});
  };
  sql(FIXTURE);
  const std::string before = state();
  // Stops the test if the complete save fails, as the number of calls would then cover only part
  // of it.
  ASSERT_FALSE(save(-1).error);
  const int calls = m_connection->calls();
  const std::string landed = state();
  // The server stores a view's query in its own form, with every column qualified and given an
  // alias, so the expected text differs from the definition set above.
  EXPECT_NE(landed.find("VIEW `v2` AS select `c`.`id` AS `id`,`c`.`b` AS `b`"), std::string::npos) << landed;
  for (int refused = 0; refused < calls; ++refused) {
    SCOPED_TRACE("refused at call " + std::to_string(refused));
    const auto outcome = save(refused);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.lost.empty()) << outcome.lost.front();
    // Compares the whole state, so a leftover `v2`, a missing `v` or a change to the tables
    // beneath would show as well.
    EXPECT_EQ(state(), before);
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::table_save_server_test
