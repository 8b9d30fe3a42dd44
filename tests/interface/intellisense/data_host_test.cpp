/*
 * Fills an in-memory DataHost by hand and checks how it finds, orders, replaces and removes its
 * members. Small factories build the members, and the fixture appends the same keywords, tables
 * and columns for each of its tests. The scans append matches to a list the caller owns, so the
 * tests clear that list between scans unless the leftover content is the point. Exact lookups by
 * schema, table and name are checked apart from the prefix scans.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/intellisense/data_host.hpp"

namespace data_host_test {
namespace {

using namespace orvandel::interface::intellisense;

// The three empty strings before the name are the places where table() and column() put schema,
// schema again and table, so a keyword belongs to no schema.
DataHost::Member keyword(const std::string& name, int index = 0) {
  return MemberDetail::create_with_args(DataTarget::KEYWORDS, MemberType::KEYWORD, index, "", "", "", name, "", "", "");
}

// The signature argument is the text get_member_signature hands back later: "ROUND(X, D)" goes in
// here and comes out there.
DataHost::Member function(const std::string& name, const std::string& signature) {
  return MemberDetail::create_with_args(DataTarget::STANDARD, MemberType::FUNCTION, 0, "", "", "", name, "Unknown",
                                        signature, "");
}

DataHost::Member table(const std::string& schema, const std::string& name) {
  return MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::TABLE, 0, schema, schema, "", name,
                                        "BASE TABLE", name, name);
}

// The index is the column's position counted from 0. Table scans sort by it and
// get_member_location returns it.
DataHost::Member column(const std::string& schema, const std::string& table, const std::string& name, int index) {
  return MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::COLUMN, index, schema, schema, table, name,
                                        "int", name + " int", "");
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
std::vector<std::string> names(const DataHost::Members& members) {
  std::vector<std::string> result;
  for (const auto& member : members) result.push_back(member->get_name());
  return result;
}

// shop.orders(id, customer_id, total), shop.customers(id, name), archive.orders(id, moved)
class DataHostTest : public ::testing::Test {
protected:
  // Appends 4 keywords, 3 tables and 7 columns. The columns of shop.orders go in as 2, 0, 1, so an
  // ordered result must come from the scan and not from the order of insertion.
  void SetUp() override {
    for (auto* word : {"SELECT", "SET", "ORDER", "CUSTOM"}) m_host->append(keyword(word));
    m_host->append(table("shop", "orders"));
    m_host->append(table("shop", "customers"));
    m_host->append(table("archive", "orders"));
    m_host->append(column("shop", "orders", "total", 2));
    m_host->append(column("shop", "orders", "id", 0));
    m_host->append(column("shop", "orders", "customer_id", 1));
    m_host->append(column("shop", "customers", "id", 0));
    m_host->append(column("shop", "customers", "name", 1));
    m_host->append(column("archive", "orders", "moved", 1));
    m_host->append(column("archive", "orders", "id", 0));
  }

  std::shared_ptr<DataHost> m_host = DataHost::create("");
};

TEST_F(DataHostTest, PlainScanMatchesPrefixIgnoringCaseAndSortsByNameDescending) {
  DataHost::Members found;
  EXPECT_EQ(m_host->get_members(found, "S", 100), 2u);
  // Descending order puts SET first, because T sorts after L in the third letter.
  EXPECT_EQ(names(found), (std::vector<std::string>{"SET", "SELECT"}));

  found.clear();
  m_host->get_members(found, "cu", 100);
  // The first two share "customer" and then differ in "s" and "_"; "s" has the higher character
  // code, so customers leads.
  EXPECT_EQ(names(found), (std::vector<std::string>{"customers", "customer_id", "CUSTOM"}));

  // An empty prefix lists nothing in the plain scan.
  found.clear();
  EXPECT_EQ(m_host->get_members(found, "", 100), 0u);
  EXPECT_TRUE(found.empty());
}

TEST_F(DataHostTest, ScopedScansListTheirScopeWithAnEmptyPrefix) {
  DataHost::Members found;
  // Columns of every table named orders, whatever the schema, in column order.
  m_host->get_members_by_table(found, "orders", "", 100);
  // Three columns come from shop.orders and two from archive.orders.
  ASSERT_EQ(found.size(), 5u);
  // Equal neighbours are allowed, since both tables have a column 0 and a column 1.
  for (std::size_t i = 1; i < found.size(); ++i) EXPECT_LE(found[i - 1]->get_index(), found[i]->get_index());

  found.clear();
  m_host->get_members_by_fullname(found, "shop", "orders", "", 100);
  // With the schema given the order is by name, descending, and no longer by index: the indexes
  // here run 2, 0, 1.
  EXPECT_EQ(names(found), (std::vector<std::string>{"total", "id", "customer_id"}));

  found.clear();
  m_host->get_members_by_fullname(found, "shop", "orders", "CU", 100);
  EXPECT_EQ(names(found), (std::vector<std::string>{"customer_id"}));

  // The schema scope holds the schema's tables and their columns.
  found.clear();
  m_host->get_members_by_schema(found, "archive", "", 100);
  EXPECT_EQ(names(found), (std::vector<std::string>{"orders", "moved", "id"}));

  // Scopes compare exactly: ORDERS is not orders.
  found.clear();
  EXPECT_EQ(m_host->get_members_by_table(found, "ORDERS", "", 100), 0u);
}

TEST(DataHostLimit, ScansStopAtTheLimitCountingTheCallersList) {
  auto host = DataHost::create("");
  // Starting at 100 gives each name three digits, s100 to s129, so text order and number order
  // agree.
  for (int i = 0; i < 30; ++i) host->append(keyword("s" + std::to_string(100 + i)));
  DataHost::Members found;
  EXPECT_EQ(host->get_members(found, "s", 21), 21u);
  for (std::size_t i = 1; i < found.size(); ++i) EXPECT_GT(found[i - 1]->get_name(), found[i]->get_name());

  // A list that already holds the limit still receives the first match.
  EXPECT_EQ(host->get_members(found, "s", 21), 1u);
  EXPECT_EQ(found.size(), 22u);
}

TEST_F(DataHostTest, AppendReplacesTheSameKeyAndAFunctionReplacesItsKeyword) {
  const auto before = m_host->size();
  // SET is already there as a keyword with the same empty schema and table, so the new member
  // takes its place and the size stays the same.
  m_host->append(function("SET", "SET(X)"));
  EXPECT_EQ(m_host->size(), before);
  auto entry = m_host->query("", "", "SET");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->get_category(), MemberType::FUNCTION);
  EXPECT_EQ(entry->get_target(), DataTarget::STANDARD);
}

TEST_F(DataHostTest, LookupsUseTheDefaultDatabaseAndStillFindGlobalEntries) {
  m_host->append(function("ROUND", "ROUND(X, D)"));
  m_host->set_database_default("shop");
  EXPECT_TRUE(m_host->query("shop", "orders", "id"));
  EXPECT_FALSE(m_host->query("shop", "ORDERS", "id"));
  // total was appended with index 2, and that number comes back.
  EXPECT_EQ(m_host->get_member_location("shop", "orders", "total"), 2);

  // Keywords and built-in functions have no database; an initial database must not hide them.
  std::string signature;
  EXPECT_TRUE(m_host->get_member_signature("", "", "ROUND", signature));
  EXPECT_EQ(signature, "ROUND(X, D)");
  EXPECT_FALSE(m_host->get_member_signature("", "", "NOPE", signature));
  // The string still held ROUND's signature, so this shows that a failed lookup empties it.
  EXPECT_EQ(signature, "");
}

TEST_F(DataHostTest, CleanRemovesTheTargetsInsideTheMask) {
  // This member's target lies outside the STRUCTURE mask used below, so it has to outlive both
  // calls to clean.
  m_host->append(MemberDetail::create_with_args(DataTarget::CUSTOMIZE, MemberType::PROCEDURE, 0, "shop", "shop", "",
                                                "refill", "PROCEDURE", "refill()", ""));
  m_host->set_database_default("shop");
  m_host->clean(static_cast<int>(DataTarget::STRUCTURE), "orders");
  DataHost::Members found;
  EXPECT_EQ(m_host->get_members_by_table(found, "orders", "", 100), 0u);
  EXPECT_TRUE(m_host->query("shop", "customers", "name"));

  // An empty table name widens the removal from one table to the whole target: customers, spared
  // by the call before, goes too.
  m_host->clean(static_cast<int>(DataTarget::STRUCTURE), "");
  found.clear();
  m_host->get_members(found, "c", 100);
  EXPECT_EQ(names(found), (std::vector<std::string>{"CUSTOM"}));
  EXPECT_TRUE(m_host->query("shop", "", "refill"));
  EXPECT_EQ(m_host->size(), 5u);  // four keywords and the procedure
}

}  // namespace
}  // namespace data_host_test
