// A key's method as its table's definition states it: the catalogue reads it, a copy keeps it, and
// structure sync sees where two tables differ in it alone.
#include <string>

#include <gtest/gtest.h>

#include "marnel/meta/meta_table.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/transform/structure_synchronizer.hpp"
#include "vossa/transform/transfer.hpp"

namespace index_method_server_test {
namespace {

using orvandel::vossa::transform::StructureSynchronizer;
using orvandel::vossa::transform::Transfer;
using orvandel::vossa::transform::TransformOptions;

// A MEMORY table whose primary key is a BTREE one (HASH is the engine's own), with keys of either
// method, stated or not; another whose key states the engine's own; an InnoDB table whose keys state
// the engine's own BTREE, or leave it unsaid.
constexpr const char* TABLES =
    "CREATE TABLE m (a INT NOT NULL, b INT, c INT, d INT, PRIMARY KEY (a) USING BTREE, KEY kb (b),"
    " KEY kc (c) USING HASH, KEY kd (d) USING BTREE) ENGINE=MEMORY;"
    "CREATE TABLE i (a INT NOT NULL PRIMARY KEY, b INT, KEY kb (b) USING HASH) ENGINE=MEMORY;"
    "CREATE TABLE n (a CHAR(3) NOT NULL, b INT, c INT, PRIMARY KEY (a, b) USING BTREE, KEY kb (b) USING BTREE,"
    " KEY kc (c)) ENGINE=InnoDB;";

class IndexMethodServer : public orvandel::tests::TransformServerTest {
protected:
  std::string show(const std::string& in, const std::string& table) {
    return sql_in(in, "SHOW CREATE TABLE `" + table + "`");
  }
};

TEST_F(IndexMethodServer, AStatedMethodSurvivesACopyAndStructureSyncSeesItChange) {
  sql(TABLES);
  // Made from the catalogue, as the copy, the dump and the transfer make a table.
  auto table = orvandel::model::meta::MetaTable::create_with_names(database(), database(), "m");
  source_connection()->adapter()->fill_meta_object(*table, true, true);
  EXPECT_NE(source_connection()->builder()->build_create(*table, true).find("PRIMARY KEY (`a`) USING BTREE"),
            std::string::npos);
  // An InnoDB key's stated method is read by those that write the table out again.
  auto innodb = orvandel::model::meta::MetaTable::create_with_names(database(), database(), "n");
  source_connection()->adapter()->fill_meta_object(*innodb, true, true);
  source_connection()->adapter()->fill_declared_methods(*innodb);
  const std::string created = source_connection()->builder()->build_create(*innodb, true);
  EXPECT_NE(created.find("PRIMARY KEY (`a`, `b`) USING BTREE"), std::string::npos) << created;
  EXPECT_NE(created.find("INDEX `kb` (`b` ASC) USING BTREE,"), std::string::npos) << created;
  EXPECT_NE(created.find("INDEX `kc` (`c` ASC)\n"), std::string::npos) << created;

  auto transfer = Transfer::create(std::make_shared<TransformOptions>(TransformOptions{
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|m|MODE", "false"},
      {"TABLE|i|MODE", "false"},
      {"TABLE|n|MODE", "false"},
  }));
  transfer->set_server_source(source_connection());
  transfer->set_server_target(target_connection());
  transfer->initialize();
  auto progress = run(*transfer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  for (const char* name : {"m", "i", "n"}) EXPECT_EQ(show(target(), name), show(database(), name)) << name;

  // The target's keys take the other method: each is a difference to deploy.
  sql_in(target(),
         "ALTER TABLE m DROP PRIMARY KEY, ADD PRIMARY KEY (a) USING HASH;"
         "ALTER TABLE i DROP INDEX kb, ADD KEY kb (b) USING BTREE");
  auto engine = [&] {
    auto synchronizer = StructureSynchronizer::create(std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()},
        {"OPTION|TARGET|DATABASE", target()},
        {"OPTION|TABLE|m", ""},
        {"OPTION|TABLE|i", ""},
    }));
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  };
  auto synchronizer = engine();
  const auto script = synchronizer->generate();
  ASSERT_FALSE(script.empty());
  progress = run(*synchronizer);
  EXPECT_EQ(progress->error, 0u) << lines(*progress);
  for (const char* name : {"m", "i"}) EXPECT_EQ(show(target(), name), show(database(), name)) << name;
  EXPECT_TRUE(engine()->generate().empty());
}

}  // namespace
}  // namespace index_method_server_test
