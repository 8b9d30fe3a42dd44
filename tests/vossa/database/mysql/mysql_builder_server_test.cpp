/*
 * Judges the SQL written by the MySQL builder by running it on a live server and comparing what
 * the server then reports. Most tests take the same path: SQL sets up objects, the connection's
 * adapter fills a metadata model from the catalogue, the model is moved, cloned or edited, the
 * builder turns it into a script, and SHOW CREATE, SHOW GRANTS or a query shows the outcome. A
 * patch test runs the Patcher over the original and its edited clone before it asks the builder
 * for the patch, since the builder is handed the clone alone. The fixture's helpers share one
 * session, and some of them change its current database, so unqualified names depend on what ran
 * before. The later tests feed the builder row models instead of metadata and check the affected
 * row counts and the stored values.
 */
#include "vossa/supports/database/mysql/mysql_builder.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace mysql_builder_server_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::IBuildable;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" in "aba" gives "aabaa" and ends. `from` must not be empty, because
// an empty pattern is found at each position and the loop would not finish.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A trigger's statement with the words before FOR EACH ROW in one case and spacing, without quotes.
std::string trigger_words(const std::string& create) {
  // The search is case-sensitive, and a statement without these exact words comes back untouched.
  // From FOR EACH ROW on, the text is kept byte for byte, so differences in a trigger's body still
  // show.
  std::size_t body = create.find("FOR EACH ROW");
  if (body == std::string::npos) return create;
  std::string words;
  for (char c : create.substr(0, body)) {
    if (c == '`') continue;
    // A run of blanks and line breaks shrinks to one space, and blanks at the very start vanish
    // because `words` is still empty. For example "create  trigger `t1`\nbefore insert" becomes
    // "CREATE TRIGGER T1 BEFORE INSERT".
    if (g_ascii_isspace(c)) {
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    words += g_ascii_toupper(c);
  }
  return words + create.substr(body);
}

// The objects of a schema moved to another one, as a copy made elsewhere would be.
void move_schema(MetaDatabase& database, const std::string& to) {
  // The old name is copied before anything changes, because set_name below replaces it while the
  // foreign keys further down are still compared with it.
  const std::string from = database.get_name();
  auto move = [&](MetaObject& object) {
    // MySQL makes no difference between a database and a schema, so both levels of the model take
    // the same name.
    object.set_database(to);
    object.set_schema(to);
  };
  move(database);
  database.set_name(to);
  for (const auto& schema : database.get_schemas()) {
    move(*schema);
    schema->set_name(to);
    for (const auto& table : schema->get_tables()) {
      move(*table);
      for (const auto& column : table->get_columns()) move(*column);
      for (const auto& index : table->get_indexes()) move(*index);
      for (const auto& trigger : table->get_triggers()) move(*trigger);
      for (const auto& constraint : table->get_constraints()) {
        move(*constraint);
        // A foreign key follows the move only if it pointed into the schema being moved. One that
        // refers to another schema keeps its target, so the copy refers to the same outside table
        // as the original.
        if (auto key = std::dynamic_pointer_cast<MetaForeignKey>(constraint); key && key->get_refer_schema() == from)
          key->set_refer_schema(to);
      }
    }
    for (const auto& view : schema->get_views()) move(*view);
    for (const auto& routine : schema->get_routines()) move(*routine);
    for (const auto& event : schema->get_events()) move(*event);
  }
}

// Gives a test its own connection, the builder that belongs to it and a list of statements to run
// afterwards. Whatever a test makes outside its own database, such as accounts or a second
// database, needs an entry in that list.
class MySQLBuilderServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before the account and database are used.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    m_connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_builder = m_connection->builder();
  }

  void TearDown() override {
    // The statements run in the order in which they were added, and before the base class tears
    // down. They use IF EXISTS, so a test that stopped halfway can still be cleaned up.
    for (const auto& drop : m_cleanup) sql(drop);
    // The connection is null when SetUp returned early.
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  // A second database, dropped after the test.
  std::string copy_database() {
    // Only the name is made here and its removal arranged. The database itself comes into being
    // later, either from the script under test or from an explicit CREATE DATABASE.
    std::string name = database() + "_copy";
    m_cleanup.push_back("DROP DATABASE IF EXISTS `" + name + "`");
    return name;
  }

  std::shared_ptr<MetaDatabase> fill_database(const std::string& name) {
    auto database = MetaDatabase::create_with_name(name);
    m_connection->adapter()->fill_meta_object(*database, true, true);
    return database;
  }

  // One cell of a statement's first row.
  std::string cell(const std::string& sql, std::size_t column) {
    auto rows = m_connection->execute_as_model(sql);
    auto text = rows->get_text_at(column, 0);
    return text ? std::string(*text) : std::string("<none>");
  }

  // Returns one zero-based column of SHOW CREATE; which one holds the statement depends on the
  // kind of object. An empty schema leaves the name unqualified, as SHOW CREATE DATABASE needs.
  // Otherwise the session stays in `schema` after the call, which affects later unqualified names.
  // Only `name` is escaped, so `schema` must not contain a backtick.
  std::string show(const std::string& what, const std::string& schema, const std::string& name, std::size_t column) {
    std::string target = (schema.empty() ? "" : "`" + schema + "`.") + "`" + escape_name(name) + "`";
    // A view's query is shown with the names of the session's database left bare.
    if (!schema.empty()) m_connection->execute_no_query("USE `" + schema + "`");
    return cell("SHOW CREATE " + what + " " + target, column);
  }

  // Doubles the backticks, so that "a`b" becomes "a``b", and leaves the surrounding quotes to the
  // caller.
  static std::string escape_name(const std::string& name) {
    std::string escaped;
    for (char c : name) escaped += c == '`' ? std::string("``") : std::string(1, c);
    return escaped;
  }

  // `expected_objects` counts tables, views, routines, triggers and events together. `adjust` may
  // be empty; when given, it edits the model before it is moved to the copy.
  void expect_round_trip(std::size_t expected_objects, const std::function<void(MetaDatabase&)>& adjust);

  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
  std::shared_ptr<IBuildable> m_builder;
  // Run in order by TearDown. Tests mostly add an entry before they create the object, so that a
  // failure in between leaves nothing behind.
  std::vector<std::string> m_cleanup;
};

// The objects of the test's database, filled by the adapter and created from their script in an
// empty database, read back from the server as the originals do, object by object.
void MySQLBuilderServer::expect_round_trip(std::size_t expected_objects,
                                           const std::function<void(MetaDatabase&)>& adjust) {
  std::string copy = copy_database();
  auto database = fill_database(this->database());
  // The edit comes before the move, so it still sees the original database and schema names.
  if (adjust) adjust(*database);
  move_schema(*database, copy);
  const std::string script = m_builder->build_create(*database, true);
  try {
    m_connection->execute(script);
  } catch (const Glib::Error& error) {
    // FAIL returns from this helper, so a half-built copy is not compared object by object. The
    // calling test itself goes on after the call.
    FAIL() << error.what() << "\n" << script;
  }

  // As database and schema are one thing in MySQL, the first schema of the model holds the
  // objects.
  auto schema = database->get_schemas().front();
  // Pairs of kind and name. The kind is the word put after SHOW CREATE and also the key into
  // `column` below, where at() throws for a kind that is not listed.
  std::vector<std::pair<std::string, std::string>> objects;
  for (const auto& table : schema->get_tables()) {
    objects.emplace_back("TABLE", table->get_name());
    for (const auto& trigger : table->get_triggers()) objects.emplace_back("TRIGGER", trigger->get_name());
  }
  for (const auto& view : schema->get_views()) objects.emplace_back("VIEW", view->get_name());
  for (const auto& routine : schema->get_routines())
    objects.emplace_back(to_string(routine->character()), routine->get_name());
  for (const auto& event : schema->get_events()) objects.emplace_back("EVENT", event->get_name());
  // Every object was copied, and compared below.
  auto count = [this](const std::string& schema) {
    // information_schema.TABLES lists views as well as base tables, so views need no term of their
    // own in the sum.
    return cell("SELECT (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + schema +
                    "') + (SELECT COUNT(*) FROM information_schema.EVENTS WHERE EVENT_SCHEMA = '" + schema + "')",
                0);
  };
  // The same number is expected three times to tell the losses apart: the copy falls short when
  // the script left something out, the model falls short when the adapter did not read it, and the
  // original differs when the fixture itself changed.
  EXPECT_EQ(count(copy), std::to_string(expected_objects));
  EXPECT_EQ(count(this->database()), std::to_string(expected_objects));
  EXPECT_EQ(objects.size(), expected_objects);

  // The position of the statement in each SHOW CREATE result. Tables and views have it right after
  // the name, triggers and routines have the SQL mode in between, and events have both the SQL
  // mode and the time zone, so column 2 of an event is its time zone.
  const std::map<std::string, std::size_t> column = {{"TABLE", 1},    {"VIEW", 1},      {"TRIGGER", 2},
                                                     {"FUNCTION", 2}, {"PROCEDURE", 2}, {"EVENT", 3}};
  for (const auto& [kind, name] : objects) {
    SCOPED_TRACE(kind + " " + name);
    // The copy's script names its schema where the original's statement may not.
    std::string copied = replace_all(show(kind, copy, name, column.at(kind)), "`" + copy + "`.", "");
    std::string original = show(kind, this->database(), name, column.at(kind));
    // An event's times are read in its time zone.
    if (kind == "EVENT") {
      EXPECT_EQ(show(kind, copy, name, 2), show(kind, this->database(), name, 2));
    }
    // The copy's qualifier has to be cut out before this step. trigger_words drops the backticks
    // and changes the case, after which a pattern such as "`name`." would no longer be found.
    if (kind == "TRIGGER") {
      // The server shows a trigger's statement as it was written, and the catalogue keeps only its
      // body: the words before the body are compared without their layout and quotes.
      copied = trigger_words(copied);
      original = trigger_words(original);
    }
    EXPECT_EQ(copied, original);
  }
  // Both names are masked, because SHOW CREATE DATABASE repeats them. What remains to compare is
  // the rest of the database definition. Each text is masked with its own full name, as the copy's
  // name begins with the original's.
  EXPECT_EQ(replace_all(show("DATABASE", "", copy, 1), copy, "x"),
            replace_all(show("DATABASE", "", this->database(), 1), this->database(), "x"));
}

TEST_F(MySQLBuilderServer, CatalogueFixtureRoundTrips) {
  // Accounts belong to the server and not to a database, so they are named after the test's
  // database and dropped separately. Within single quotes a backtick stands for itself, while a
  // quote is doubled.
  m_cleanup.push_back("DROP USER IF EXISTS 'cat_u`ser_" + database() + "'@'localhost'");
  m_cleanup.push_back("DROP ROLE IF EXISTS 'cat_r''ole_" + database() + "'");
  m_cleanup.push_back("DROP ROLE IF EXISTS 'cat_reader_" + database() + "'");
  load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
  expect_round_trip(7, {});
}

// Both the test's database and its copy may hold foreign keys into the `_ext` database. Its
// removal therefore switches foreign key checks off, since the server refuses to drop a table that
// is still referred to, and this cleanup runs before the copy's.
TEST_F(MySQLBuilderServer, EveryKindRoundTrips) {
  // The other schema's table is referred to from the test's database.
  m_cleanup.push_back("SET foreign_key_checks = 0; DROP DATABASE IF EXISTS `" + database() + "_ext`");
  load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "round_trip.sql"));
  expect_round_trip(18, {});
}

TEST_F(MySQLBuilderServer, ShopRoundTrips) {
  load_shop();
  expect_round_trip(9, {});
}

TEST_F(MySQLBuilderServer, CatalogueCornersRoundTrip) {
  // Definitions that are easy to misread from the catalogue. A unique NOT NULL column can be
  // reported as a primary key when the table has none. The SET and ENUM members contain words that
  // are also type attributes, while `n` really has them. A stated size of 0 differs from no size,
  // which means 1 for BINARY and CHAR. TRANSACTIONAL given as 1, given as 0 or not given must each
  // come back that way.
  sql("CREATE TABLE no_primary (a INT NOT NULL, b INT NULL, UNIQUE KEY uq_a (a));"
      "CREATE TABLE modes (m SET('NO_UNSIGNED_SUBTRACTION','STRICT_ALL_TABLES') NOT NULL DEFAULT '',"
      " e ENUM('UNSIGNED','ZEROFILL') NULL, n INT UNSIGNED ZEROFILL NULL);"
      "CREATE TABLE empty_sizes (a BINARY(0) NULL, b VARBINARY(0) NULL, c CHAR(0) NULL, d VARCHAR(0) NULL);"
      "CREATE TABLE aria_plain (id INT) ENGINE=Aria;"
      "CREATE TABLE aria_stated (id INT) ENGINE=Aria TRANSACTIONAL=1;"
      "CREATE TABLE aria_off (id INT) ENGINE=Aria TRANSACTIONAL=0");
  expect_round_trip(6, {});
}

// The server's own tables and views, each built into a scratch database from what the catalogue
// says of it, read back as the server shows the original.
TEST_F(MySQLBuilderServer, TheServersOwnTablesAndViewsRebuildAlike) {
  const std::string copy = copy_database();
  // The objects are built one at a time here, without a script for the whole database, so the copy
  // must exist beforehand.
  sql("CREATE DATABASE `" + copy + "`");
  std::size_t compared = 0;
  for (const std::string source : {"mysql", "sys"}) {
    auto database = fill_database(source);
    // front() below needs at least one schema, so an empty model has to stop the test here.
    ASSERT_FALSE(database->get_schemas().empty());
    move_schema(*database, copy);
    auto schema = database->get_schemas().front();
    // Views name their tables with their schema: read from a third database, both texts do.
    m_connection->execute_no_query("USE `" + this->database() + "`");
    // Unlike show(), this does not switch the session's database, so the texts of source and copy
    // are qualified in the same way.
    auto shown = [&](const std::string& what, const std::string& in, const std::string& name, std::size_t at = 1) {
      return cell("SHOW CREATE " + what + " `" + in + "`.`" + escape_name(name) + "`", at);
    };
    // Builds the object into the copy and compares what the server shows of both.
    auto rebuild = [&](MetaObject& object, const std::string& what) {
      SCOPED_TRACE(source + "." + object.get_name());
      const std::string script = m_builder->build_create(object, true);
      try {
        m_connection->execute(script);
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << error.what() << "\n" << script;
        // A script that fails is recorded, with its text, and only this object is given up. The
        // remaining objects are still compared.
        return;
      }
      // Whatever database the script left the session in, both texts are read from the same third
      // one.
      m_connection->execute_no_query("USE `" + this->database() + "`");
      // The copy's qualifier is turned into the source's instead of being removed, because here
      // the original text carries its qualifier too.
      EXPECT_EQ(replace_all(shown(what, copy, object.get_name()), "`" + copy + "`.", "`" + source + "`."),
                shown(what, source, object.get_name()))
          << script;
      // Counts the objects whose script ran and whose texts were compared, not the ones that were
      // skipped after an error.
      ++compared;
    };
    // Tables come first, then the functions, then the views, because a view can only be created
    // when the tables and functions it names exist.
    for (const auto& table : schema->get_tables()) rebuild(*table, "TABLE");
    // A view names the functions of its own schema without the schema: the copy gets its own, as
    // the server states them (routines are not what is compared here).
    auto functions = m_connection->execute_as_model(
        "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_TYPE = 'FUNCTION' AND ROUTINE_SCHEMA = '" +
        source + "'");
    for (guint row = 0; row < functions->get_n_rows(); ++row) {
      const std::string name(*functions->get_text_at(0, row));
      SCOPED_TRACE(source + "." + name);
      // Column 2 holds the CREATE FUNCTION statement, after the name and the SQL mode.
      const std::string create = shown("FUNCTION", source, name, 2);
      // The server's text names the function without a schema, so the USE in front decides that it
      // is created in the copy.
      EXPECT_NO_THROW(m_connection->execute("USE `" + copy + "`;\n" + create));
    }
    m_connection->execute_no_query("USE `" + this->database() + "`");
    for (const auto& view : schema->get_views()) rebuild(*view, "VIEW");
  }
  // Without a lower bound the test would also pass when the adapter returned hardly any tables, as
  // the loops would then have nothing to compare.
  EXPECT_GT(compared, 100u);
}

// ---- ALTER TABLE patches ------------------------------------------------------------------------

const char* const PATCH_BASE =
    "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS parent;"
    "CREATE TABLE parent (id INT NOT NULL PRIMARY KEY, code INT NOT NULL, UNIQUE KEY uq_code (code));"
    "CREATE TABLE t (id INT NOT NULL, name VARCHAR(20) NOT NULL DEFAULT '', qty INT DEFAULT NULL,"
    " parent_id INT DEFAULT NULL, PRIMARY KEY (id), KEY ix_name (name),"
    " CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent (id), CONSTRAINT ck_qty CHECK (qty > 0))"
    " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT='base'";

// SHOW CREATE TABLE of `t` with these clause lines.
std::string table_t(const std::vector<std::string>& lines, const std::string& options = " COMMENT='base'") {
  // Puts a comma after each clause but the last: two lines a and b give "  a,", then "  b". The
  // result is compared with the server's text as a whole, so indentation and line breaks matter.
  // `options` is appended without a separator and therefore starts with a space.
  std::string text = "CREATE TABLE `t` (\n";
  for (std::size_t i = 0; i < lines.size(); ++i) text += "  " + lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
  return text + ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci" + options;
}

// Returns the first item with exactly this name, or a null pointer. The callers here use the
// result at once, so the name they pass must be in the list.
template <class T> std::shared_ptr<T> named(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& item : list)
    if (item->get_name() == name) return item;
  return nullptr;
}

// One case of the patch test: `edit` changes a clone of the base table, and `lines` with `options`
// are what SHOW CREATE TABLE must print once the patch has run. The name "unchanged" has a meaning
// of its own, as only that case expects an empty patch.
struct TableEdit {
  std::string name;
  std::function<void(MetaTable&)> edit;
  std::vector<std::string> lines;
  std::string options = " COMMENT='base'";
};

// The clauses of the base table as the server prints them, not as PATCH_BASE writes them: INT
// gains its display width, and the names in the check are quoted.
const std::string ID = "`id` int(11) NOT NULL";
const std::string NAME = "`name` varchar(20) NOT NULL DEFAULT ''";
const std::string QTY = "`qty` int(11) DEFAULT NULL";
const std::string PARENT = "`parent_id` int(11) DEFAULT NULL";
const std::string KEY = "PRIMARY KEY (`id`)";
const std::string IX_NAME = "KEY `ix_name` (`name`)";
// PATCH_BASE does not ask for this index. The server adds it for the foreign key and gives it the
// constraint's name.
const std::string IX_PARENT = "KEY `fk_parent` (`parent_id`)";
const std::string FK = "CONSTRAINT `fk_parent` FOREIGN KEY (`parent_id`) REFERENCES `parent` (`id`)";
const std::string CK = "CONSTRAINT `ck_qty` CHECK (`qty` > 0)";

TEST_F(MySQLBuilderServer, TablePatchesChangeWhatWasEdited) {
  // Lines follow the server's order: columns, keys, constraints. A case lists what the edit leaves
  // in place as well, so an unwanted side effect of the patch shows up too. In "drop_column" the
  // line of ix_name is missing although only the column is removed, because an index goes with its
  // last column.
  const std::vector<TableEdit> edits = {
      {"unchanged", [](MetaTable&) {}, {ID, NAME, QTY, PARENT, KEY, IX_NAME, IX_PARENT, FK, CK}},
      {"add_column",
       [](MetaTable& t) {
         auto note = MetaColumn::create_with_type("note", 24, "text");
         // Placed between `name` and `qty`, not at the end, so the patch also has to state the
         // position.
         t.get_columns().insert(t.get_columns().begin() + 2, note);
       },
       {ID, NAME, "`note` text DEFAULT NULL", QTY, PARENT, KEY, IX_NAME, IX_PARENT, FK, CK}},
      {"rename_column",
       [](MetaTable& t) {
         auto column = named(t.get_columns(), "name");
         // The old name is kept in this attribute so that the change can be told from dropping
         // `name` and adding `title`. The expected index line follows the column to its new name;
         // a drop and an add would have lost the index.
         column->set_attribute("__name__", "name");
         column->set_name("title");
       },
       {ID, "`title` varchar(20) NOT NULL DEFAULT ''", QTY, PARENT, KEY, "KEY `ix_name` (`title`)", IX_PARENT, FK, CK}},
      {"modify_column",
       [](MetaTable& t) {
         auto column = named(t.get_columns(), "qty");
         column->set_raw_type("bigint");
         // A length of 0 leaves the size out, and the server then prints its own display width, as
         // in bigint(20).
         column->set_length(0);
         column->set_not_null(true);
         column->set_default_value("1");
       },
       {ID, NAME, "`qty` bigint(20) NOT NULL DEFAULT 1", PARENT, KEY, IX_NAME, IX_PARENT, FK, CK}},
      {"move_column",
       [](MetaTable& t) {
         auto& columns = t.get_columns();
         auto qty = named(columns, "qty");
         // Position 2 is where `qty` stands in the base table. The shared pointer taken above
         // keeps the column alive between the erase and the insert.
         columns.erase(columns.begin() + 2);
         columns.insert(columns.begin(), qty);
       },
       {QTY, ID, NAME, PARENT, KEY, IX_NAME, IX_PARENT, FK, CK}},
      {"drop_column",
       [](MetaTable& t) { t.get_columns().erase(t.get_columns().begin() + 1); },
       {ID, QTY, PARENT, KEY, IX_PARENT, FK, CK}},
      {"primary_key",
       [](MetaTable& t) {
         named(t.get_columns(), "name")->set_is_primary_key(true);
         // The ordinal sets the place within the key: `id` stays first and `name` comes second,
         // which gives PRIMARY KEY (`id`,`name`).
         named(t.get_columns(), "name")->set_primary_ordinal(2);
       },
       {ID, NAME, QTY, PARENT, "PRIMARY KEY (`id`,`name`)", IX_NAME, IX_PARENT, FK, CK}},
      {"indexes",
       [](MetaTable& t) {
         auto& indexes = t.get_indexes();
         // The first entry has to be ix_name, as that is the key missing from the expected lines.
         indexes.erase(indexes.begin());
         auto index = MetaIndex::create_with_names(t.get_database(), t.get_schema(), "t", "ix_qty");
         index->set_kind("UNIQUE");
         // The direction is part of the column entry. The expected clause quotes only the name and
         // keeps DESC outside the quotes.
         index->set_columns({"qty DESC"});
         // The apostrophe checks the quoting of comments; the server prints it doubled.
         index->set_comment("it's");
         indexes.push_back(index);
       },
       {ID, NAME, QTY, PARENT, KEY, "UNIQUE KEY `ix_qty` (`qty` DESC) COMMENT 'it''s'", IX_PARENT, FK, CK}},
      {"foreign_keys",
       [](MetaTable& t) {
         auto& constraints = t.get_constraints();
         // Only the constraint goes. The index that the server once made for it is an object of
         // its own, so IX_PARENT stays in the expected lines.
         constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                          [](const auto& c) { return c->get_name() == "fk_parent"; }),
                           constraints.end());
         auto key = MetaForeignKey::create_with_names(t.get_database(), t.get_schema(), "fk_code");
         key->set_local_columns("qty");
         key->set_refer_schema(t.get_schema());
         key->set_refer_table("parent");
         // A foreign key needs an index on the column it refers to, which is what uq_code in
         // PATCH_BASE provides.
         key->set_refer_columns("code");
         // An action that was set is printed even when it is NO ACTION, while the delete action,
         // left unset, adds nothing to the clause.
         key->set_update_action("NO ACTION");
         constraints.push_back(key);
       },
       {ID, NAME, QTY, PARENT, KEY, IX_NAME, IX_PARENT, "KEY `fk_code` (`qty`)",
        "CONSTRAINT `fk_code` FOREIGN KEY (`qty`) REFERENCES `parent` (`code`) ON UPDATE NO ACTION", CK}},
      {"checks",
       [](MetaTable& t) {
         auto& constraints = t.get_constraints();
         constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                          [](const auto& c) { return c->get_name() == "ck_qty"; }),
                           constraints.end());
         constraints.push_back(
             MetaCheck::create_with_names(t.get_database(), t.get_schema(), "ck_name", "`name` <> ''"));
       },
       {ID, NAME, QTY, PARENT, KEY, IX_NAME, IX_PARENT, FK, "CONSTRAINT `ck_name` CHECK (`name` <> '')"}},
      {"changed_constraints",
       [](MetaTable& t) {
         // The name stays and the definition changes. A foreign key cannot be altered in place, so
         // the patch has to remove the old one and add the new one under the same name.
         std::dynamic_pointer_cast<MetaForeignKey>(named(t.get_constraints(), "fk_parent"))
             ->set_delete_action("CASCADE");
         std::dynamic_pointer_cast<MetaCheck>(named(t.get_constraints(), "ck_qty"))->set_check("`qty` >= 0");
       },
       {ID, NAME, QTY, PARENT, KEY, IX_NAME, IX_PARENT,
        "CONSTRAINT `fk_parent` FOREIGN KEY (`parent_id`) REFERENCES `parent` (`id`) ON DELETE CASCADE",
        "CONSTRAINT `ck_qty` CHECK (`qty` >= 0)"}},
      {"options_and_comment",
       [](MetaTable& t) {
         // The server prints the options in its own order, with STATS_PERSISTENT first, whatever
         // order they are set in here.
         t.set_attribute("ROW_FORMAT", "COMPACT");
         t.set_attribute("STATS_PERSISTENT", "1");
         t.set_comment("it's new");
       },
       {ID, NAME, QTY, PARENT, KEY, IX_NAME, IX_PARENT, FK, CK},
       " STATS_PERSISTENT=1 ROW_FORMAT=COMPACT COMMENT='it''s new'"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    // Each case starts from freshly made tables, so the edits do not build on one another.
    sql(PATCH_BASE);
    auto origin = MetaTable::create_with_names(database(), database(), "t");
    m_connection->adapter()->fill_meta_object(*origin, false, true);
    // The edit goes into a clone, because the diff needs the state as it was read next to the
    // changed one.
    auto edited = origin->clone_as<MetaTable>();
    edit.edit(*edited);
    // The differences are recorded in `edited`, the only model build_patch gets. Without this call
    // the edits would not be known as changes.
    orvandel::model::transform::Patcher::create()->diff_model(*origin, *edited);
    std::string patch = m_builder->build_patch(*edited, true);
    EXPECT_EQ(patch.empty(), edit.name == "unchanged") << patch;
    try {
      if (!patch.empty()) m_connection->execute(patch);
    } catch (const Glib::Error& error) {
      // The patch is shown and the loop goes on, so one bad patch does not hide the results of the
      // later cases.
      ADD_FAILURE() << error.what() << "\n" << patch;
    }
    EXPECT_EQ(show("TABLE", database(), "t", 1), table_t(edit.lines, edit.options)) << patch;
  }
}

TEST_F(MySQLBuilderServer, ChangedTriggersKeepTheirPlace) {
  // Adding, multiplying and subtracting do not commute, so the stored value tells in which order
  // the three BEFORE INSERT triggers ran. u1 belongs to another timing and must not disturb their
  // numbering.
  sql("CREATE TABLE t (a INT);"
      "CREATE TRIGGER t1 BEFORE INSERT ON t FOR EACH ROW SET NEW.a = NEW.a + 1;"
      "CREATE TRIGGER t2 BEFORE INSERT ON t FOR EACH ROW SET NEW.a = NEW.a * 10;"
      "CREATE TRIGGER t3 BEFORE INSERT ON t FOR EACH ROW SET NEW.a = NEW.a - 3;"
      "CREATE TRIGGER u1 AFTER INSERT ON t FOR EACH ROW SET @seen = NEW.a;");
  auto origin = MetaTable::create_with_names(database(), database(), "t");
  m_connection->adapter()->fill_meta_object(*origin, false, true);
  auto edited = origin->clone_as<MetaTable>();
  // The first and the last of the BEFORE INSERT triggers change.
  for (const auto& trigger : edited->get_triggers()) {
    // t2 stays as it is between two changed triggers, so a trigger that is dropped and created
    // again without a stated position would end up behind it.
    if (trigger->get_name() == "t1") trigger->set_body("SET NEW.a = NEW.a + 2");
    if (trigger->get_name() == "t3") trigger->set_body("SET NEW.a = NEW.a - 4");
  }
  orvandel::model::transform::Patcher::create()->diff_model(*origin, *edited);
  const std::string patch = m_builder->build_patch(*edited, true);
  m_connection->execute(patch);
  // The timing sorts as text, AFTER ahead of BEFORE, so u1 is listed first although it runs last.
  EXPECT_EQ(cell("SELECT GROUP_CONCAT(TRIGGER_NAME ORDER BY ACTION_TIMING, ACTION_ORDER) FROM "
                 "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()",
                 0),
            "u1,t1,t2,t3")
      << patch;
  sql("INSERT INTO t VALUES (1)");
  // (1 + 2) * 10 - 4 = 26. With t1 moved to the end the result would be 1 * 10 - 4 + 2 = 8.
  EXPECT_EQ(cell("SELECT a FROM `" + database() + "`.t", 0), "26") << patch;
}

// Before a save that loses values, the rows at stake are counted by each change's condition: a
// value that fits its narrowed type is not counted, nor a NULL in a column dropped.
TEST_F(MySQLBuilderServer, TheRowsALossyChangeTakesAreCounted) {
  // The three rows mix values that survive the edits below with values that do not, and they hold
  // NULLs in various columns, so each condition has something to count and something to leave out.
  sql("CREATE TABLE lossy (id INT NOT NULL PRIMARY KEY, gone VARCHAR(10), note TEXT, qty INT, "
      "price DECIMAL(10,4), opt INT, pad VARCHAR(10), big INT) DEFAULT CHARSET=utf8mb4;"
      "INSERT INTO lossy VALUES (1, 'a', 'short', 5, 1.5, 1, 'a ', 1), "
      "(2, NULL, 'much longer than ten', 300, 2.1234, NULL, 'b', 2), "
      "(3, 'b', NULL, -200, 12345.5, NULL, NULL, NULL)");
  auto origin = MetaTable::create_with_names(database(), database(), "lossy");
  m_connection->adapter()->fill_meta_object(*origin, false, true);
  auto edited = origin->clone_as<MetaTable>();
  auto& columns = edited->get_columns();
  columns.erase(std::remove_if(columns.begin(), columns.end(), [](const auto& c) { return c->get_name() == "gone"; }),
                columns.end());
  // Sets type, length and scale together, so nothing of the old type's size is left over.
  auto retype = [&](const char* name, const char* type, long long length, unsigned scale) {
    auto column = named(columns, name);
    column->set_raw_type(type);
    column->set_length(length);
    column->set_scale(static_cast<std::uint8_t>(scale));
  };
  // Only the 20-character text of row 2 is too long for 10 characters; 'short' fits and the NULL
  // has nothing to lose.
  retype("note", "varchar", 10, 0);
  // TINYINT ends at -128 and 127, so 300 and -200 are counted and 5 is not.
  retype("qty", "tinyint", 4, 0);
  // DECIMAL(6,2) has four digits before the point and two after it. 12345.5 needs five in front,
  // 2.1234 would be rounded, and 1.5 fits, which makes two rows.
  retype("price", "decimal", 6, 2);
  // CHAR does not give trailing spaces back, so 'a ' is counted although it is short enough.
  retype("pad", "char", 10, 0);
  // A wider integer type cannot lose a value, so no probe is expected for `big`, and an extra one
  // would make the maps differ.
  retype("big", "bigint", 20, 0);
  named(columns, "opt")->set_not_null(true);
  std::map<std::string, std::string> counts;
  // The condition is a number to the server, 1 or 0 per row, so SUM counts the rows at stake.
  // COALESCE turns a sum over nothing but NULLs into 0. The table still has its old definition
  // here, as the probes are meant to run before the change.
  for (const auto& probe : m_builder->lossy_probes(*origin, *edited))
    counts[probe.change] = cell("SELECT COALESCE(SUM(" + probe.at_stake + "), 0) FROM `" + database() + "`.`lossy`", 0);
  const std::map<std::string, std::string> expected = {
      {"column `gone` dropped, with its values", "2"},
      {"column `note` from TEXT UTF8MB4 to VARCHAR(10) UTF8MB4", "1"},
      {"column `qty` from INT to TINYINT", "2"},
      {"column `price` from DECIMAL(10,4) to DECIMAL(6,2)", "2"},
      {"column `opt` made NOT NULL: its NULL values replaced", "2"},
      {"column `pad` from VARCHAR(10) UTF8MB4 to CHAR(10) UTF8MB4", "1"}};
  EXPECT_EQ(counts, expected);
}

// A changed event is altered whole in one statement: name, schedule, state, an emptied comment and
// body, in the time zone and SQL mode it was made in.
TEST_F(MySQLBuilderServer, ChangedEventsAreAlteredInOneStatement) {
  // The event can be created ahead of t_log because the server does not look up the tables in a
  // body until it runs. The time zone differs on purpose from what a new session would probably
  // not share, so it has to be carried over from the event.
  sql("SET time_zone = '+03:00'; CREATE EVENT e_purge ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' "
      "ON COMPLETION PRESERVE COMMENT 'daily' DO DELETE FROM t_log WHERE id < 0; CREATE TABLE t_log (id INT)");
  auto origin = MetaEvent::create_with_names(database(), database(), "e_purge");
  m_connection->adapter()->fill_meta_object(*origin, false, true);
  auto edited = origin->clone_as<MetaEvent>();
  edited->set_name("e_sweep");
  // The start keeps its wall clock time in the event's own zone. Read in another zone, STARTS
  // below would be shifted.
  edited->set_schedule("EVERY 2 HOUR STARTS '2030-01-01 00:00:00'");
  edited->set_state("DISABLED");
  edited->set_comment("");
  edited->set_body("DELETE FROM t_log WHERE id < 1");
  orvandel::model::transform::Patcher::create()->diff_model(*origin, *edited);
  const auto statements = m_builder->patch_statements(*edited, true);
  for (const auto& statement : statements) m_connection->execute_no_query(statement);
  // CONCAT_WS skips NULL but keeps an empty string, so the emptied comment shows as two bars in a
  // row. PRESERVE and +03:00 were not edited and must outlast the change.
  EXPECT_EQ(cell("SELECT CONCAT_WS('|', EVENT_NAME, INTERVAL_VALUE, INTERVAL_FIELD, STARTS, STATUS, ON_COMPLETION, "
                 "EVENT_COMMENT, EVENT_DEFINITION, TIME_ZONE) FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
                 "DATABASE()",
                 0),
            "e_sweep|2|HOUR|2030-01-01 00:00:00|DISABLED|PRESERVE||DELETE FROM t_log WHERE id < 1|+03:00")
      << statements.front();
}

// ---- accounts -----------------------------------------------------------------------------------

// The lines of SHOW GRANTS, in the server's order.
std::vector<std::string> grants(MySQLConnection& connection, const std::string& account) {
  // `account` goes into the statement as it is, so the caller must quote it: user and host for a
  // user, the name alone for a role.
  auto rows = connection.execute_as_model("SHOW GRANTS FOR " + account);
  std::vector<std::string> lines;
  for (guint row = 0; row < rows->get_n_rows(); ++row) lines.emplace_back(*rows->get_text_at(0, row));
  return lines;
}

TEST_F(MySQLBuilderServer, AccountsGetTheirGrants) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(10)); CREATE FUNCTION f() RETURNS INT RETURN 1;");
  const std::string db = database();
  // The names hold a quote and a backtick to test both ways of quoting. In '...' the quote is
  // doubled and the backtick is plain; in `...`, the form SHOW GRANTS uses, it is the other way
  // round.
  const std::string role_name = "bld_r'_" + db;
  const std::string user_name = "bld_u`_" + db;
  m_cleanup.push_back("DROP USER IF EXISTS 'bld_u`_" + db + "'@'localhost'");
  m_cleanup.push_back("DROP ROLE IF EXISTS 'bld_r''_" + db + "'");
  const std::string user = "`bld_u``_" + db + "`@`localhost`";
  const std::string role = "`bld_r'_" + db + "`";

  auto new_role = MetaRole::create_with_names("", "", role_name);
  new_role->set_privilege("SERVER", "SHOW DATABASES=G");
  new_role->set_privilege("DATABASE:" + db + ".*", "DELETE=G");
  // This entry adds no line to the role's expected grants, which come from the two entries above
  // it.
  new_role->set_privilege("OBJECT", "DATABASE:" + db + ".*");
  auto new_user = MetaUser::create_with_names("", "", user_name + "@localhost");
  new_user->set_password("s3cret");
  new_user->set_attribute("MAX_QUERIES_PER_HOUR", "100");
  // The value says whether the role comes with the admin option. DEFAULTS, set next, is what leads
  // to the SET DEFAULT ROLE line.
  new_user->set_attribute("ROLES", role_name + "=true");
  new_user->set_attribute("DEFAULTS", role_name);
  // The letters show their effect in the expected lines: G grants the privilege, W grants it with
  // the grant option, and RELOAD, marked D, is not granted at all.
  new_user->set_privilege("SERVER", "SELECT=G,PROCESS=W,RELOAD=D");
  new_user->set_privilege("DATABASE:" + db + ".*", "INSERT=G");
  new_user->set_privilege("TABLE:" + db + ".t", "SELECT=G,UPDATE=G");
  // A key of its own in the model, but the server folds column privileges into the table's line,
  // as INSERT (`name`) between SELECT and UPDATE.
  new_user->set_privilege("COLUMN:" + db + ".t.name", "INSERT=G");
  new_user->set_privilege("FUNCTION:" + db + ".f", "EXECUTE=G");
  // The role has to exist first, because the user's script grants it and makes it the default.
  m_connection->execute(m_builder->build_create(*new_role, true));
  m_connection->execute(m_builder->build_create(*new_user, true));

  // SHOW GRANTS prints the password's hash, so the server is asked for the value to expect.
  const std::string hash = cell("SELECT PASSWORD('s3cret')", 0);
  // The grant option belongs to a whole level and not to one privilege. PROCESS alone asks for it,
  // yet it applies to the global line with SELECT in it.
  const std::vector<std::string> created = {
      "GRANT " + role + " TO " + user + " WITH ADMIN OPTION",
      "GRANT SELECT, PROCESS ON *.* TO " + user + " IDENTIFIED BY PASSWORD '" + hash +
          "' WITH GRANT OPTION MAX_QUERIES_PER_HOUR 100",
      "GRANT INSERT ON `" + db + "`.* TO " + user,
      "GRANT SELECT, INSERT (`name`), UPDATE ON `" + db + "`.`t` TO " + user,
      "GRANT EXECUTE ON FUNCTION `" + db + "`.`f` TO " + user,
      "SET DEFAULT ROLE " + role + " FOR " + user,
  };
  EXPECT_EQ(grants(*m_connection, user), created);
  EXPECT_EQ(grants(*m_connection, role), (std::vector<std::string>{"GRANT SHOW DATABASES ON *.* TO " + role,
                                                                   "GRANT DELETE ON `" + db + "`.* TO " + role}));

  // An edit read from the server: the global level loses PROCESS and its grant option, the table
  // loses UPDATE and takes the grant option, the database gains SELECT and the role stays without
  // its admin option.
  auto loaded = MetaUser::create_with_names("", "", user_name + "@localhost");
  m_connection->adapter()->fill_meta_object(*loaded, false, true);
  auto edited = loaded->clone_as<MetaUser>();
  // Setting a key replaces its whole list, so PROCESS is taken away simply by not being named.
  edited->set_privilege("SERVER", "SELECT=G");
  edited->set_privilege("TABLE:" + db + ".t", "SELECT=W");
  edited->set_privilege("DATABASE:" + db + ".*", "INSERT=G,SELECT=G");
  edited->set_attribute("ROLES", role_name + "=false");
  orvandel::model::transform::Patcher::create()->diff_model(*loaded, *edited);
  std::string patch = m_builder->build_patch(*edited, true);
  EXPECT_NE(patch.find("REVOKE PROCESS ON *.* FROM "), std::string::npos) << patch;
  // Revoking a privilege leaves the level's grant option in place, so it takes a REVOKE of its
  // own.
  EXPECT_NE(patch.find("REVOKE GRANT OPTION ON *.* FROM "), std::string::npos) << patch;
  EXPECT_NE(patch.find("REVOKE UPDATE ON TABLE "), std::string::npos) << patch;
  EXPECT_NE(patch.find("GRANT SELECT ON TABLE `" + db + "`.`t` TO 'bld_u`_" + db + "'@'localhost' WITH GRANT OPTION"),
            std::string::npos)
      << patch;
  m_connection->execute(patch);
  // The column's INSERT, the EXECUTE on the function, the query limit and the password were not
  // edited, and they must come through the patch as they were.
  EXPECT_EQ(
      grants(*m_connection, user),
      (std::vector<std::string>{
          "GRANT " + role + " TO " + user,
          "GRANT SELECT ON *.* TO " + user + " IDENTIFIED BY PASSWORD '" + hash + "' WITH MAX_QUERIES_PER_HOUR 100",
          "GRANT SELECT, INSERT ON `" + db + "`.* TO " + user,
          "GRANT SELECT, INSERT (`name`) ON `" + db + "`.`t` TO " + user + " WITH GRANT OPTION",
          "GRANT EXECUTE ON FUNCTION `" + db + "`.`f` TO " + user,
          "SET DEFAULT ROLE " + role + " FOR " + user,
      }));
  // The model that was read has not been edited, so it has nothing to patch; the recorded changes
  // are in the clone.
  EXPECT_EQ(m_builder->build_patch(*loaded, true), "");

  // Copied from the server under another name, the account keeps its password hash and grants.
  const std::string copy_name = "bld_c_" + db;
  m_cleanup.push_back("DROP USER IF EXISTS 'bld_c_" + db + "'@'localhost'");
  auto copy = MetaUser::create_with_names("", "", user_name + "@localhost");
  m_connection->adapter()->fill_meta_object(*copy, false, true);
  // The account is renamed only after it has been filled, since the adapter has to find it on the
  // server under its real name. No password is set here, so the hash in the result can only come
  // from what was read.
  copy->set_name(copy_name + "@localhost");
  m_connection->execute(m_builder->build_create(*copy, true));
  auto renamed = grants(*m_connection, "`" + copy_name + "`@`localhost`");
  // The new name is masked with the old one, so the two lists should agree line by line.
  for (auto& line : renamed) line = replace_all(line, "`" + copy_name + "`@`localhost`", user);
  EXPECT_EQ(renamed, grants(*m_connection, user));
}

// Grants on a database, a table and a column whose names hold "." are read back to the objects
// they are on, copied to another account alike, and patched on those objects.
TEST_F(MySQLBuilderServer, GrantsOnDottedNamesCopyAndPatchAlike) {
  const std::string db = database();
  // The part before the dot is the name of the test's own database, which exists too. A key split
  // in the wrong place would therefore hit a real object instead of failing.
  const std::string dotted = db + ".b";
  sql("CREATE DATABASE `" + dotted + "`");
  m_cleanup.push_back("DROP DATABASE IF EXISTS `" + dotted + "`");
  sql("CREATE TABLE `x.y` (id INT PRIMARY KEY, `c.d` INT, e INT)");
  const std::string name = "bld_dot_" + db;
  const std::string copy_name = "bld_dot2_" + db;
  m_cleanup.push_back("DROP USER IF EXISTS '" + name + "'@'%'");
  m_cleanup.push_back("DROP USER IF EXISTS '" + copy_name + "'@'%'");
  const std::string user = "`" + name + "`@`%`";
  const std::string copy_user = "`" + copy_name + "`@`%`";
  sql("CREATE USER '" + name + "'@'%'");
  sql("GRANT SELECT, INSERT ON `" + dotted + "`.* TO '" + name + "'@'%'");
  sql("GRANT DELETE ON `" + db + "`.`x.y` TO '" + name + "'@'%'");
  sql("GRANT SELECT (`c.d`), UPDATE (`c.d`) ON `" + db + "`.`x.y` TO '" + name + "'@'%'");
  const auto original = grants(*m_connection, user);

  auto loaded = MetaUser::create_with_names("", "", name + "@%");
  m_connection->adapter()->fill_meta_object(*loaded, false, true);
  // A dot within a name is written %2E in a key, so that plain dots only separate the levels:
  // "x%2Ey.c%2Ed" means column c.d of table x.y.
  const std::string database_key = "DATABASE:" + db + "%2Eb.*";
  const std::string table_key = "TABLE:" + db + ".x%2Ey";
  const std::string column_key = "COLUMN:" + db + ".x%2Ey.c%2Ed";
  // The lists are compared as text, including the capital letters used at each level. A key that
  // was not read gives "?", which fails with a readable message.
  EXPECT_EQ(loaded->get_privilege(database_key).value_or("?"), "SELECT,INSERT");
  EXPECT_EQ(loaded->get_privilege(table_key).value_or("?"), "Delete");
  EXPECT_EQ(loaded->get_privilege(column_key).value_or("?"), "Select,Update");

  auto copy = loaded->clone_as<MetaUser>();
  copy->set_name(copy_name + "@%");
  m_connection->execute(m_builder->build_create(*copy, true));
  auto copied = grants(*m_connection, copy_user);
  for (auto& line : copied) line = replace_all(line, copy_user, user);
  EXPECT_EQ(copied, original);

  // Patched on each object: INSERT off the database, DELETE off the table, UPDATE off the column.
  auto edited = loaded->clone_as<MetaUser>();
  // The lists replace the old ones, so the table not only loses DELETE but also gains SELECT.
  edited->set_privilege(database_key, "SELECT");
  edited->set_privilege(table_key, "SELECT");
  edited->set_privilege(column_key, "SELECT");
  orvandel::model::transform::Patcher::create()->diff_model(*loaded, *edited);
  m_connection->execute(m_builder->build_patch(*edited, true));
  // SELECT appears twice in the last line: once for the whole table and once for the column c.d,
  // each from its own key.
  EXPECT_EQ(grants(*m_connection, user),
            (std::vector<std::string>{"GRANT USAGE ON *.* TO " + user, "GRANT SELECT ON `" + dotted + "`.* TO " + user,
                                      "GRANT SELECT, SELECT (`c.d`) ON `" + db + "`.`x.y` TO " + user}));
  // Nothing reached an object a split at the first "." would name.
  EXPECT_EQ(cell("SELECT COUNT(*) FROM mysql.tables_priv WHERE User = '" + name + "' AND Table_name <> 'x.y'", 0), "0");
  EXPECT_EQ(cell("SELECT COUNT(*) FROM mysql.db WHERE User = '" + name + "' AND Db <> '" + dotted + "'", 0), "0");
}

// A role whose name holds "@" is dropped by its whole name.
TEST_F(MySQLBuilderServer, RolesWithAnAtAreDroppedWhole) {
  const std::string name = "bld_ops@night_" + database();
  m_cleanup.push_back("DROP ROLE IF EXISTS '" + name + "'");
  sql("CREATE ROLE '" + name + "'");
  auto role = MetaRole::create_with_names("", "", name);
  // Cut at the "@", as the name of a user with a host would be, the statement would name a role
  // "bld_ops" and leave this one in place.
  m_connection->execute(m_builder->build_delete(*role));
  // The server keeps roles in mysql.user next to the users, so the count covers them.
  EXPECT_EQ(cell("SELECT COUNT(*) FROM mysql.user WHERE User = '" + name + "'", 0), "0");
  sql("CREATE ROLE '" + name + "'");
  // The same name goes through the second way to drop an object, the connection's statement
  // writer, which is why the role was created again.
  m_connection->execute(m_connection->statement()->drop_object(DbObject::ROLE, "", "", name, ""));
  EXPECT_EQ(cell("SELECT COUNT(*) FROM mysql.user WHERE User = '" + name + "'", 0), "0");
}

// ---- data changes ---------------------------------------------------------------------------------

using namespace orvandel::model::data;
using orvandel::vossa::contracts::database::SqlAction;
namespace text = orvandel::vossa::supports::database::builder_text;

// A model of `table` in the test's database: id (the key, when `keyed`), s, b, n.
Glib::RefPtr<TableModel> data_model(const std::string& schema, const std::string& table, bool keyed) {
  // The order of the columns has to match the order of the values in data_row, and both must be
  // called with the same `keyed`.
  std::vector<ColumnPtr> columns;
  if (keyed) {
    columns.push_back(ColumnModel::create_full("id", DataType::INT));
    // The flags mark the key. Without a column marked like this, the builder has to compare the
    // columns' values to find a row.
    columns.back()->set_flags(COLUMN_PRIMARY_KEY | COLUMN_NOT_NULL);
  }
  columns.push_back(ColumnModel::create_full("s", DataType::STRING));
  columns.push_back(ColumnModel::create_full("b", DataType::BINARY));
  columns.push_back(ColumnModel::create_full("n", DataType::INT));
  auto model = TableModel::create_with_columns(columns);
  // Schema and entity tell the builder which table to write to, as this model does not come from a
  // query.
  model->set_schema(schema);
  model->set_entity(table);
  return model;
}

// A row with id 1 when keyed, and with 7 or NULL in `n`. As the id is fixed, an old and a new row
// made here count as the same row to a keyed table.
Glib::RefPtr<RowModel> data_row(bool keyed, const std::string& s, const std::string& b, bool null_n) {
  std::vector<ValuePtr> values;
  if (keyed) values.push_back(ValueInteger::create(1, DataType::INT));
  values.push_back(ValueString::create(s));
  values.push_back(ValueBinary::create(b));
  // Both branches are wrapped in ValuePtr, because a conditional expression needs one common type.
  values.push_back(null_n ? ValuePtr(ValueNull::create(DataType::INT))
                          : ValuePtr(ValueInteger::create(7, DataType::INT)));
  return RowModel::create_with_values(std::move(values));
}

TEST_F(MySQLBuilderServer, RowsSurviveInsertUpdateAndDelete) {
  sql("CREATE TABLE keyed (id INT PRIMARY KEY, s TEXT, b VARBINARY(50), n INT NULL);"
      "CREATE TABLE loose (s TEXT, b VARBINARY(50), n INT NULL);");
  // The lengths are given because the texts hold a NUL, at which a plain literal would end. Each
  // length counts the NUL too, as in the 11 bytes of `changed`.
  const std::string hostile = std::string("it's \\ \"q\"\n\r\0\x1a end; DROP TABLE keyed; --", 40);
  const std::string bytes = std::string("\0\x01'\\\xff\n", 6);
  const std::string changed = std::string("l1\r\nl2 \\' \0", 11);
  for (bool keyed : {true, false}) {
    const std::string table = keyed ? "keyed" : "loose";
    SCOPED_TRACE(table);
    auto model = data_model(database(), table, keyed);
    auto first = data_row(keyed, hostile, bytes, true);
    std::string insert = m_builder->build_with_row(*model, *first, SqlAction::INSERT);
    EXPECT_EQ(m_connection->execute_no_query(insert), 1) << insert;
    if (!keyed) m_connection->execute_no_query(insert);  // two equal rows: one is changed at a time
    // HEX makes control characters and raw bytes comparable. NULL in `n` is spelled out, because
    // CONCAT_WS would silently leave it out. Sorting by `s` puts the text starting with "it's"
    // before the one starting with "l1".
    auto read = [&] {
      return cell(
          "SELECT GROUP_CONCAT(CONCAT_WS('/', HEX(s), HEX(b), IFNULL(n, 'null')) ORDER BY s SEPARATOR ' ') FROM `" +
              table + "`",
          0);
    };
    std::string one = text::to_hex(hostile) + "/" + text::to_hex(bytes) + "/null";
    EXPECT_EQ(read(), keyed ? one : one + " " + one);

    // The row as read finds itself; the new values go in.
    auto second = data_row(keyed, changed, "", false);
    // The first row says which row to find, the second what to store in it.
    std::string update = m_builder->build_with_rows(*model, *first, *second);
    EXPECT_EQ(m_connection->execute_no_query(update), 1) << update;
    // The binary value is now empty, so nothing stands between the two slashes before the 7.
    std::string two = text::to_hex(changed) + "//7";
    // Of the two equal rows without a key only one may change, so the old text is still there
    // once.
    EXPECT_EQ(read(), keyed ? two : one + " " + two);

    EXPECT_EQ(m_connection->execute_no_query(m_builder->build_with_row(*model, *second, SqlAction::DELETE)), 1);
    EXPECT_EQ(read(), keyed ? "<none>" : one);
    if (!keyed) {
      // Without a key every column is compared, NULL with IS NULL, and one row at most goes.
      std::string remove = m_builder->build_with_row(*model, *first, SqlAction::DELETE);
      EXPECT_NE(remove.find("`n` IS NULL LIMIT 1"), std::string::npos) << remove;
      EXPECT_EQ(m_connection->execute_no_query(remove), 1);
    }
  }
}

TEST_F(MySQLBuilderServer, AnEditedResultWritesTheColumnsItRead) {
  sql("CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20), email VARCHAR(40), w FLOAT);"
      "INSERT INTO people VALUES (1, 'Ann', 'ann@x', 1.1), (2, 'Bob', 'bob@x', 2.2);"
      "CREATE TABLE measures (label VARCHAR(10), w FLOAT, d DOUBLE);"
      "INSERT INTO measures VALUES ('a', 1.1, 0.1 + 0.2), ('b', 2.2, 1e300);"
      "CREATE TABLE approximate (w FLOAT, d DOUBLE); INSERT INTO approximate VALUES (1.1, 0.1 + 0.2), (3.3, 4.4)");
  // The aliases swap the two names: result column 1 is called email but was read from people.name.
  auto swapped = m_connection->execute_as_model("SELECT id, name AS email, email AS name FROM people ORDER BY id");
  auto read = swapped->get_row(0);
  auto edited = read->clone();
  // The new value must therefore land in `name`. An update that trusted the result's column names
  // would overwrite the address instead.
  edited->set_value_at(1, orvandel::model::data::ValueString::create("Anna"));
  const std::string update = m_builder->build_with_rows(*swapped, *read, *edited);
  EXPECT_EQ(m_connection->execute_no_query(update), 1) << update;
  EXPECT_EQ(cell("SELECT CONCAT(name, ' ', email) FROM people WHERE id = 1", 0), "Anna ann@x");

  // A column the user left alone is not written back, so its ON UPDATE value changes as it should.
  sql("CREATE TABLE stamped (id INT PRIMARY KEY, name VARCHAR(20), "
      "changed TIMESTAMP NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP);"
      "INSERT INTO stamped (id, name) VALUES (1, 'Ann')");
  auto stamped = m_connection->execute_as_model("SELECT * FROM stamped");
  auto renamed = stamped->get_row(0)->clone();
  // Only `name` is touched. An assignment to `changed`, even of its old value, would keep the
  // server from setting the current time.
  renamed->set_value_at(1, orvandel::model::data::ValueString::create("Anna"));
  EXPECT_EQ(m_connection->execute_no_query(m_builder->build_with_rows(*stamped, *stamped->get_row(0), *renamed)), 1);
  EXPECT_EQ(cell("SELECT changed > '2000-01-01 00:00:00' FROM stamped", 0), "1");

  // Rows that are not one table's columns are refused, never written somewhere else.
  for (const char* query : {"SELECT id, CONCAT(name, '!') AS name FROM people",
                            "SELECT p.id, q.name FROM people p JOIN people q ON q.id = p.id"}) {
    // The first query has a computed column. The second reads its two columns from one table under
    // two aliases, so they share a table name and still do not belong to one row.
    auto rows = m_connection->execute_as_model(query);
    EXPECT_THROW(m_builder->build_with_row(*rows, *rows->get_row(0), SqlAction::DELETE),
                 orvandel::vossa::exceptions::SqlError)
        << query;
  }

  // Keyless rows holding FLOAT and DOUBLE values are found again, with or without other columns.
  for (const char* table : {"measures", "approximate"}) {
    SCOPED_TRACE(table);
    // A FLOAT holds 1.1 in single precision, so comparing it with the plain number 1.1 does not
    // match. `approximate` has no other kind of column that could help to find the row.
    auto rows = m_connection->execute_as_model(std::string("SELECT * FROM ") + table);
    ASSERT_EQ(rows->get_n_rows(), 2u);
    auto first = rows->get_row(0);
    auto changed = first->clone();
    // The last column is `d` in both tables, which the counts below rely on.
    changed->set_value_at(rows->get_columns().size() - 1, orvandel::model::data::ValueNull::create());
    const std::string change = m_builder->build_with_rows(*rows, *first, *changed);
    EXPECT_EQ(m_connection->execute_no_query(change), 1) << change;
    const std::string remove = m_builder->build_with_row(*rows, *rows->get_row(1), SqlAction::DELETE);
    EXPECT_EQ(m_connection->execute_no_query(remove), 1) << remove;
    // Together the two counts show that each statement hit its own row: one row is left, and it is
    // the one that got the NULL.
    EXPECT_EQ(cell(std::string("SELECT COUNT(*) FROM ") + table + " WHERE d IS NULL", 0), "1");
    EXPECT_EQ(cell(std::string("SELECT COUNT(*) FROM ") + table, 0), "1");
  }
}

// The probe asked before a keyless row is saved finds a row that reads as this one through utf8mb4
// and holds other bytes; rows a collation holds equal, NULLs, and texts utf8mb4 shows read apart.
TEST_F(MySQLBuilderServer, TheLookalikeProbeFindsOnlyRowsThatReadAlike) {
  // A table, its rows and the SQL mode to work in. In the latin1 case the collation holds 'y'
  // equal to X'FC' and 'x' equal to 'x ' with a trailing space, so a probe that relied on the
  // collation would report them.
  const struct Case {
    const char* mode;
    const char* columns;
    const char* rows;
    // One flag per row, in the order in which the server returns them.
    std::vector<bool> lookalike;
  } cases[] = {
      // sjis 81AD has no Unicode character: both first rows read "a?b"; 8341 reads as itself.
      {"",
       "c VARCHAR(10) CHARACTER SET sjis, n INT",
       "(X'6181AD62', 1), ('a?b', 1), (X'8341', 1)",
       {true, true, false}},
      // Alone, it reads as a text it does not hold: its save would find nothing.
      {"", "c VARCHAR(10) CHARACTER SET sjis", "(X'6181AD62')", {true}},
      {"", "c VARCHAR(10) CHARACTER SET dec8", "(X'D0'), (X'F0')", {true, true}},
      {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES",
       "c VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_swedish_ci, d VARCHAR(10), n INT",
       "('y', NULL, 1), (X'FC', NULL, 1), ('y', 'x ', 1), ('y', 'x', 1), ('\\''', 'X', NULL)",
       {false, false, false, false, false}},
      // A key finds its row: nothing to ask.
      {"", "c VARCHAR(10) CHARACTER SET sjis PRIMARY KEY", "(X'6181AD62'), ('a?b')", {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.columns) + " " + c.rows);
    // The mode is set before the rows go in, as it decides how their literals are read, and it
    // stays for the probe. Without backslash escapes, the literal with the backslash is a
    // backslash followed by a quote; with ANSI_QUOTES, double quotes enclose names instead of
    // text.
    m_connection->execute_no_query(std::string("SET SESSION sql_mode = '") + c.mode + "'");
    m_connection->execute_no_query("DROP TABLE IF EXISTS t");
    m_connection->execute_no_query(std::string("CREATE TABLE t (") + c.columns + ")");
    m_connection->execute_no_query(std::string("INSERT INTO t VALUES ") + c.rows);
    auto rows = m_connection->execute_as_model("SELECT * FROM t");
    // The flags are indexed by row below, so the numbers have to agree before the loop starts.
    ASSERT_EQ(rows->get_n_rows(), c.lookalike.size());
    for (guint r = 0; r < rows->get_n_rows(); ++r) {
      const std::string probe = m_builder->build_lookalike_probe(*rows, *rows->get_row(r));
      // An empty probe means there is nothing to ask, as with a key. It counts as not found and is
      // not sent to the server.
      const bool found = !probe.empty() && m_connection->execute_as_model(probe)->get_n_rows() > 0;
      EXPECT_EQ(found, c.lookalike[r]) << "row " << r << ": " << probe;
    }
  }
}

}  // namespace
}  // namespace mysql_builder_server_test
