// Whether a ROLLBACK undoes what is written to a table: its engine says, and a view's base tables do,
// through views over views; where they differ or cannot be read, it is not known.
#include "vossa/supports/database/table_engine.hpp"

#include <gtest/gtest.h>

#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace table_engine_server_test {
namespace {

using orvandel::vossa::supports::database::TableEngine;

class TableEngineServer : public orvandel::tests::ServerTest {
protected:
  orvandel::tests::ServerLog m_log;
};

TEST_F(TableEngineServer, AViewIsJudgedByItsBaseTables) {
  sql("CREATE TABLE inno (id INT PRIMARY KEY) ENGINE=InnoDB; CREATE TABLE plain (id INT PRIMARY KEY) ENGINE=MyISAM; "
      "CREATE VIEW v_inno AS SELECT id FROM inno; CREATE VIEW v_plain AS SELECT id FROM plain; "
      "CREATE VIEW v_over AS SELECT x.id FROM v_inno x JOIN inno y ON x.id = y.id; "
      "CREATE VIEW v_mixed AS SELECT i.id FROM inno i JOIN plain p ON i.id = p.id; "
      "CREATE VIEW v_none AS SELECT 1 AS one");
  auto connection = orvandel::vossa::supports::database::mysql::MySQLConnection::create();
  connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
  const struct {
    const char* name;
    std::optional<bool> transactional;
  } cases[] = {
      {"inno", true},   {"plain", false},          {"v_inno", true},         {"v_plain", false},
      {"v_over", true}, {"v_mixed", std::nullopt}, {"v_none", std::nullopt}, {"missing", std::nullopt},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(TableEngine::transactional(*connection, database(), example.name), example.transactional);
  }
  connection->close();
}

}  // namespace
}  // namespace table_engine_server_test
