#include "vossa/transform/row_copy.hpp"

#include <string>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"

namespace row_copy_server_test {
namespace {

using orvandel::vossa::transform::RowCopy;

class RowCopyServer : public orvandel::tests::TransformServerTest {
protected:
  RowCopy::Request request(std::int64_t batch) {
    RowCopy::Request r;
    r.source_schema = database();
    r.source_table = "src";
    r.source_columns = {"a", "b"};
    r.target_schema = target();
    r.target_table = "dst";
    r.target_columns = {"a", "b"};
    r.batch = batch;
    return r;
  }
};

// A table without a key streams from one connection while the other writes: every row arrives
// once, and a write that fails while the next rows are read is the error the copy reports.
TEST_F(RowCopyServer, KeylessRowsStreamWhileTheTargetWrites) {
  sql("SET SESSION max_recursive_iterations = 100000; CREATE TABLE src (a INT, b VARCHAR(200));"
      "INSERT INTO src WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "SELECT i, REPEAT(CHAR(65 + i % 26), 100 + i % 90) FROM n");
  sql_in(target(), "CREATE TABLE dst (a INT, b VARCHAR(200))");
  std::uint64_t last_progress = 0;
  RowCopy copy(source_connection(), target_connection(), {}, [&](std::uint64_t rows) { last_progress = rows; });
  EXPECT_EQ(copy.copy(request(500)), 20000u);
  EXPECT_EQ(last_progress, 20000u);
  EXPECT_EQ(checksum(target(), "dst"), checksum(database(), "src"));

  // Row 15000 breaks a unique key of the target after many statements have gone.
  sql("UPDATE src SET a = 7 WHERE a = 15000");
  sql_in(target(), "TRUNCATE TABLE dst; ALTER TABLE dst ADD UNIQUE KEY (a)");
  RowCopy failing(source_connection(), target_connection(), {}, {});
  try {
    failing.copy(request(500));
    FAIL() << "the duplicate was not reported";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.code(), 1062) << error.what();
  }
  EXPECT_NE(failing.failed_statement().find("(7, "), std::string::npos) << failing.failed_statement();
  EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM dst WHERE a < 15000"), "14999\n");
  // The source connection is free again.
  EXPECT_EQ(source_connection()->execute_no_query("DO 1"), 0);
}

// A keyed table is split into ranges of its key, each copied on connections of its own; source and
// target on one connection read through a copy of it. Every row arrives once, and a failure in one
// range stops the copy with that row's error.
TEST_F(RowCopyServer, KeyedRowsAreCopiedInParallelRanges) {
  sql("SET SESSION max_recursive_iterations = 100000; CREATE TABLE src (a INT PRIMARY KEY, b VARCHAR(200));"
      "INSERT INTO src WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "SELECT i * 3, REPEAT(CHAR(65 + i % 26), 100 + i % 90) FROM n; ANALYZE TABLE src");
  sql_in(target(), "CREATE TABLE dst (a INT PRIMARY KEY, b VARCHAR(200))");
  auto keyed = [&] {
    auto r = request(1000);
    r.key_columns = {"a"};
    r.split_rows = 1;
    r.unique_rows = true;
    return r;
  };
  std::uint64_t last_progress = 0;
  RowCopy copy(source_connection(), target_connection(), {}, [&](std::uint64_t rows) { last_progress = rows; });
  EXPECT_EQ(copy.copy(keyed()), 20000u);
  EXPECT_EQ(last_progress, 20000u);
  EXPECT_EQ(checksum(target(), "dst"), checksum(database(), "src"));
  // The copies' connections are gone and the target's session has its checks back.
  EXPECT_EQ(target_connection()->execute_as_scalar("SELECT @@unique_checks")->to_string(), "1");

  // One connection for both sides.
  sql("CREATE TABLE dst LIKE src");
  RowCopy same(source_connection(), source_connection(), {}, {});
  auto within = keyed();
  within.target_schema = database();
  EXPECT_EQ(same.copy(within), 20000u);
  EXPECT_EQ(checksum(database(), "dst"), checksum(database(), "src"));

  // A row of the third range breaks a check of the target.
  sql_in(target(), "TRUNCATE TABLE dst; ALTER TABLE dst ADD CONSTRAINT no_45000 CHECK (a <> 45000)");
  RowCopy failing(source_connection(), target_connection(), {}, {});
  try {
    failing.copy(keyed());
    FAIL() << "the failing row was not reported";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.code(), 4025) << error.what();
  }
  EXPECT_NE(failing.failed_statement().find("(45000, "), std::string::npos) << failing.failed_statement();
  EXPECT_EQ(source_connection()->execute_no_query("DO 1"), 0);
}

// Rows travel as the lines of a LOAD DATA file: every byte of texts in two character sets, binary
// and spatial values, bits, NULL beside an empty text, a text reading "\N" and the line format's own
// separators arrive as they were, under column names that need quoting.
TEST_F(RowCopyServer, LoadedRowsKeepEveryByte) {
  sql("CREATE TABLE src (id INT PRIMARY KEY, `odd ``name``` VARCHAR(40), l VARCHAR(10) CHARACTER SET latin1,"
      " bin VARBINARY(16), g POINT NULL, bits BIT(3), t TEXT);"
      "INSERT INTO src VALUES"
      " (1, 'Zürich ☃ 𝄞', 'é', X'00095C0A0D4E27', POINT(1.5, -2), b'101', '\\\\N'),"
      " (2, '', '', X'', NULL, b'000', ''),"
      " (3, NULL, NULL, NULL, NULL, NULL, NULL),"
      " (4, 'a\\tb\\nc\\rd\\\\e\\0f', 'x\\\\', X'FF', POINT(0, 0), b'111', 'end with \\\\');"
      "INSERT INTO src SELECT id + 10, `odd ``name```, l, bin, g, bits, t FROM src");
  sql_in(target(), "CREATE TABLE dst LIKE `" + database() + "`.src");
  auto loads = [&] { return sql("SHOW GLOBAL STATUS LIKE 'Com_load'"); };
  const std::string before = loads();
  auto r = request(1000);
  r.source_columns = r.target_columns = {"id", "odd `name`", "l", "bin", "g", "bits", "t"};
  r.key_columns = {"id"};
  r.split_rows = 1;
  RowCopy copy(source_connection(), target_connection(), {}, {});
  EXPECT_EQ(copy.copy(r), 8u);
  EXPECT_EQ(checksum(target(), "dst"), checksum(database(), "src"));
  EXPECT_NE(loads(), before) << "the rows did not go as loads";
}

}  // namespace
}  // namespace row_copy_server_test
