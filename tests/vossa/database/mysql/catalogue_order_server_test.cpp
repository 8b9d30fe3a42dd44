#include "vossa/supports/database/mysql/catalogue_order.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace catalogue_order_server_test {
namespace {

using orvandel::model::meta::MetaSchema;
using orvandel::vossa::supports::database::mysql::catalogue_order;
using orvandel::vossa::supports::database::mysql::CatalogueRows;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Texts = std::vector<std::string>;

// The client's order of names against the order the server's catalogue query gives them.
class CatalogueOrderServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    m_connection->open(orvandel::tests::test_profile(account(), database(), "catalogue-order-test"), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  Texts column(const std::string& query) {
    CatalogueRows rows(m_connection->execute_as_model(query));
    Texts texts;
    for (unsigned row = 0; row < rows.size(); ++row) texts.push_back(rows.text(0, row));
    return texts;
  }

  static Texts ordered(const Texts& names) {
    Texts sorted;
    for (std::size_t at : catalogue_order(names)) sorted.push_back(names[at]);
    return sorted;
  }

  std::shared_ptr<MySQLConnection> m_connection;
};

// Every character a name may hold, each its own name: the weights of the whole plane, and the bytes
// deciding between characters of one weight.
TEST_F(CatalogueOrderServer, EveryCharacterSortsAsTheCatalogueSortsIt) {
  const std::string character = "CONVERT(CHAR(seq USING ucs2) USING utf8mb3)";
  const Texts server = column("SELECT CONVERT(" + character + " USING utf8mb4) FROM seq_1_to_65535 WHERE seq NOT " +
                              "BETWEEN 55296 AND 57343 ORDER BY " + character + " COLLATE utf8mb3_general_ci, CAST(" +
                              character + " AS BINARY)");
  ASSERT_EQ(server.size(), 65535u - 2048u);
  Texts reversed(server.rbegin(), server.rend());
  EXPECT_TRUE(ordered(reversed) == server);
}

// Names that differ in case only, in accents, in what follows a common start (the shorter name
// counts as padded with spaces: a tab sorts before the end of a name) and in multi-byte letters.
TEST_F(CatalogueOrderServer, NamesSortAsTheCatalogueSortsThem) {
  const Texts names = {"b",  "B",  "a", "A", "a\t", "a!",   "ab",  "a b", "a_b", "Äpfel", "apfel", "ß",  "ss", "s",
                       "Z1", "z0", "é", "E", "f",   "it's", "`q`", "Ω",   "ω",   "名前",  "1",     "10", "9",  "_",
                       "Ǆ",  "ǆ",  "ǅ", "ÿ", "Y",   "ŷ",    "aa",  "AA",  "Aa",  "aA",    "a-b",   "a.b"};
  std::string values;
  for (const auto& name : names) {
    std::string hex;
    for (unsigned char c : name) {
      static const char digits[] = "0123456789ABCDEF";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    values += (values.empty() ? "" : " UNION ALL ") + std::string("SELECT CONVERT(X'") + hex + "' USING utf8mb3) n";
  }
  const Texts server = column("SELECT CONVERT(n USING utf8mb4) FROM (" + values +
                              ") names ORDER BY n COLLATE utf8mb3_general_ci, CAST(n AS BINARY)");
  ASSERT_EQ(server.size(), names.size());
  EXPECT_EQ(ordered(names), server);
}

// A schema's tables and views, listed without the catalogue's ORDER BY, come in its order.
TEST_F(CatalogueOrderServer, ASchemaListsItsTablesAndViewsInTheCataloguesOrder) {
  sql("CREATE TABLE b (id INT); CREATE TABLE `B` (id INT); CREATE TABLE a (id INT); CREATE TABLE `Äpfel` (id INT);"
      "CREATE TABLE apfel (id INT); CREATE TABLE `a b` (id INT); CREATE TABLE `it's ``odd``` (id INT);"
      "CREATE TABLE `Z1` (id INT); CREATE TABLE z0 (id INT); CREATE TABLE `é` (id INT); CREATE TABLE f (id INT);"
      "CREATE VIEW `V2` AS SELECT 1 AS x; CREATE VIEW v1 AS SELECT 1 AS x; CREATE VIEW `Ä` AS SELECT 1 AS x;"
      "CREATE SEQUENCE s1");
  auto schema = MetaSchema::create_with_names(database(), database());
  m_connection->adapter()->fill_meta_object(*schema, false, false);
  auto names = [](const auto& list) {
    Texts texts;
    for (const auto& item : list) texts.push_back(item->get_name());
    return texts;
  };
  const std::string listed =
      "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
      "TABLE_TYPE ";
  const std::string order = " ORDER BY TABLE_NAME, CAST(TABLE_NAME AS BINARY)";
  EXPECT_EQ(names(schema->get_tables()), column(listed + "= 'BASE TABLE'" + order));
  EXPECT_EQ(names(schema->get_views()), column(listed + "= 'VIEW'" + order));
  EXPECT_EQ(schema->get_tables().size(), 11u);
}

}  // namespace
}  // namespace catalogue_order_server_test
