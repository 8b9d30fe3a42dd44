/*
 * Checks which group nodes a database proxy builds from one small schema, and in what order. Each
 * test takes a proxy, either from the factory by provider name or built directly, and hands it to
 * nodes_of, which runs build_classifier on a fresh sample schema and reduces the result to plain
 * tuples. Comparing tuples lets one assertion cover title, kind, member count and order together.
 */
#include "interface/repository/database_proxy.hpp"

#include <gtest/gtest.h>

#include "interface/repository/mariadb_proxy.hpp"
#include "interface/repository/postgresql_proxy.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::repository::database_proxy_test {
namespace {

using orvandel::model::meta::DbObject;
using orvandel::model::meta::MetaClassify;

// Both routines go into the same list, so a count of 2 under Functions would mean that the list
// was not sorted out by type.
std::shared_ptr<orvandel::model::meta::MetaSchema> sample_schema() {
  auto schema = orvandel::model::meta::MetaSchema::create_with_names("shop", "shop");
  schema->get_tables().push_back(orvandel::model::meta::MetaTable::create_with_names("shop", "shop", "orders"));
  schema->get_routines().push_back(orvandel::model::meta::MetaFunction::create_with_names("shop", "shop", "total"));
  schema->get_routines().push_back(orvandel::model::meta::MetaProcedure::create_with_names("shop", "shop", "place"));
  return schema;
}

// Title, kind and member count of each node, in order.
std::vector<std::tuple<std::string, DbObject, std::size_t>> nodes_of(DatabaseProxy& proxy) {
  orvandel::model::meta::MetaList list;
  // The schema is a temporary that is let go after this call, so the counts below are read from
  // what the nodes themselves hold.
  proxy.build_classifier(*sample_schema(), list);
  std::vector<std::tuple<std::string, DbObject, std::size_t>> nodes;
  for (const auto& node : list) {
    auto* classify = dynamic_cast<MetaClassify*>(node.get());
    EXPECT_NE(classify, nullptr);
    // A node of another type is reported above and left out here, so nothing is read through null
    // and the caller's comparison comes up short.
    if (classify) nodes.emplace_back(classify->get_name(), classify->character(), classify->get_children().size());
  }
  return nodes;
}

std::unique_ptr<DatabaseProxy> proxy_for(const std::string& provider) { return DatabaseProxy::factory(provider); }

TEST(DatabaseProxy, TheFactoryGivesTheMySQLNodesOnlyToAMySQLProfile) {
  using Nodes = std::vector<std::tuple<std::string, DbObject, std::size_t>>;
  // Views is there without members; the routine list is split between functions and procedures.
  EXPECT_EQ(nodes_of(*proxy_for("MySQL")), (Nodes{{"Tables", DbObject::TABLE, 1},
                                                  {"Views", DbObject::VIEW, 0},
                                                  {"Functions", DbObject::FUNCTION, 1},
                                                  {"Procedures", DbObject::PROCEDURE, 1}}));
  // MariaDB gets the same two nodes from the factory as an empty provider, while a MariaDBProxy
  // built directly gives five.
  EXPECT_EQ(nodes_of(*proxy_for("MariaDB")), (Nodes{{"Tables", DbObject::TABLE, 1}, {"Views", DbObject::VIEW, 0}}));
  EXPECT_EQ(nodes_of(*proxy_for("")), (Nodes{{"Tables", DbObject::TABLE, 1}, {"Views", DbObject::VIEW, 0}}));
}

TEST(DatabaseProxy, VendorProxiesAddTheirKindsAfterTablesAndViews) {
  MariaDBProxy mariadb;
  auto nodes = nodes_of(mariadb);
  // Stops the test on a short list, since index 2 below would read past its end.
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(std::get<0>(nodes[2]), "Events");
  PostgreSQLProxy postgres;
  nodes = nodes_of(postgres);
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(std::get<1>(nodes[2]), DbObject::MATERIALIZED);
}

}  // namespace
}  // namespace orvandel::interface::repository::database_proxy_test
