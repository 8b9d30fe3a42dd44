#include "vossa/transform/structure_synchronizer.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/meta/meta_schema.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"

namespace {

using orvandel::model::meta::MetaSchema;
using orvandel::vossa::transform::StructureSynchronizer;
using orvandel::vossa::transform::TransformOptions;

class StructureSynchronizerServer : public orvandel::tests::TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    if (HasFatalFailure()) return;
    load_shop_twice();
  }

  std::shared_ptr<StructureSynchronizer> engine(TransformOptions extra = {}) {
    auto options = std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()},
        {"OPTION|TARGET|DATABASE", target()},
    });
    for (const char* name : {"customers", "orders", "order_items", "products", "audit"})
      (*options)["OPTION|TABLE|" + std::string(name)] = "";
    (*options)["OPTION|VIEW|customer_sales"] = "";
    (*options)["OPTION|VIEW|big_orders"] = "";
    for (auto& [key, value] : extra) (*options)[key] = value;
    auto synchronizer = StructureSynchronizer::create(options);
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }
};

TEST_F(StructureSynchronizerServer, IdenticalSchemasGiveAnEmptyScript) {
  auto synchronizer = engine();
  EXPECT_TRUE(synchronizer->generate().empty());
  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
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
  sql_in(target(), "DROP VIEW customer_sales; CREATE TABLE obsolete (id INT); ");

  auto synchronizer = engine({{"OPTION|TABLE|obsolete", ""}});
  auto script = synchronizer->generate();
  ASSERT_FALSE(script.empty());
  for (const auto& statement : script) EXPECT_EQ(statement.find(database() + "`"), std::string::npos) << statement;

  auto progress = run(*synchronizer);
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  EXPECT_EQ(progress->processed, script.size());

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
  EXPECT_EQ(schema, synchronizer->get_schema_target());
  EXPECT_EQ(schema->get_database(), target());
  const auto& diff = schema->diff();
  EXPECT_EQ(diff.at("tables.only_here"), 4);
  EXPECT_EQ(diff.at("tables.only_there"), 2);
  EXPECT_EQ(diff.at("tables.products"), 8);
  EXPECT_EQ(diff.count("tables.customers"), 0u);
  // Neither is selected: nothing to run for them.
  auto script = synchronizer->generate();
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
  auto synchronizer = StructureSynchronizer::create(options);
  synchronizer->set_server_source(source_connection());
  synchronizer->set_server_target(target_connection());
  synchronizer->preview();

  std::map<std::string, StructureSynchronizer::Difference> by_name;
  for (const auto& difference : synchronizer->differences()) {
    EXPECT_TRUE(by_name.emplace(difference.group + "." + difference.name, difference).second) << difference.name;
  }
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

TEST_F(StructureSynchronizerServer, AFailedStatementEndsTheRunUnlessToldToGoOn) {
  sql("CREATE TABLE a1 (id INT); CREATE TABLE a2 (id INT); CREATE TABLE a3 (id INT)");
  // The second table holds a text on the target that its new type refuses, so altering it fails.
  sql_in(target(), "CREATE TABLE a2 (id VARCHAR(10)); INSERT INTO a2 VALUES ('abc')");
  for (const auto& [flag, total, processed] :
       std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{{"false", 2, 1}, {"true", 3, 2}}) {
    sql_in(target(), "DROP TABLE IF EXISTS a1, a3");
    auto synchronizer = engine(
        {{"OPTION|TABLE|a1", ""}, {"OPTION|TABLE|a2", ""}, {"OPTION|TABLE|a3", ""}, {"OPTION|RESULT|CONTINUE", flag}});
    auto progress = run(*synchronizer);
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(progress->total, total) << flag << "\n" << lines(*progress);
    EXPECT_EQ(progress->processed, processed) << flag;
    EXPECT_EQ(progress->error, 1u) << flag;
  }
}

}  // namespace
