/*
 * Creates known objects on a test server, has the adapter fill empty model objects from the
 * server's catalogue and compares the result with what was created. A test usually loads a fixture
 * or runs its own SQL, makes an object that knows just its name, passes it to fill_meta_object and
 * reads its properties. A filled object is marked and is not read again, so tests start from new
 * objects or clear the mark. Accounts and the second database live outside the test's database, so
 * they are noted for TearDown before they are created. The connection logs under the fixture's id,
 * which lets tests count queries and opened connections.
 */
#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/supports/database/mysql/mysql_adapter_v5x.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace mysql_adapter_server_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::IAdaptable;
using orvandel::vossa::exceptions::SqlError;
using orvandel::vossa::supports::database::mysql::MySQLAdapterV5x;
using orvandel::vossa::supports::database::mysql::MySQLAdapterV8x;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Texts = std::vector<std::string>;

// Holds one open connection and the adapter it hands out, and removes what a test leaves outside
// its own database.
class MySQLAdapterServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base SetUp does not end this function by itself; without the check a
    // connection would be opened after a failed setup.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    // The log's id goes into the profile, so m_log receives this connection's lines and queries()
    // can count them.
    m_connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_adapter = m_connection->adapter();
  }

  // The drops come first, while the base fixture is still set up, then the connection is closed,
  // and the base TearDown runs last.
  void TearDown() override {
    // Accounts belong to the server, not to a database, so dropping the test's database would
    // leave them behind. IF EXISTS covers a fixture that failed halfway through loading.
    if (m_accounts)
      sql("DROP USER IF EXISTS " + literal(user()) + "@'localhost'; DROP ROLE IF EXISTS " + literal(role()) +
          "; DROP ROLE IF EXISTS " + literal(reader()) + ";");
    // The other schema of the wider fixture, referred to from the test's database.
    if (m_external) sql("SET foreign_key_checks = 0; DROP DATABASE IF EXISTS `" + database() + "_ext`");
    // Runs in the order the statements were added.
    for (const auto& drop : m_cleanup) sql(drop);
    // GoogleTest calls TearDown after a fatal failure in SetUp too, when there may be no
    // connection yet.
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  // The account names of the catalogue fixture.
  std::string user() const { return "cat_u`ser_" + database(); }
  // The quote in the name puts quoting to the test, and the database name keeps the accounts of
  // different test databases apart.
  std::string role() const { return "cat_r'ole_" + database(); }
  std::string reader() const { return "cat_reader_" + database(); }
  // Wraps a text in single quotes and doubles those inside it: cat_r'ole_x becomes 'cat_r''ole_x'.
  // Backticks need no escape within a string, and backslashes are passed through as they are.
  static std::string literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }

  void load_catalogue() {
    // Set before the file is loaded, so that accounts created by a load that then fails are still
    // dropped.
    m_accounts = true;
    load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
  }

  // The SQL lines the connection logged so far.
  std::size_t queries() const {
    // The total since the connection was opened; tests take it before and after a call and use the
    // difference.
    const auto lines = m_log.messages();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.find("SQL: ") != std::string::npos; });
  }

  std::string current_user() {
    std::string text = sql("SELECT CURRENT_USER()");
    // Keeps the first line of the output. Without a line break find() gives npos and the whole
    // text is returned.
    return text.substr(0, text.find('\n'));
  }

  // Compares names with regard to case, which the tests with tables such as Twin and twin depend
  // on. A miss records a failure and returns null but does not end the test; an ASSERT in the
  // caller does that.
  template <class T>
  static std::shared_ptr<T> find(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
    for (const auto& item : list)
      if (item->get_name() == name) return item;
    ADD_FAILURE() << "no " << name;
    return nullptr;
  }
  // Keeps the order of the list, so comparing the result checks the order of the objects as well
  // as their names.
  template <class T> static Texts names(const std::vector<std::shared_ptr<T>>& list) {
    Texts result;
    for (const auto& item : list) result.push_back(item->get_name());
    return result;
  }

  // Declared before the connection and therefore destroyed after it.
  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
  std::shared_ptr<IAdaptable> m_adapter;
  // Tells TearDown to drop the accounts of the catalogue fixture.
  bool m_accounts = false;
  // Tells TearDown to drop the database whose name ends in _ext.
  bool m_external = false;
  // Whole SQL statements for TearDown, added by tests that create something of their own outside
  // the database.
  std::vector<std::string> m_cleanup;
};

// One column of the fixture as it was created.
struct ExpectedColumn {
  const char* name;
  // The bare type word: a column shown elsewhere as int(11) has "int" here and 11 as its length.
  const char* raw_type;
  int data_type;
  // Depends on the type: the precision of a decimal, the characters of a varchar, the longest
  // member of an enum (4 for it's), the joined members of a set (5 for x,y'z).
  long long length;
  // The digits after the point, which for a datetime are those of its seconds: the column with
  // CURRENT_TIMESTAMP(3) has length 0 and scale 3.
  int scale;
  bool not_null;
  // nullopt is compared as an empty text. The text NULL needs default_kind beside it to be
  // understood: `maybe` has NULL with "true", an expression, and `word` has NULL with "false", a
  // literal.
  std::optional<std::string> default_value;
  const char* default_kind;  // the attribute DEFAULT_EXPRESSION: "true", "false", or "" for none
  int primary_ordinal;       // 0: not in the primary key
  bool is_unsigned;
  const char* comment;
  const char* generated;  // "", "VIRTUAL" or "STORED"
  // The members as an SQL list, with quotes doubled. A member may hold a comma, as 'a,b' does, so
  // the list cannot be split at commas alone.
  const char* enum_values;
};

// Compares the columns by position, so their order counts. The ASSERT on the size keeps the loop
// within both lists, but it leaves this helper alone: the calling test goes on.
void expect_columns(const MetaTable& table, const std::vector<ExpectedColumn>& expected) {
  ASSERT_EQ(table.get_columns().size(), expected.size()) << table.get_name();
  // The name of the column before the current one, against which get_after() is checked; it is
  // empty for the first column.
  std::string previous;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& column = *table.get_columns()[i];
    const auto& e = expected[i];
    SCOPED_TRACE(table.get_name() + "." + column.get_name());
    EXPECT_EQ(column.get_name(), e.name);
    EXPECT_EQ(column.get_raw_type(), e.raw_type);
    EXPECT_EQ(column.get_data_type(), e.data_type);
    EXPECT_EQ(column.get_length(), e.length);
    EXPECT_EQ(column.get_scale(), e.scale);
    EXPECT_EQ(column.get_not_null(), e.not_null);
    EXPECT_EQ(column.get_default_value(), e.default_value.value_or(""));
    EXPECT_EQ(column.get_attribute_or("DEFAULT_EXPRESSION"), e.default_kind);
    EXPECT_EQ(column.get_is_primary_key(), e.primary_ordinal > 0);
    // The ordinal is compared for key columns only, since 0 in the expectation just means that the
    // column is outside the key.
    if (e.primary_ordinal > 0) {
      EXPECT_EQ(column.get_primary_ordinal(), e.primary_ordinal);
    }
    EXPECT_EQ(column.get_is_unsigned(), e.is_unsigned);
    EXPECT_EQ(column.get_comment(), e.comment);
    EXPECT_EQ(column.get_virtual_type(), e.generated);
    // True for both kinds of generated column: `total` is STORED and still counts as virtual.
    EXPECT_EQ(column.get_is_virtual(), std::string(e.generated) != "");
    EXPECT_EQ(column.get_enum_values(), e.enum_values);
    // Ordinals count from 1, the loop from 0.
    EXPECT_EQ(column.get_ordinal(), i + 1);
    EXPECT_EQ(column.get_after(), previous);
    previous = column.get_name();
  }
}

struct ExpectedIndex {
  // Empty for an ordinary index.
  const char* kind;
  // The key parts in their order, with prefix length and direction as in "name(20) ASC". The
  // full-text index has its column name alone, without a direction.
  Texts columns;
  const char* comment;
};

// Looks indexes up by name, so the order in which the adapter lists them does not matter here.
void expect_indexes(const MetaTable& table, const std::map<std::string, ExpectedIndex>& expected) {
  std::map<std::string, std::shared_ptr<MetaIndex>> found;
  for (const auto& index : table.get_indexes()) found[index->get_name()] = index;
  ASSERT_EQ(found.size(), expected.size()) << table.get_name();
  for (const auto& [name, e] : expected) {
    SCOPED_TRACE(table.get_name() + " index " + name);
    // Has to stop the helper: found[name] on a missing name would insert a null pointer, and the
    // next line would dereference it.
    ASSERT_TRUE(found.count(name));
    const auto& index = *found[name];
    EXPECT_EQ(index.get_kind(), e.kind);
    EXPECT_EQ(index.get_columns(), e.columns);
    EXPECT_EQ(index.get_comment(), e.comment);
    EXPECT_EQ(index.get_entity(), table.get_name());
  }
}

// The function, the procedure and the event of the catalogue, each defined by `definer`.
void expect_routines_and_event(const MetaFunction* function, const MetaProcedure* procedure, const MetaEvent& event,
                               const std::string& definer) {
  // Both pointers come from casts in the caller, which give null when the routine is missing or of
  // the other kind.
  ASSERT_TRUE(function && procedure);
  EXPECT_TRUE(function->is_filled());
  EXPECT_EQ(function->get_return_type(), "int(11)");
  // The parameters as the catalogue describes them: the mode is spelled out and INT has become
  // int(11). PARAMETER_LIST below keeps the declaration as it was written, "a INT, b INT".
  EXPECT_EQ(function->get_parameters(), (Texts{"IN a int(11)", "IN b int(11)"}));
  EXPECT_EQ(function->get_body(), "RETURN a + b");
  EXPECT_EQ(function->get_comment(), "adds, it's simple");
  // Flags are kept as the texts "true" and "false", not as booleans.
  EXPECT_EQ(function->get_attribute("DETERMINISTIC"), "true");
  EXPECT_EQ(function->get_attribute("LANGUAGE"), "SQL");
  EXPECT_EQ(function->get_attribute("DEFINER"), definer);
  EXPECT_EQ(function->get_attribute("PARAMETER_LIST"), "a INT, b INT");
  EXPECT_EQ(function->get_attribute("RETURNS"), "int(11)");
  EXPECT_EQ(function->get_attribute("BODY"), "RETURN a + b");
  EXPECT_TRUE(procedure->is_filled());
  EXPECT_EQ(procedure->get_parameters(), (Texts{"IN x int(11)", "OUT y int(11)", "INOUT z varchar(10)"}));
  // The body without its outer BEGIN and END, while the attribute BODY keeps the complete block.
  // The function has a single statement, so there the two are equal.
  EXPECT_EQ(procedure->get_body(), "SET y = x * 2;\n  SET z = CONCAT(z, '!');");
  EXPECT_EQ(procedure->get_attribute("BODY"), "BEGIN\n  SET y = x * 2;\n  SET z = CONCAT(z, '!');\nEND");
  EXPECT_EQ(procedure->get_attribute("PARAMETER_LIST"), "IN x INT, OUT y INT, INOUT z VARCHAR(10)");
  EXPECT_EQ(procedure->get_attribute("DETERMINISTIC"), "false");
  EXPECT_EQ(procedure->get_attribute("DATA_ACCESS"), "READS SQL DATA");
  EXPECT_EQ(procedure->get_attribute("SECURITY"), "DEFINER");

  EXPECT_EQ(event.get_kind(), "RECURRING");
  // Interval and start are put together into one text, in the form the SQL clause takes.
  EXPECT_EQ(event.get_schedule(), "EVERY 1 DAY STARTS '2030-01-01 00:00:00'");
  EXPECT_EQ(event.get_state(), "DISABLED");
  EXPECT_EQ(event.get_completion(), "NOT PRESERVE");
  EXPECT_EQ(event.get_comment(), "ticks");
  EXPECT_EQ(event.get_body(), "DELETE FROM `region` WHERE 1 = 0");
  EXPECT_EQ(event.get_definer(), definer);
}

// One call on a database object known just by name has to bring in its schema, tables, views,
// routines and events with their details.
TEST_F(MySQLAdapterServer, DeepFillReadsEveryKindAsCreated) {
  load_catalogue();
  auto database_object = MetaDatabase::create_with_name(database());
  m_adapter->fill_meta_object(*database_object, true, true);

  EXPECT_TRUE(database_object->is_filled());
  EXPECT_EQ(database_object->get_attribute("CHARACTER"), "utf8mb4");
  EXPECT_EQ(database_object->get_attribute("COLLATE"), "utf8mb4_general_ci");
  EXPECT_EQ(database_object->get_attribute("ENCRYPTION"), "false");
  EXPECT_EQ(database_object->get_attribute("READONLY"), "false");
  // In MySQL a database and a schema are the same thing, so the database holds one schema, which
  // bears its name. The ASSERT makes reading element 0 possible.
  ASSERT_EQ(database_object->get_schemas().size(), 1u);
  const auto& schema = *database_object->get_schemas()[0];
  EXPECT_EQ(schema.get_name(), database());
  EXPECT_TRUE(schema.is_filled());
  // The expected lists are in name order, and functions and procedures share one list.
  EXPECT_EQ(names(schema.get_tables()), (Texts{"it's `odd`", "region"}));
  EXPECT_EQ(names(schema.get_views()), Texts{"v_cheap"});
  EXPECT_EQ(names(schema.get_routines()), (Texts{"f_add", "p_io"}));
  EXPECT_EQ(names(schema.get_events()), Texts{"ev_tick"});

  // Tables.
  const auto region = find(schema.get_tables(), "region");
  const auto odd = find(schema.get_tables(), "it's `odd`");
  ASSERT_TRUE(region && odd);
  EXPECT_TRUE(region->is_filled());
  EXPECT_TRUE(odd->is_filled());
  expect_columns(
      *region,
      {
          {"country", "char", 24, 2, 0, true, std::nullopt, "", 1, false, "", "", ""},
          {"code", "int", 6, 10, 0, true, std::nullopt, "", 2, true, "", "", ""},
          {"name", "varchar", 24, 100, 0, true, "EMPTY STRING", "false", 0, false, "display name, it's shown", "", ""},
          {"price", "decimal", 15, 10, 2, true, "0.00", "false", 0, false, "", "", ""},
          {"ratio", "double", 18, 0, 0, true, "1", "false", 0, false, "", "", ""},
          {"created", "datetime", 21, 0, 3, true, "CURRENT_TIMESTAMP(3)", "true", 0, false, "", "", ""},
          {"note", "text", 24, 65535, 0, false, "NULL", "true", 0, false, "", "", ""},
          {"shape", "point", 29, 0, 0, true, std::nullopt, "", 0, false, "", "", ""},
          {"flag", "tinyint", 4, 1, 0, true, "1", "false", 0, false, "", "", ""},
      });
  // Position 5 is `created`, counted from 0 in the list above.
  EXPECT_TRUE(region->get_columns()[5]->get_update_timestamp());
  EXPECT_EQ(region->get_columns()[2]->get_collation(), "utf8mb4_unicode_ci");
  EXPECT_EQ(region->get_columns()[2]->get_charset(), "utf8mb4");
  // The primary key is (code, id), although id stands first in the table: the ordinals 1 for code
  // and 2 for id give the place within the key, not the place among the columns.
  expect_columns(*odd,
                 {
                     {"id", "int", 6, 11, 0, true, std::nullopt, "", 2, false, "", "", ""},
                     {"country", "char", 24, 2, 0, true, std::nullopt, "", 0, false, "", "", ""},
                     {"code", "int", 6, 10, 0, true, std::nullopt, "", 1, true, "", "", ""},
                     {"qty", "smallint", 5, 6, 0, true, "1", "false", 0, false, "", "", ""},
                     {"total", "decimal", 15, 12, 3, false, std::nullopt, "", 0, false, "", "STORED", ""},
                     {"half", "int", 6, 11, 0, false, std::nullopt, "", 0, false, "", "VIRTUAL", ""},
                     {"mood", "enum", 12, 4, 0, true, "it's", "false", 0, false, "", "", "'it''s','fine','a,b'"},
                     {"tags", "set", 14, 5, 0, false, "x,y'z", "false", 0, false, "", "", "'x','y''z'"},
                     {"label", "varchar", 24, 40, 0, false, "say \"hi\", it's \\ ok", "false", 0, false, "", "", ""},
                     {"blank", "varchar", 24, 10, 0, true, "EMPTY STRING", "false", 0, false, "", "", ""},
                     {"maybe", "varchar", 24, 10, 0, false, "NULL", "true", 0, false, "", "", ""},
                     {"word", "varchar", 24, 10, 0, false, "NULL", "false", 0, false, "", "", ""},
                     {"col`q'uote", "int", 6, 11, 0, true, std::nullopt, "", 0, false, "", "", ""},
                 });
  EXPECT_TRUE(odd->get_columns()[0]->get_auto_increment());
  // Position 4 is `total`, the stored column. Its expression comes without parentheses around it.
  EXPECT_EQ(odd->get_columns()[4]->get_expression(), "`qty` * 2.5");

  // The primary key is not among the indexes; it shows in the columns' primary ordinals instead.
  expect_indexes(*region, {
                              {"uq_name", {"UNIQUE", {"name(20) ASC", "code DESC"}, ""}},
                              {"ft_note", {"FULLTEXT", {"note"}, ""}},
                              {"sp_shape", {"SPATIAL", {"shape ASC"}, ""}},
                              {"ix_price", {"", {"price DESC", "created ASC"}, "by price"}},
                          });
  expect_indexes(*odd, {
                           {"ix_id", {"", {"id ASC"}, ""}},
                           {"ix_country_code", {"", {"country ASC", "code ASC"}, ""}},
                       });

  // The foreign key comes before the check, and both are read by position below.
  ASSERT_EQ(odd->get_constraints().size(), 2u);
  auto foreign = std::dynamic_pointer_cast<MetaForeignKey>(odd->get_constraints()[0]);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->get_name(), "fk_it's");
  // One comma-separated text in the order of the key. The first local column belongs to the first
  // referred column, and so on.
  EXPECT_EQ(foreign->get_local_columns(), "country,code");
  EXPECT_EQ(foreign->get_refer_schema(), database());
  EXPECT_EQ(foreign->get_refer_table(), "region");
  EXPECT_EQ(foreign->get_refer_columns(), "country,code");
  EXPECT_EQ(foreign->get_match_method(), "");
  EXPECT_EQ(foreign->get_update_action(), "RESTRICT");
  EXPECT_EQ(foreign->get_delete_action(), "CASCADE");
  auto check = std::dynamic_pointer_cast<MetaCheck>(odd->get_constraints()[1]);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->get_name(), "chk_qty");
  EXPECT_EQ(check->get_check(), "`qty` > 0");
  // A check counts as enforced here although the fixture is read from a MariaDB server.
  EXPECT_TRUE(check->get_enforced());
  EXPECT_TRUE(region->get_constraints().empty());

  ASSERT_EQ(odd->get_triggers().size(), 1u);
  const auto& trigger = *odd->get_triggers()[0];
  EXPECT_EQ(trigger.get_name(), "trg_it's");
  EXPECT_EQ(trigger.get_target(), "it's `odd`");
  EXPECT_EQ(trigger.get_timing(), "BEFORE");
  EXPECT_EQ(trigger.get_event(), "INSERT");
  EXPECT_EQ(trigger.get_for_each(), "ROW");
  // Read with its table, a trigger keeps BEGIN and END in its body. Read alone it loses them, as
  // the test of single objects shows.
  EXPECT_EQ(trigger.get_body(), "BEGIN\n  SET NEW.`qty` = GREATEST(NEW.`qty`, 1);\nEND");
  EXPECT_EQ(trigger.get_attribute("BODY"), trigger.get_body());
  EXPECT_EQ(trigger.get_definer(), current_user());
  EXPECT_EQ(trigger.get_attribute("ACTION_ORDER"), "1");
  // Empty because no other trigger of this table shares its timing and event, so there is none to
  // follow or precede.
  EXPECT_EQ(trigger.get_order(), "");
  EXPECT_EQ(check->get_attribute("LEVEL"), "Table");

  EXPECT_EQ(region->get_attribute("ENGINE"), "InnoDB");
  EXPECT_EQ(region->get_attribute("ROW_FORMAT"), "DYNAMIC");
  EXPECT_EQ(region->get_attribute("COLLATE"), "utf8mb4_unicode_ci");
  EXPECT_EQ(region->get_attribute("CHARACTER SET"), "utf8mb4");
  EXPECT_EQ(region->get_attribute("STATS_PERSISTENT"), "1");
  EXPECT_EQ(region->get_attribute("AUTO_INCREMENT"), "0");
  // The row format is the engine's choice, the average row length a measure.
  EXPECT_EQ(region->get_attribute("IMPLICIT_OPTIONS"), "ROW_FORMAT=DYNAMIC,AVG_ROW_LENGTH=0");
  // An attribute that was not set tests false, which differs from one that is set to an empty
  // text.
  EXPECT_FALSE(region->get_attribute("PARTITION_BY"));
  EXPECT_EQ(region->get_comment(), "regions, it's");
  // The table has an auto-increment column, and the counter stands at its first value.
  EXPECT_EQ(odd->get_attribute("AUTO_INCREMENT"), "1");
  EXPECT_EQ(odd->get_comment(), "it's odd");

  // The view, whole.
  const auto& view = *schema.get_views()[0];
  EXPECT_TRUE(view.is_filled());
  // The tables are named without their database, and the check option is not part of the text but
  // an attribute of its own.
  EXPECT_EQ(view.get_definition(),
            "select `region`.`country` AS `country`,`region`.`code` AS `code`,`region`.`name` AS `name` from `region` "
            "where `region`.`price` < 10 and `region`.`name` <> 'x=y'");
  EXPECT_EQ(view.get_attribute("CHECK"), "CASCADED");
  EXPECT_EQ(view.get_attribute("ALGORITHM"), "UNDEFINED");
  EXPECT_EQ(view.get_attribute("SECURITY"), "DEFINER");
  EXPECT_EQ(view.get_attribute("DEFINER"), current_user());

  // The list holds routines of both kinds; the casts give null if one was read as the wrong kind,
  // and the helper checks for that.
  auto function = std::dynamic_pointer_cast<MetaFunction>(find(schema.get_routines(), "f_add"));
  auto procedure = std::dynamic_pointer_cast<MetaProcedure>(find(schema.get_routines(), "p_io"));
  expect_routines_and_event(function.get(), procedure.get(), *schema.get_events()[0], current_user());
}

// Reads a user, the role granted to it and the role granted to that one, so that the relation is
// seen from both its ends.
TEST_F(MySQLAdapterServer, AccountsWithTheirRelationsAndPrivileges) {
  load_catalogue();
  const std::string db = database();
  // Accounts belong to no database or schema, so those two names stay empty. The user's own name
  // is name@host, without quotes even though it holds a backtick.
  auto user_object = MetaUser::create_with_names("", "", user() + "@localhost");
  m_adapter->fill_meta_object(*user_object, false, true);
  EXPECT_TRUE(user_object->is_filled());
  // Checked for being there and no more, because the stored form is the server's.
  EXPECT_FALSE(user_object->get_password().empty());
  EXPECT_EQ(user_object->get_attribute("PLUGIN"), "mysql_native_password");
  EXPECT_EQ(user_object->get_attribute("SSL_TYPE"), "NONE");
  EXPECT_EQ(user_object->get_attribute("MAX_QUERIES_PER_HOUR"), "100");
  EXPECT_EQ(user_object->get_attribute("MAX_UPDATES_PER_HOUR"), "0");
  EXPECT_EQ(user_object->get_attribute("PASSWORD_POLICY"), "NEVER");
  EXPECT_EQ(user_object->get_attribute("PASSWORD_INTERVAL"), "0");
  // Written as name=flag. Seen from the other side, the role's MEMBERS below has this user with
  // the same flag, true.
  EXPECT_EQ(user_object->get_attribute("ROLES"), role() + "=true");
  EXPECT_EQ(user_object->get_attribute("DEFAULTS"), role());
  EXPECT_FALSE(user_object->get_attribute("MEMBERS"));
  EXPECT_EQ(user_object->get_privilege("SERVER"), "PROCESS=W");
  // The key is made of the kind, a colon and the object's path; ".*" stands for the whole
  // database. A column's key also has its table: COLUMN:db.region.name.
  EXPECT_EQ(user_object->get_privilege("DATABASE:" + db + ".*"), "SELECT,INSERT");
  EXPECT_EQ(user_object->get_privilege("FUNCTION:" + db + ".f_add"), "Execute");
  EXPECT_EQ(user_object->get_privilege("TABLE:" + db + ".region"), "Select,Update,Grant option");
  EXPECT_EQ(user_object->get_privilege("COLUMN:" + db + ".region.name"), "Select,Update");
  EXPECT_EQ(user_object->get_privilege("COLUMN:" + db + ".region.price"), "Update");
  // Lists the keys under which the other object privileges are stored, so a reader can find them
  // without knowing the objects. The wider kinds come before the columns.
  EXPECT_EQ(user_object->get_privilege("OBJECT"), "DATABASE:" + db + ".*,FUNCTION:" + db + ".f_add,TABLE:" + db +
                                                      ".region,COLUMN:" + db + ".region.name,COLUMN:" + db +
                                                      ".region.price");

  // A role loads without a word on standard error.
  std::vector<std::string> written;
  // Collects the warnings and messages of the log domain "vossa" while the role is read. The
  // handler holds a pointer to `written`, so it must be removed before that vector goes out of
  // scope.
  const guint handler = g_log_set_handler(
      "vossa", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer lines) {
        static_cast<std::vector<std::string>*>(lines)->emplace_back(message);
      },
      &written);
  auto role_object = MetaRole::create_with_names("", "", role());
  m_adapter->fill_meta_object(*role_object, false, true);
  // Removed before the first assertion, so nothing logged later ends up in the list.
  g_log_remove_handler("vossa", handler);
  EXPECT_EQ(written, std::vector<std::string>{});
  EXPECT_TRUE(role_object->is_filled());
  EXPECT_EQ(role_object->get_attribute("ROLES"), reader() + "=false");
  // The account that ran the fixture is a member as well: MariaDB grants a new role to its creator
  // with the right to pass it on.
  EXPECT_EQ(role_object->get_attribute("MEMBERS"), user() + "@localhost=true," + current_user() + "=true");
  EXPECT_EQ(role_object->get_privilege("SERVER"), "SHOW DATABASES=G");
  EXPECT_EQ(role_object->get_privilege("DATABASE:" + db + ".*"), "DELETE");
  EXPECT_EQ(role_object->get_privilege("PROCEDURE:" + db + ".p_io"), "Execute,Alter Routine");
  EXPECT_EQ(role_object->get_privilege("OBJECT"), "DATABASE:" + db + ".*,PROCEDURE:" + db + ".p_io");

  auto reader_object = MetaRole::create_with_names("", "", reader());
  m_adapter->fill_meta_object(*reader_object, false, true);
  // An account without roles or server privileges leaves these unset, not empty.
  EXPECT_FALSE(reader_object->get_attribute("ROLES"));
  EXPECT_FALSE(reader_object->get_attribute("DEFAULTS"));
  EXPECT_FALSE(reader_object->get_privilege("SERVER"));
  // The table's name goes into the key as it is, its quote and backticks not escaped.
  EXPECT_EQ(reader_object->get_privilege("TABLE:" + db + ".it's `odd`"), "Select");
}

// Uses the schema's deep fill as the reference and reads the same objects one at a time, since the
// two ways must give the same model.
TEST_F(MySQLAdapterServer, SingleObjectsReadAsInTheirSchema) {
  load_catalogue();
  auto schema = MetaSchema::create_with_names(database(), database());
  m_adapter->fill_meta_object(*schema, true, true);
  const auto odd = find(schema->get_tables(), "it's `odd`");
  const auto region = find(schema->get_tables(), "region");

  // A table read alone equals the same table read with its schema.
  auto patcher = orvandel::model::transform::Patcher::create();
  for (const auto& deep : {odd, region}) {
    auto alone = MetaTable::create_with_names(database(), database(), deep->get_name());
    m_adapter->fill_meta_object(*alone, false, true);
    EXPECT_TRUE(alone->is_filled());
    EXPECT_EQ(patcher->diff_model(*deep, *alone), IDENTICAL) << deep->get_name();
    // The sizes must match before the loop indexes both lists. The key ordinals are compared here
    // in addition to the patcher's result.
    ASSERT_EQ(alone->get_columns().size(), deep->get_columns().size());
    for (std::size_t i = 0; i < alone->get_columns().size(); ++i)
      EXPECT_EQ(alone->get_columns()[i]->get_primary_ordinal(), deep->get_columns()[i]->get_primary_ordinal());
  }

  // An index name is unique within its table only, so the table has to be given too. A trigger
  // below needs no table, because its name is unique in the schema.
  auto index = MetaIndex::create_with_names(database(), database(), "region", "uq_name");
  m_adapter->fill_meta_object(*index, false, true);
  EXPECT_TRUE(index->is_filled());
  EXPECT_EQ(index->get_kind(), "UNIQUE");
  EXPECT_EQ(index->get_columns(), (Texts{"name(20) ASC", "code DESC"}));
  EXPECT_EQ(index->get_attribute("USING"), "BTREE");
  EXPECT_EQ(index->get_attribute("VISIBLE"), "true");
  // Present but empty, unlike an attribute that was not set.
  EXPECT_EQ(index->get_attribute("KEY_BLOCK_SIZE"), "");

  auto trigger = MetaTrigger::create_with_names(database(), database(), "trg_it's");
  m_adapter->fill_meta_object(*trigger, false, true);
  EXPECT_TRUE(trigger->is_filled());
  // The table was not given when the trigger was created; the fill found it.
  EXPECT_EQ(trigger->get_target(), "it's `odd`");
  EXPECT_EQ(trigger->get_definer(), current_user());
  // The same trigger read with its table has the body "BEGIN\n  SET ...;\nEND"; read alone it has
  // just the statement between the two words.
  EXPECT_EQ(trigger->get_body(), "SET NEW.`qty` = GREATEST(NEW.`qty`, 1);");

  auto procedure = MetaProcedure::create_with_names(database(), database(), "p_io");
  m_adapter->fill_meta_object(*procedure, false, true);
  auto deep_procedure = find(schema->get_routines(), "p_io");
  EXPECT_EQ(patcher->diff_model(*deep_procedure, *procedure), IDENTICAL);
}

// What the catalogue states beside the values the editors show: precedence, column checks, hidden
// columns, explicit options, partitions and declarations as written.
TEST_F(MySQLAdapterServer, ReadsWhatADefinitionNeedsBesideWhatIsShown) {
  // Set before the file is loaded, because the fixture creates a second database that must go even
  // if the load fails.
  m_external = true;
  load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "round_trip.sql"));
  auto schema = MetaSchema::create_with_names(database(), database());
  m_adapter->fill_meta_object(*schema, true, true);

  const auto kinds = find(schema->get_tables(), "kinds");
  ASSERT_TRUE(kinds);
  std::map<std::string, std::shared_ptr<MetaColumn>> columns;
  for (const auto& column : kinds->get_columns()) columns[column->get_name()] = column;
  EXPECT_EQ(columns["hidden"]->get_attribute("INVISIBLE"), "true");
  EXPECT_EQ(columns["pos"]->get_attribute("INVISIBLE"), "false");
  std::map<std::string, std::string> levels;
  for (const auto& constraint : kinds->get_constraints())
    if (auto check = std::dynamic_pointer_cast<MetaCheck>(constraint))
      levels[check->get_name()] = check->get_attribute_or("LEVEL");
  // A check declared on a column bears the column's name, as `pos` does, and has the level Column.
  // A check declared on the table has its own name and the level Table.
  EXPECT_EQ(levels, (std::map<std::string, std::string>{{"ck_table", "Table"}, {"j", "Column"}, {"pos", "Column"}}));
  EXPECT_EQ(kinds->get_attribute("ROW_FORMAT"), "COMPACT");
  // ROW_FORMAT is missing from this list because the table was created with COMPACT. For `region`
  // in the other fixture, where the engine chose it, the list has ROW_FORMAT=DYNAMIC.
  EXPECT_EQ(kinds->get_attribute("IMPLICIT_OPTIONS"), "AVG_ROW_LENGTH=0");
  EXPECT_EQ(find(schema->get_tables(), "aria_log")->get_attribute("IMPLICIT_OPTIONS"), "ROW_FORMAT=PAGE");
  // The whole clause as one text, one partition to a line.
  EXPECT_EQ(find(schema->get_tables(), "events_log")->get_attribute("PARTITION_BY"),
            "PARTITION BY RANGE (year(`at`))\n(PARTITION `p2023` VALUES LESS THAN (2024),\n"
            " PARTITION `p_rest` VALUES LESS THAN MAXVALUE)");

  // A trigger read with its table and alone: its definer, and the trigger it follows.
  ASSERT_EQ(names(kinds->get_triggers()), (Texts{"kinds_bi_1", "kinds_bi_2", "kinds_bu"}));
  const auto& second = *kinds->get_triggers()[1];
  EXPECT_EQ(second.get_definer(), "nobody@localhost");
  EXPECT_EQ(second.get_order(), "FOLLOWS");
  EXPECT_EQ(second.get_order_trigger(), "kinds_bi_1");
  // The first of two triggers for the same event has no predecessor, so it is described by the one
  // after it. The third, kinds_bu, stands alone and has no order.
  EXPECT_EQ(kinds->get_triggers()[0]->get_order(), "PRECEDES");
  EXPECT_EQ(kinds->get_triggers()[0]->get_order_trigger(), "kinds_bi_2");
  EXPECT_EQ(kinds->get_triggers()[2]->get_order(), "");
  // Read alone, the trigger must still learn its place among the table's triggers, which takes
  // more than its own row.
  auto alone = MetaTrigger::create_with_names(database(), database(), "kinds_bi_2");
  m_adapter->fill_meta_object(*alone, false, true);
  EXPECT_EQ(alone->get_definer(), "nobody@localhost");
  EXPECT_EQ(alone->get_order(), "FOLLOWS");
  EXPECT_EQ(alone->get_order_trigger(), "kinds_bi_1");
  EXPECT_EQ(alone->get_attribute("ACTION_ORDER"), "2");
  // The attribute BODY is the complete block in both readings, whereas get_body() of the trigger
  // read alone leaves out the enclosing BEGIN and END.
  EXPECT_EQ(alone->get_attribute("BODY"), second.get_body());
  EXPECT_EQ(alone->get_body(), "set NEW.`quote` = trim(NEW.`quote`);");

  auto touch = find(schema->get_routines(), "p_touch");
  // A name that needs quotes keeps its backticks, so that the entry can be split into mode, name
  // and type: `the id` holds a space, counter does not need them.
  EXPECT_EQ(touch->get_parameters(),
            (Texts{"IN `the id` int(10) unsigned", "INOUT counter decimal(10,2)", "OUT note text"}));
  auto name = find(schema->get_routines(), "f_name");
  EXPECT_EQ(name->get_return_type(), "varchar(40)");
  // The return type above is short, for showing. This attribute has the character set and
  // collation as well, without which the function could not be created again as it was.
  EXPECT_EQ(name->get_attribute("RETURNS"), "varchar(40) CHARSET utf8mb3 COLLATE utf8mb3_bin");
  EXPECT_EQ(name->get_attribute("PARAMETER_LIST"), "p_id INT, p_suffix VARCHAR(10) CHARSET latin1");

  const auto composite = find(schema->get_events(), "ev_composite");
  // An interval of two units is quoted, '1:30', while the simple one in the other fixture is a
  // bare number.
  EXPECT_EQ(composite->get_schedule(),
            "EVERY '1:30' HOUR_MINUTE STARTS '2031-01-01 00:00:00' ENDS '2032-06-30 12:00:00'");
  EXPECT_EQ(composite->get_completion(), "PRESERVE");
}

// An account that may not read the system schema gets the declarations as the catalogue states
// them, character sets included.
TEST_F(MySQLAdapterServer, ParameterListsWithoutTheSystemSchema) {
  sql("CREATE FUNCTION f(a INT, b VARCHAR(5) CHARSET latin1 COLLATE latin1_bin) RETURNS INT RETURN a;"
      "CREATE PROCEDURE p(IN n INT) SELECT n;");
  // This account gets rights on the test's database and nowhere else, which keeps it out of the
  // server's own tables.
  const std::string user = "lim_" + database();
  const std::string grantee = "'" + user + "'@'" + account().host + "'";
  // Added before the account is created, so it is dropped even if a later step fails.
  m_cleanup.push_back("DROP USER IF EXISTS " + grantee);
  sql("CREATE USER " + grantee + " IDENTIFIED BY 'pw'; GRANT ALL ON `" + database() + "`.* TO " + grantee + ";");
  auto limited = account();
  limited.user = user;
  limited.password = "pw";
  auto connection = MySQLConnection::create();
  // A second connection is needed because m_connection works with the rights of the test account.
  connection->open(orvandel::tests::test_profile(limited, database(), m_log.uuid()), nullptr);
  auto function = MetaFunction::create_with_names(database(), database(), "f");
  auto procedure = MetaProcedure::create_with_names(database(), database(), "p");
  connection->adapter()->fill_meta_object(*function, false, true);
  connection->adapter()->fill_meta_object(*procedure, false, true);
  connection->close();
  EXPECT_TRUE(function->is_filled());
  // The parameters for showing leave the character set out; PARAMETER_LIST below has it.
  EXPECT_EQ(function->get_parameters(), (Texts{"IN a int(11)", "IN b varchar(5)"}));
  // The type reads int(11), not INT as written above: the list was put together from the catalogue
  // and not taken from the declaration.
  EXPECT_EQ(function->get_attribute("PARAMETER_LIST"), "a int(11), b varchar(5) CHARSET latin1 COLLATE latin1_bin");
  EXPECT_TRUE(procedure->is_filled());
  // For the procedure the list stays unset, and the object still counts as filled.
  EXPECT_FALSE(procedure->get_attribute("PARAMETER_LIST"));
}

// The second argument of fill_meta_object says whether to descend into contained objects, the
// third whether to read details. The steps below try them in different combinations.
TEST_F(MySQLAdapterServer, FillMarkAndFlags) {
  load_catalogue();
  // With `detailed` off a table gets its columns only, and is complete for good.
  auto odd = MetaTable::create_with_names(database(), database(), "it's `odd`");
  m_adapter->fill_meta_object(*odd, true, false);
  EXPECT_TRUE(odd->is_filled());
  EXPECT_EQ(odd->get_columns().size(), 13u);
  EXPECT_TRUE(odd->get_indexes().empty());
  EXPECT_TRUE(odd->get_constraints().empty());
  EXPECT_TRUE(odd->get_triggers().empty());

  // A marked object costs no query; clearing the mark reads it again.
  const std::size_t before = queries();
  m_adapter->fill_meta_object(*odd, true, true);
  // A column made by hand is not looked up on the server either.
  auto column = MetaColumn::create_with_type("id", 6, "int");
  m_adapter->fill_meta_object(*column, true, true);
  EXPECT_EQ(queries(), before);
  EXPECT_TRUE(odd->get_indexes().empty());
  // The columns are emptied along with the mark, so the next fill starts from an empty table.
  odd->set_filled(false);
  odd->get_columns().clear();
  m_adapter->fill_meta_object(*odd, false, true);
  EXPECT_GT(queries(), before);
  EXPECT_EQ(odd->get_indexes().size(), 2u);

  // Without `detailed` a schema lists no routines and no events.
  auto schema = MetaSchema::create_with_names(database(), database());
  // Not descending leaves the tables listed by name but unfilled, as the last check of this block
  // shows.
  m_adapter->fill_meta_object(*schema, false, false);
  EXPECT_EQ(schema->get_tables().size(), 2u);
  EXPECT_TRUE(schema->get_routines().empty());
  EXPECT_TRUE(schema->get_events().empty());
  EXPECT_FALSE(schema->get_tables()[0]->is_filled());

  // A database that is already complete still descends into its schemas.
  auto database_object = MetaDatabase::create_with_name(database());
  // The first call fills the database and lists its schema. The second finds the database marked
  // and must still go down to the schema and its tables.
  m_adapter->fill_meta_object(*database_object, false, true);
  EXPECT_TRUE(database_object->is_filled());
  EXPECT_FALSE(database_object->get_schemas()[0]->is_filled());
  m_adapter->fill_meta_object(*database_object, true, true);
  EXPECT_EQ(database_object->get_schemas().size(), 1u);
  EXPECT_TRUE(database_object->get_schemas()[0]->get_tables()[1]->is_filled());
}

// Guards against a query per table: a deep fill of 2 tables must cost as many queries as one of
// 40.
TEST_F(MySQLAdapterServer, ADeepFillCostsTheSameQueriesForAnyNumberOfTables) {
  auto count_for = [this](int tables) {
    // Drops t0 to t39 whatever the last run created. The order in which the two runs at the end
    // are evaluated is not fixed, so either may come first.
    sql("DROP TABLE IF EXISTS " + [&] {
      std::string all;
      for (int i = 0; i < 40; ++i) all += std::string(all.empty() ? "" : ", ") + "t" + std::to_string(i);
      return all;
    }());
    std::string ddl;
    for (int i = 0; i < tables; ++i)
      ddl += "CREATE TABLE t" + std::to_string(i) + " (id INT PRIMARY KEY, name VARCHAR(10) UNIQUE, note TEXT);";
    sql(ddl);
    auto schema = MetaSchema::create_with_names(database(), database());
    // Taken after the tables are made and right before the fill, so the difference is the cost of
    // the fill.
    const std::size_t before = queries();
    m_adapter->fill_meta_object(*schema, true, true);
    EXPECT_EQ(schema->get_tables().size(), static_cast<std::size_t>(tables));
    for (const auto& table : schema->get_tables()) {
      EXPECT_EQ(table->get_columns().size(), 3u);
      // The one index comes from UNIQUE on name; the primary key is not counted as an index.
      EXPECT_EQ(table->get_indexes().size(), 1u);
    }
    return queries() - before;
  };
  EXPECT_EQ(count_for(2), count_for(40));
}

// A large schema's details are read side by side on copies of the connection, in groups of tables
// or all at once: what they fill is what one connection reads. The server matches the groups' names
// without regard to case, so tables that differ only in case must not take each other's details.
TEST_F(MySQLAdapterServer, DetailsReadSideBySideFillWhatOneConnectionFills) {
  // The fixture's two tables and the two twins make the four asserted below. Creating both twins
  // needs a server that keeps table names apart by case.
  load_catalogue();
  sql("CREATE TABLE `Twin` (id INT PRIMARY KEY, a INT, KEY ix_a (a)); "
      "CREATE TABLE `twin` (id INT PRIMARY KEY, b INT, CONSTRAINT chk_b CHECK (b > 0))");
  // Filled over a single connection, as the reference for the two runs below.
  auto alone = MetaDatabase::create_with_name(database());
  m_adapter->fill_meta_object(*alone, true, true);
  const auto& expected = *alone->get_schemas()[0];
  ASSERT_GE(expected.get_tables().size(), 4u);
  // set_side_by_side_tables belongs to the concrete class, so the interface pointer has to be
  // cast.
  auto adapter = std::dynamic_pointer_cast<MySQLAdapterV8x>(m_adapter);
  ASSERT_TRUE(adapter);
  // Opening a connection logs one version query, so counting these lines counts the connections
  // opened. The copies log under the same id as the original.
  auto probes = [this] {
    const auto lines = m_log.messages();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("SQL: select version();") != std::string::npos;
    });
  };
  // With 250 tables to a read the four fit in one group; with 1 each table is a group of its own.
  for (std::size_t per_read : {250, 1}) {
    SCOPED_TRACE("tables per read: " + std::to_string(per_read));
    auto side_by_side = MetaDatabase::create_with_name(database());
    // The first argument is the number of tables from which reading side by side starts; 1 lets
    // this small schema qualify.
    adapter->set_side_by_side_tables(1, per_read);
    const auto before = probes();
    adapter->fill_meta_object(*side_by_side, true, true);
    // Puts the limit back above the size of this schema, before any assertion can end the test.
    adapter->set_side_by_side_tables(1000);
    // Three copies of the connection were opened for the reads.
    EXPECT_EQ(probes() - before, 3);
    // The tables must come in the same order, agree in the patcher's comparison and have equally
    // many columns, indexes and constraints.
    auto patcher = orvandel::model::transform::Patcher::create();
    auto& read = *side_by_side->get_schemas()[0];
    ASSERT_EQ(names(read.get_tables()), names(expected.get_tables()));
    for (const auto& table : expected.get_tables()) {
      auto other = find(read.get_tables(), table->get_name());
      ASSERT_TRUE(other);
      EXPECT_EQ(patcher->diff_model(*table, *other), IDENTICAL) << table->get_name();
      EXPECT_EQ(other->get_columns().size(), table->get_columns().size()) << table->get_name();
      EXPECT_EQ(other->get_indexes().size(), table->get_indexes().size()) << table->get_name();
      EXPECT_EQ(other->get_constraints().size(), table->get_constraints().size()) << table->get_name();
    }
  }
  // Also checks the reference itself: the column b and the check belong to `twin`, the index to
  // `Twin`.
  EXPECT_EQ(find(expected.get_tables(), "Twin")->get_columns().size(), 2u);
  EXPECT_EQ(find(expected.get_tables(), "twin")->get_constraints().size(), 1u);
}

// A geometry column's SRID belongs to its own table: a column of the same name in a table whose
// name differs only in case keeps its own, and 0 or none reads as no SRID, whichever way the
// tables are filled (read side by side, tables equal but for case may share a group).
TEST_F(MySQLAdapterServer, GeometrySridsReadPerTableOnEveryFill) {
  // Both `geo` and `Geo` have a column `at`, with different SRIDs and at different positions, so a
  // mix-up of the two tables changes the result.
  sql("CREATE TABLE geo (id INT PRIMARY KEY, at POINT REF_SYSTEM_ID=4326 NOT NULL, plain POINT, "
      "flat GEOMETRY REF_SYSTEM_ID=0); "
      "CREATE TABLE `Geo` (at POINT REF_SYSTEM_ID=3857, id INT); CREATE TABLE `no geo` (id INT)");
  const std::map<std::string, std::string> expected = {{"geo.id", ""},   {"geo.at", "4326"}, {"geo.plain", ""},
                                                       {"geo.flat", ""}, {"Geo.at", "3857"}, {"Geo.id", ""},
                                                       {"no geo.id", ""}};
  // Turns the tables into a map from "table.column" to the SRID. A column without the attribute
  // gives an empty text, so the expected map has an entry for plain columns too.
  auto srids = [](const std::vector<std::shared_ptr<MetaTable>>& tables) {
    std::map<std::string, std::string> found;
    for (const auto& table : tables)
      for (const auto& column : table->get_columns())
        found[table->get_name() + "." + column->get_name()] = column->get_attribute_or("SRID");
    return found;
  };
  auto adapter = std::dynamic_pointer_cast<MySQLAdapterV8x>(m_adapter);
  ASSERT_TRUE(adapter);
  // 0 leaves side-by-side reading off, 1 puts each table in its own group, and 2 makes groups of
  // two out of three tables, so `geo` and `Geo` may be read together.
  for (std::size_t per_read : {0, 1, 2}) {
    SCOPED_TRACE("tables per read: " + std::to_string(per_read));
    if (per_read) adapter->set_side_by_side_tables(1, per_read);
    auto schema = MetaSchema::create_with_names(database(), database());
    m_adapter->fill_meta_object(*schema, true, true);
    // Puts the limit back after each round, so the next one and the single tables below do not
    // inherit it.
    adapter->set_side_by_side_tables(1000);
    EXPECT_EQ(srids(schema->get_tables()), expected);
  }
  std::vector<std::shared_ptr<MetaTable>> alone;
  for (const char* name : {"geo", "Geo", "no geo"}) {
    alone.push_back(MetaTable::create_with_names(database(), database(), name));
    // Details are turned off here: the SRID is part of reading the columns and has to come without
    // them.
    m_adapter->fill_meta_object(*alone.back(), false, false);
  }
  EXPECT_EQ(srids(alone), expected);
}

TEST_F(MySQLAdapterServer, ServerErrorsReachTheCaller) {
  // A table stands under the name the view object asks for, so the server finds something, but of
  // the wrong kind. The quote in the name also has to survive the quoting.
  sql("CREATE TABLE `plain'table` (id INT)");
  auto view = MetaView::create_with_names(database(), database(), "plain'table");
  try {
    m_adapter->fill_meta_object(*view, false, true);
    ADD_FAILURE() << "no error";
  } catch (const Glib::Error& error) {
    // Not of type VIEW.
    EXPECT_EQ(error.code(), 1347);
  }
  // A failed fill must leave the mark off, or later calls would take the empty object for a
  // complete one.
  EXPECT_FALSE(view->is_filled());
}

// The tree may show an object someone else dropped since: reading it is an error that names it,
// not an empty object taken for the one on the server.
TEST_F(MySQLAdapterServer, AnObjectNotOnTheServerIsAnErrorNamingIt) {
  // `kept` exists so that the index case fails for its index and not for a missing table.
  sql("CREATE TABLE kept (id INT PRIMARY KEY); CREATE PROCEDURE twin() SELECT 1");
  const std::string db = database();
  const std::string in_db = "`" + db + "`.";
  // Pairs an object with the name its message must contain. Objects of a database are named with
  // it, while accounts and loadable functions belong to the server and are named alone.
  const std::vector<std::pair<std::shared_ptr<MetaObject>, std::string>> cases = {
      {MetaView::create_with_names(db, db, "gone"), in_db + "`gone`"},
      {MetaProcedure::create_with_names(db, db, "gone"), in_db + "`gone`"},
      // A procedure of that name is no function of that name.
      {MetaFunction::create_with_names(db, db, "twin"), in_db + "`twin`"},
      {MetaEvent::create_with_names(db, db, "gone"), in_db + "`gone`"},
      {MetaIndex::create_with_names(db, db, "kept", "gone"), in_db + "`gone`"},
      {MetaTrigger::create_with_names(db, db, "gone"), in_db + "`gone`"},
      {MetaExternal::create_with_names(db, db, "gone_udf"), "`gone_udf`"},
      {MetaUser::create_with_names("", "", "gone@localhost"), "`gone@localhost`"},
      {MetaRole::create_with_names("", "", "gone_role"), "`gone_role`"},
  };
  for (const auto& [object, named] : cases) {
    SCOPED_TRACE(named);
    try {
      m_adapter->fill_meta_object(*object, false, true);
      ADD_FAILURE() << "no error";
    } catch (const Glib::Error& error) {
      // Domain and code show that the adapter raised this itself: a name that is not found may
      // just give no rows, which is no error to the server.
      EXPECT_EQ(error.domain(), SqlError::quark());
      EXPECT_EQ(error.code(), static_cast<int>(SqlError::Code::NOT_FOUND));
      EXPECT_EQ(std::string(error.what()), named + " no longer exists on the server.");
    }
    EXPECT_FALSE(object->is_filled());
  }
}

TEST_F(MySQLAdapterServer, PrivilegeLevels) {
  std::map<std::string, std::string> matrix;
  // The levels are asked for as "Database" or "Table", but the keys of the result are in capitals.
  m_adapter->load_privileges(matrix, {"Database", "Table", "Function", "Procedure"});
  auto listed = [&](const std::string& level, const std::string& privilege) {
    // Commas around the list and the name make whole entries match, so that looking for "Create"
    // does not stop at "Create view".
    const std::string padded = "," + matrix[level] + ",";
    return std::count_if(padded.begin(), padded.end(), [](char c) { return c == ','; }) > 1 &&
           padded.find("," + privilege + ",") != std::string::npos;
  };
  EXPECT_TRUE(listed("DATABASE", "Create"));
  EXPECT_TRUE(listed("TABLE", "Create"));
  EXPECT_TRUE(listed("DATABASE", "Select"));
  EXPECT_TRUE(listed("FUNCTION", "Execute"));
  EXPECT_TRUE(listed("PROCEDURE", "Alter routine"));
  // A privilege of the whole server must not be offered for a table.
  EXPECT_FALSE(listed("TABLE", "Process"));
  EXPECT_FALSE(matrix.count("INDEXE"));
  // A column takes only the four privileges a column grant can carry.
  EXPECT_EQ(matrix["COLUMN"], "Select,Insert,Update,References");
  // Each privilege once per level.
  const std::string database_list = "," + matrix["DATABASE"] + ",";
  // The first and the last find are the same place, so the entry occurs once. That it occurs at
  // all was checked above.
  EXPECT_EQ(database_list.find(",Create,"), database_list.rfind(",Create,"));

  std::map<std::string, std::string> every;
  // An empty list of levels asks for all of them, which brings in the two keys missing from a
  // narrower request.
  m_adapter->load_privileges(every, {});
  EXPECT_TRUE(every.count("INDEXE"));
  EXPECT_TRUE(every.count("SERVER ADMIN"));
}

TEST_F(MySQLAdapterServer, TheConnectionHandsOutTheAdapterOfItsServer) {
  EXPECT_EQ(m_connection->adapter(), m_adapter);
  // Two casts are needed to tell the classes apart: the adapter is the one and not also the other.
  EXPECT_TRUE(std::dynamic_pointer_cast<MySQLAdapterV8x>(m_adapter));
  EXPECT_FALSE(std::dynamic_pointer_cast<MySQLAdapterV5x>(m_adapter));
  auto fresh = MySQLConnection::create();
  // A connection that was never opened has no server version to go by, and hands out the V8x
  // adapter.
  EXPECT_TRUE(std::dynamic_pointer_cast<MySQLAdapterV8x>(fresh->adapter()));
  EXPECT_EQ(fresh->adapter(), fresh->adapter());
}

TEST_F(MySQLAdapterServer, OlderServersReadNoChecks) {
  sql("CREATE TABLE t (a INT, CONSTRAINT c CHECK (a > 0))");
  // Built by hand over the same connection, since this server would be given the other adapter.
  // The check does exist on the server, so an empty list comes from the adapter.
  auto adapter = MySQLAdapterV5x::create(m_connection);
  auto table = MetaTable::create_with_names(database(), database(), "t");
  adapter->fill_meta_object(*table, false, true);
  EXPECT_TRUE(table->is_filled());
  EXPECT_EQ(table->get_columns().size(), 1u);
  EXPECT_TRUE(table->get_constraints().empty());
  auto database_object = MetaDatabase::create_with_name(database());
  adapter->fill_meta_object(*database_object, false, false);
  EXPECT_EQ(database_object->get_attribute("CHARACTER"), "utf8mb4");
  // The attribute is still set to "false", so its readers find a value with either adapter.
  EXPECT_EQ(database_object->get_attribute("ENCRYPTION"), "false");
}

}  // namespace
}  // namespace mysql_adapter_server_test
