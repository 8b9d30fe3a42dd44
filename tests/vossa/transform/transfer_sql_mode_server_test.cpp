// Routines and triggers keep the SQL mode they were made with when a transfer copies them.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/transfer.hpp"

namespace {

using orvandel::vossa::transform::Transfer;
using orvandel::vossa::transform::TransformOptions;

class TransferSqlMode : public orvandel::tests::TransformServerTest {};

TEST_F(TransferSqlMode, RoutinesAndTriggersKeepTheirOwnSqlMode) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(20));"
      "SET sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES';"
      "CREATE FUNCTION joined() RETURNS VARCHAR(10) DETERMINISTIC RETURN 'x' || 'y';"
      "CREATE TRIGGER t_note BEFORE INSERT ON t FOR EACH ROW SET NEW.note = 'n' || NEW.id;"
      "SET sql_mode = DEFAULT;");
  auto options = std::make_shared<TransformOptions>(TransformOptions{
      {"OPTION|SOURCE|DATABASE", database()},
      {"SCHEMA|" + database() + "|MODE", "true"},
      {"SCHEMA|" + database() + "|NAME", target()},
      {"TABLE|t|MODE", "true"},
  });
  auto transfer = Transfer::create(options);
  transfer->set_server_source(source_connection());
  transfer->set_server_target(target_connection());
  transfer->initialize();
  auto progress = run(*transfer);
  ASSERT_EQ(progress->error, 0u) << lines(*progress);

  const std::string modes =
      "SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE();"
      "SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE();"
      "SELECT joined(); INSERT INTO t (id) VALUES (7); SELECT note FROM t WHERE id = 7";
  EXPECT_EQ(sql_in(target(), modes), "PIPES_AS_CONCAT,ANSI_QUOTES\nPIPES_AS_CONCAT,ANSI_QUOTES\nxy\nn7\n");
}

}  // namespace
