/*
 * Compares the structure of two databases on a live server and deploys the difference to the
 * second one. The fixture loads the same shop into both, a test changes one side or both, and
 * engine() then builds a synchronizer for a chosen set of objects. Its statements are either
 * executed by run() or joined by DeployScript into one text that the client or the splitter plays
 * back. Deployment is mostly proved by building a second engine afterwards and expecting it to
 * generate nothing.
 */
#include "vossa/transform/structure_synchronizer.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/helpers/sql_splitter.hpp"
#include "vossa/transform/deploy_script.hpp"

namespace structure_synchronizer_server_test {
namespace {

using orvandel::model::meta::MetaSchema;
using orvandel::vossa::helpers::SqlSplitter;
using orvandel::vossa::transform::DeployScript;
using orvandel::vossa::transform::StructureSynchronizer;
using orvandel::vossa::transform::TransformOptions;

// sql() works on the source database and sql_in(target(), ...) on the one to be changed. A test
// that needs a difference makes it before it calls engine().
class StructureSynchronizerServer : public orvandel::tests::TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the shop would be loaded on a setup that had failed.
    if (HasFatalFailure()) return;
    load_shop_twice();
  }

  // Objects are selected by the option's key; the value stays empty. A name that exists on neither
  // side may be listed: audit and big_orders are not part of the shop, and two identical schemas
  // still give an empty script.
  std::shared_ptr<StructureSynchronizer> engine(TransformOptions extra = {}) {
    auto options = std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()},
        {"OPTION|TARGET|DATABASE", target()},
    });
    for (const char* name : {"customers", "orders", "order_items", "products", "audit"})
      (*options)["OPTION|TABLE|" + std::string(name)] = "";
    (*options)["OPTION|VIEW|customer_sales"] = "";
    (*options)["OPTION|VIEW|big_orders"] = "";
    // Applied last, so a test's own options win over the defaults above.
    for (auto& [key, value] : extra) (*options)[key] = value;
    auto synchronizer = StructureSynchronizer::create(options);
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }

  // A new table `carriers` that the source's `orders` refers to, while 43 of the target's orders
  // name a carrier already; stored programs with BEGIN ... END bodies and bodies that end in a line
  // comment (sent as they are, comments kept).
  TransformOptions carriers_and_programs() {
    // The table and the key are made on the source only. The target gets the bare column further
    // down, which leaves the new table and the key to be deployed.
    sql("CREATE TABLE carriers (id INT UNSIGNED PRIMARY KEY, name VARCHAR(40));"
        "ALTER TABLE orders ADD COLUMN carrier_id INT UNSIGNED NULL,"
        " ADD CONSTRAINT fk_orders_carrier FOREIGN KEY (carrier_id) REFERENCES carriers (id)");
    // Each program goes to the server whole, in a call of its own, so the semicolons inside a body
    // do not cut it. A body that ends in a line comment is the hard case for a script: a delimiter
    // put on that same line would become part of the comment.
    for (const char* program : {
             "CREATE EVENT tidy ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO BEGIN\n"
             "  DELETE FROM carriers WHERE name = ''; DELETE FROM orders WHERE id = 0;\nEND",
             "CREATE TRIGGER carriers_named BEFORE INSERT ON carriers FOR EACH ROW\nBEGIN\n"
             "  IF NEW.name IS NULL THEN SET NEW.name = 'unnamed'; END IF;\nEND -- every carrier has a name",
             "CREATE PROCEDURE mark_paid(IN p_order INT UNSIGNED)\nBEGIN\n"
             "  UPDATE orders SET status = 'paid' WHERE id = p_order;\nEND -- one order at a time",
             "CREATE FUNCTION shipped_count() RETURNS INT READS SQL DATA\n"
             "RETURN (SELECT COUNT(*) FROM orders WHERE status = 'shipped') # all of them",
         })
      source_connection()->execute_no_query(program);
    // 1 + id % 4 gives carriers 1 to 4, for instance 4 for order 43. The target has no carriers
    // table yet and the script brings no rows for it, so these 43 orders break the new key and it
    // can only be added with the checks off.
    sql_in(target(),
           "ALTER TABLE orders ADD COLUMN carrier_id INT UNSIGNED NULL;"
           "UPDATE orders SET carrier_id = 1 + id % 4 WHERE id <= 43;");
    // The trigger has no key of its own here: it comes along with its table carriers.
    return {{"OPTION|TABLE|carriers", ""},
            {"OPTION|PROCEDURE|mark_paid", ""},
            {"OPTION|FUNCTION|shipped_count", ""},
            {"OPTION|EVENT|tidy", ""}};
  }

  // After the script of carriers_and_programs() has run: nothing is left to deploy, the programs
  // run, and the rows are as they were. The `mariadb` client drops comments unless told to keep
  // them, so its routines and triggers differ by their trailing comments.
  void expect_deployed(bool comments_kept) {
    // A copy, so the erasures below leave the fixture's field as it was.
    auto options = carriers_and_programs_options;
    if (!comments_kept) {
      options.erase("OPTION|PROCEDURE|mark_paid");
      options.erase("OPTION|FUNCTION|shipped_count");
      options.erase("OPTION|TABLE|carriers");
      // With carriers out of the comparison because of its trigger's comment, the table itself is
      // compared through its definition on both sides.
      EXPECT_EQ(sql_in(target(), "SHOW CREATE TABLE carriers"), sql("SHOW CREATE TABLE carriers"));
    }
    auto again = engine(options);
    // Comparing with an empty vector, instead of asking empty(), makes a failure print the
    // statements that are left.
    EXPECT_EQ(again->generate(), std::vector<std::string>{});
    // The carrier goes in without a name, so "unnamed" shows that the trigger fired. The other
    // lines are order 6 after the procedure, the function agreeing with a direct count, and the 43
    // carrier references still in place.
    EXPECT_EQ(sql_in(target(),
                     "INSERT INTO carriers (id) VALUES (1); SELECT name FROM carriers;"
                     "CALL mark_paid(6); SELECT status FROM orders WHERE id = 6;"
                     "SELECT shipped_count() = (SELECT COUNT(*) FROM orders WHERE status = 'shipped');"
                     "SELECT COUNT(*) FROM orders WHERE carrier_id IS NOT NULL"),
              "unnamed\npaid\n1\n43\n");
  }

  // Holds what carriers_and_programs() returned. A test has to store it before it calls
  // expect_deployed(); left empty, the second comparison would leave out carriers and the
  // programs.
  TransformOptions carriers_and_programs_options;
};

TEST_F(StructureSynchronizerServer, IdenticalSchemasGiveAnEmptyScript) {
  auto synchronizer = engine();
  EXPECT_TRUE(synchronizer->generate().empty());
  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
  // An empty script still has to run to its end: finished is set although there was nothing to
  // count.
  EXPECT_EQ(progress->total, 0u) << lines(*progress);
}

TEST_F(StructureSynchronizerServer, DeploysAColumnAnIndexAndViewsThenFindsNothing) {
  sql("ALTER TABLE customers ADD COLUMN phone VARCHAR(30) NULL AFTER full_name,"
      " ADD INDEX ix_customers_name (full_name);"
      "CREATE OR REPLACE VIEW customer_sales AS SELECT c.id AS customer_id, c.full_name, COUNT(o.id) AS orders "
      "FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id, c.full_name;"
      "CREATE VIEW big_orders AS SELECT order_id, SUM(quantity) AS items FROM order_items GROUP BY order_id "
      "HAVING SUM(quantity) > 5;"
      "CREATE TABLE audit (id INT UNSIGNED PRIMARY KEY, what VARCHAR(20), FOREIGN KEY (id) REFERENCES orders (id));");
  // The target loses a view the source has and gains a table the source lacks, so the script has
  // to create the one and drop the other.
  sql_in(target(), "DROP VIEW customer_sales; CREATE TABLE obsolete (id INT); ");

  // A table found only on the target is dropped because it is selected here by name; the preview
  // test shows that an unselected one gets no statement.
  auto synchronizer = engine({{"OPTION|TABLE|obsolete", ""}});
  auto script = synchronizer->generate();
  ASSERT_FALSE(script.empty());
  // No statement may still name the source database. The closing backtick in the pattern keeps a
  // longer name that merely begins like the source's from matching.
  for (const auto& statement : script) EXPECT_EQ(statement.find(database() + "`"), std::string::npos) << statement;

  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->processed, script.size());

  // Position 4 is the place right after full_name, so the AFTER clause was carried over along with
  // the column.
  EXPECT_EQ(sql_in(target(),
                   "SELECT COLUMN_NAME, ORDINAL_POSITION FROM information_schema.COLUMNS WHERE "
                   "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'customers' AND COLUMN_NAME = 'phone'"),
            "phone\t4\n");
  EXPECT_EQ(sql_in(target(),
                   "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                   "AND INDEX_NAME = 'ix_customers_name'"),
            "1\n");
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM big_orders"), sql("SELECT COUNT(*) FROM big_orders"));
  EXPECT_EQ(sql_in(target(), "SELECT * FROM customer_sales ORDER BY customer_id LIMIT 3"),
            sql("SELECT * FROM customer_sales ORDER BY customer_id LIMIT 3"));
  EXPECT_EQ(sql_in(target(), "SHOW TABLES LIKE 'obsolete'"), "");

  // A new engine compares the databases as they are now. The name obsolete is still selected
  // though neither side has it any more, and that must give no statement either.
  auto again = engine({{"OPTION|TABLE|obsolete", ""}});
  EXPECT_EQ(again->generate(), std::vector<std::string>{});
}

TEST_F(StructureSynchronizerServer, PreviewHandsBackTheTargetSchemaMarkedWithEachObjectsState) {
  sql("CREATE TABLE only_here (id INT)");
  sql_in(target(), "CREATE TABLE only_there (id INT); ALTER TABLE products ADD COLUMN weight INT");
  auto synchronizer = engine();
  auto preview = synchronizer->preview();
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<MetaSchema>>(preview));
  const auto& schema = std::get<std::shared_ptr<MetaSchema>>(preview);
  // The preview hands out the synchronizer's own target schema, not a copy: both pointers are the
  // same.
  EXPECT_EQ(schema, synchronizer->get_schema_target());
  EXPECT_EQ(schema->get_database(), target());
  // The map is keyed by kind and name. 4 marks an object only the source has, 2 one only the
  // target has, 8 one that differs; an object equal on both sides has no entry.
  const auto& diff = schema->diff();
  EXPECT_EQ(diff.at("tables.only_here"), 4);
  EXPECT_EQ(diff.at("tables.only_there"), 2);
  EXPECT_EQ(diff.at("tables.products"), 8);
  EXPECT_EQ(diff.count("tables.customers"), 0u);
  // Neither is selected: nothing to run for them.
  auto script = synchronizer->generate();
  // The one statement is for products, which engine() selects by default. The check has to be
  // fatal because script[0] is read next.
  ASSERT_EQ(script.size(), 1u);
  EXPECT_NE(script[0].find("DROP COLUMN `weight`"), std::string::npos) << script[0];
}

// What the comparison page lists: each object once, with its state and the statements for it alone.
TEST_F(StructureSynchronizerServer, DifferencesListEveryObjectOnceWithItsOwnScript) {
  sql("CREATE TABLE only_here (id INT); CREATE VIEW v_both AS SELECT 1 AS one");
  sql_in(target(),
         "CREATE TABLE only_there (id INT); ALTER TABLE products ADD COLUMN weight INT;"
         "CREATE VIEW v_both AS SELECT 2 AS one");
  // Never initialized: the preview loads what it compares itself.
  auto options = std::make_shared<TransformOptions>(
      TransformOptions{{"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}});
  // No table or view is selected in these options, so the listing and script_of() are shown to
  // work without a selection.
  auto synchronizer = StructureSynchronizer::create(options);
  synchronizer->set_server_source(source_connection());
  synchronizer->set_server_target(target_connection());
  synchronizer->preview();

  std::map<std::string, StructureSynchronizer::Difference> by_name;
  for (const auto& difference : synchronizer->differences()) {
    // emplace refuses a key it already holds, so an object listed twice fails here.
    EXPECT_TRUE(by_name.emplace(difference.group + "." + difference.name, difference).second) << difference.name;
  }
  // The state numbers are those of diff(), plus 1 for an object that is equal on both sides:
  // customers is listed here although diff() has no entry for it. The source and target flags tell
  // which side's pointer must be set.
  struct Case {
    const char* key;
    int state;
    bool source, target;
    const char* script;  // a piece of the object's first statement; null: no statement
  };
  const Case cases[] = {
      {"tables.only_here", 4, true, false, "CREATE TABLE"},
      {"tables.only_there", 2, false, true, "DROP TABLE"},
      {"tables.products", 8, true, true, "DROP COLUMN `weight`"},
      {"tables.customers", 1, true, true, nullptr},
      {"views.v_both", 8, true, true, "DROP VIEW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Fatal, because at() on the next line would throw for a missing key.
    ASSERT_EQ(by_name.count(c.key), 1u);
    const auto& difference = by_name.at(c.key);
    EXPECT_EQ(difference.state, c.state);
    EXPECT_EQ(difference.source != nullptr, c.source);
    EXPECT_EQ(difference.target != nullptr, c.target);
    auto script = synchronizer->script_of(difference);
    if (!c.script) {
      EXPECT_TRUE(script.empty());
      continue;
    }
    ASSERT_FALSE(script.empty());
    EXPECT_NE(script[0].find(c.script), std::string::npos) << script[0];
    for (const auto& statement : script) EXPECT_EQ(statement.find(database() + "`"), std::string::npos) << statement;
  }
}

// What the script page shows is what a person runs later, in the `mariadb` client or our runner.
TEST_F(StructureSynchronizerServer, TheScriptLoadsAsShownInTheClient) {
  carriers_and_programs_options = carriers_and_programs();
  // The text is made while the target still lacks the objects; playing it back is left to the
  // client.
  const std::string script = DeployScript::text(engine(carriers_and_programs_options)->generate());
  ASSERT_NE(script.find("fk_orders_carrier"), std::string::npos) << script;
  orvandel::tests::TempFolder folder("orvandel-deploy");
  const std::string path = folder.file("deploy.sql");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the client reads it. Binary mode keeps the line ends as generated.
  std::ofstream(path, std::ios::binary) << script;
  // The session is left as the script found it.
  const std::string session = "SELECT @@FOREIGN_KEY_CHECKS, @@SQL_MODE, @@TIME_ZONE, @@CHARACTER_SET_CLIENT;\n";
  auto loaded = orvandel::tests::run_client(account(), target(), session + "source " + path + "\n" + session);
  // An error inside a sourced file leaves the client's exit status alone: it shows on its errors.
  ASSERT_TRUE(loaded.ok && loaded.error.empty()) << loaded.error << "\n" << script;
  // The first line is the session before the script and the rest is the session after it. Output
  // from the script itself would land in the second part and fail the comparison too.
  const auto first_line = loaded.output.find('\n');
  EXPECT_EQ(loaded.output.substr(0, first_line + 1), loaded.output.substr(first_line + 1)) << loaded.output;
  expect_deployed(false);
}

TEST_F(StructureSynchronizerServer, TheScriptLoadsAsShownThroughTheSplitter) {
  carriers_and_programs_options = carriers_and_programs();
  const std::string script = DeployScript::text(engine(carriers_and_programs_options)->generate());
  // Reads the variables on the connection that also executes the statements, since a script
  // changes them for its own session only.
  auto session = [&] {
    return target_connection()
        ->execute_as_scalar("SELECT CONCAT_WS('|', @@FOREIGN_KEY_CHECKS, @@SQL_MODE)")
        ->to_string();
  };
  const std::string before = session();
  // The pieces are executed one by one in script order on a single session, so settings made by an
  // early statement hold for the later ones.
  for (const auto& statement : SqlSplitter::split(script)) {
    try {
      target_connection()->execute_no_query(statement);
    } catch (const Glib::Error& error) {
      ADD_FAILURE() << error.what() << "\n" << statement << "\n-- in --\n" << script;
      return;
    }
  }
  EXPECT_EQ(session(), before);
  expect_deployed(true);
}

// The run adds keys with the checks off; the rows that break each one are told, with a query that
// finds them, and the run is not a plain success.
TEST_F(StructureSynchronizerServer, RowsThatBreakANewForeignKeyAreReportedWithAQueryThatFindsThem) {
  carriers_and_programs_options = carriers_and_programs();
  // Over two columns, on a table with an odd name: a row with a NULL in the key is not held to it.
  sql("CREATE TABLE `ship``ment` (order_id INT UNSIGNED, line_no SMALLINT UNSIGNED,"
      " CONSTRAINT `fk two` FOREIGN KEY (order_id, line_no) REFERENCES order_items (order_id, line_no));"
      "ALTER TABLE products ADD COLUMN maker_id INT UNSIGNED NULL,"
      " ADD CONSTRAINT fk_products_maker FOREIGN KEY (maker_id) REFERENCES customers (id)");
  // Of the five rows, (1, 9) and (7000, 1) have no order item to match and (1, 1) has one. The two
  // rows with a NULL are exempt, which leaves the 2 rows expected below. Each maker_id equals the
  // product's own id and finds a customer, so that key must bring no warning.
  sql_in(target(),
         "CREATE TABLE `ship``ment` (order_id INT UNSIGNED, line_no SMALLINT UNSIGNED);"
         "INSERT INTO `ship``ment` VALUES (1, 1), (1, 9), (NULL, 9), (99999, NULL), (7000, 1);"
         "ALTER TABLE products ADD COLUMN maker_id INT UNSIGNED NULL; UPDATE products SET maker_id = id");
  auto options = carriers_and_programs_options;
  // The option takes the bare name with its single backtick; doubling it is a matter for the SQL
  // text.
  options["OPTION|TABLE|ship`ment"] = "";
  auto synchronizer = engine(options);
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  EXPECT_EQ(progress->warning, 2u) << text;
  EXPECT_NE(text.find("[done, with warnings]"), std::string::npos) << text;
  EXPECT_EQ(text.find("fk_products_maker"), std::string::npos) << "every row matches: " << text;

  struct Case {
    const char* key;
    const char* table;
    const char* count;
  };
  for (const auto& c :
       {Case{"`fk_orders_carrier`", "`orders`", "43 rows"}, Case{"`fk two`", "`ship``ment`", "2 rows"}}) {
    SCOPED_TRACE(c.key);
    // Both names appear in the warning as quoted identifiers, so the odd table shows up as
    // `ship``ment`.
    const std::string head = "Warning: Foreign key " + std::string(c.key) + " of `" + target() + "`." + c.table + ": ";
    auto at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    // A warning spans two lines, the message and then the query. The inner find ends the first
    // line and the outer one ends the second.
    auto end = text.find('\n', text.find("\n", at) + 1);
    const std::string warning = text.substr(at, end - at);
    EXPECT_EQ(warning.substr(head.size(), std::string(c.count).size()), c.count) << warning;
    // The query the warning gives lists exactly those rows.
    const std::string query = warning.substr(warning.find('\n') + 1);
    const std::string rows = sql_in(target(), query);
    // The output has one line per row, so counting line breaks gives the number of rows: 43 breaks
    // become "43 rows".
    EXPECT_EQ(std::to_string(std::count(rows.begin(), rows.end(), '\n')) + " rows", c.count) << query << "\n" << rows;
  }
}

TEST_F(StructureSynchronizerServer, AFailedStatementEndsTheRunUnlessToldToGoOn) {
  // a1 and a3 are new to the target and a2 has to be altered, which puts the failing statement
  // between two that can succeed.
  sql("CREATE TABLE a1 (id INT); CREATE TABLE a2 (id INT); CREATE TABLE a3 (id INT)");
  // The second table holds a text on the target that its new type refuses, so altering it fails.
  sql_in(target(), "CREATE TABLE a2 (id VARCHAR(10)); INSERT INTO a2 VALUES ('abc')");
  // The total counts the statements reached and processed those that succeeded. Stopping gives 2
  // and 1, as a1 is made, a2 fails and a3 is never tried; going on gives 3 and 2.
  for (const auto& [flag, total, processed] :
       std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{{"false", 2, 1}, {"true", 3, 2}}) {
    // Gives both rounds the same start. a2 needs no reset, because the failed ALTER left it
    // unchanged.
    sql_in(target(), "DROP TABLE IF EXISTS a1, a3");
    auto synchronizer = engine(
        {{"OPTION|TABLE|a1", ""}, {"OPTION|TABLE|a2", ""}, {"OPTION|TABLE|a3", ""}, {"OPTION|RESULT|CONTINUE", flag}});
    auto progress = run(*synchronizer);
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(progress->total, total) << flag << "\n" << lines(*progress);
    EXPECT_EQ(progress->processed, processed) << flag;
    EXPECT_EQ(progress->error, 1u) << flag;
    // Going on past a failure is no success.
    const std::string text = lines(*progress);
    // The bracket is left open in the pattern so that "[done, with warnings]" is ruled out as
    // well.
    EXPECT_EQ(text.find("[done"), std::string::npos) << text;
    if (flag == "true") {
      EXPECT_NE(text.find("[1 of 3 statements failed]"), std::string::npos) << text;
    }
  }
}

// Views over views whose base sorts after them, a view that calls a function and a procedure that
// reads a view all go into an empty database in one run.
TEST_F(StructureSynchronizerServer, ViewsAndRoutinesAreMadeAfterWhatTheyUse) {
  // The names work against the order of use: a_current reads current_orders, which reads
  // order_latest, and b_paid calls z_paid. Creating the views by name alone would fail at
  // a_current.
  sql("CREATE VIEW order_latest AS SELECT customer_id, MAX(ordered_at) AS latest FROM orders GROUP BY customer_id;"
      "CREATE VIEW current_orders AS SELECT o.id, o.customer_id FROM orders o JOIN order_latest l "
      "ON l.customer_id = o.customer_id AND l.latest = o.ordered_at;"
      "CREATE VIEW a_current AS SELECT COUNT(*) AS n FROM current_orders;"
      "CREATE FUNCTION z_paid() RETURNS INT READS SQL DATA RETURN (SELECT COUNT(*) FROM orders WHERE status = 'paid');"
      "CREATE VIEW b_paid AS SELECT z_paid() AS paid;"
      "CREATE PROCEDURE a_report() SELECT n FROM a_current;");
  // The new database is empty, without even the shop, so the tables that engine() selects by
  // default have to be created in the same run, ahead of the views.
  sql("DROP DATABASE `" + target() + "`; CREATE DATABASE `" + target() + "` CHARACTER SET utf8mb4");
  TransformOptions options;
  for (const char* view : {"order_latest", "current_orders", "a_current", "b_paid"})
    options["OPTION|VIEW|" + std::string(view)] = "";
  options["OPTION|FUNCTION|z_paid"] = "";
  options["OPTION|PROCEDURE|a_report"] = "";
  auto synchronizer = engine(options);
  auto progress = run(*synchronizer);
  const std::string text = lines(*progress);
  EXPECT_EQ(progress->error, 0u) << text;
  // The closing bracket matters: a run that ended with warnings would not match.
  EXPECT_NE(text.find("Synchronize structure......[done]"), std::string::npos) << text;
  // The structure alone: no rows.
  EXPECT_EQ(sql_in(target(), "SELECT n FROM a_current; SELECT paid FROM b_paid; CALL a_report()"), "0\n0\n0\n");
  EXPECT_EQ(engine(options)->generate(), std::vector<std::string>{});
}

}  // namespace
}  // namespace structure_synchronizer_server_test
