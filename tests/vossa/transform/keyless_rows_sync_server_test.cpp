// Rows of a table without a key whose texts read alike through utf8mb4 (sjis 81AD has no Unicode
// character and reads as '?') are paired, found and written by their own bytes: the target ends
// holding the source's bytes, by the run and by its script alike. The client is the judge.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace keyless_rows_sync_server_test {
namespace {

using orvandel::vossa::transform::TransformOptions;
using orvandel::vossa::transform::UserdataSynchronizer;

class KeylessRowsSynchronizerServer : public orvandel::tests::TransformServerTest {
protected:
  std::shared_ptr<UserdataSynchronizer> engine(const TransformOptions& extra) {
    auto options = std::make_shared<TransformOptions>(TransformOptions{
        {"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}, {"OPTION|TABLE|t", ""}});
    for (const auto& [key, value] : extra) (*options)[key] = value;
    auto synchronizer = UserdataSynchronizer::create(options);
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_connection());
    synchronizer->initialize();
    return synchronizer;
  }
  // In an order of their bytes that does not stop at max_sort_length.
  std::string rows_in(const std::string& in) { return sql_in(in, "SELECT HEX(c), n FROM t ORDER BY MD5(HEX(c)), n"); }
};

TEST_F(KeylessRowsSynchronizerServer, RowsThatReadAlikeAreWrittenByTheirOwnBytes) {
  const std::string sjis = "TEXT CHARACTER SET sjis";
  // Past max_sort_length (1024 bytes) the server leaves rows in no order among themselves.
  const std::string pairs = "CONCAT(REPEAT(X'81AD', 600), ", marks = "CONCAT(REPEAT('?', 600), ";
  const struct Case {
    const char* name;
    std::string source_column, source_rows, target_rows;
    const char* keys;  // "TABLE|t|KEYS", or null
    std::size_t inserts, updates, deletes;
  } cases[] = {
      {"a row only in the source", sjis, "(X'6181AD62', 1), ('a?b', 1), (NULL, 2)", "('a?b', 1), (NULL, 2)", nullptr, 1,
       0, 0},
      {"into a table that holds nothing", sjis, "(X'6181AD62', 1), ('a?b', 1)", "", nullptr, 2, 0, 0},
      {"texts longer than the server sorts by", sjis,
       "(" + pairs + "'b'), 1), (" + pairs + "'a'), 1), (" + marks + "'a'), 1)",
       "(" + marks + "'a'), 1), (" + marks + "'a'), 1), (" + pairs + "'a'), 1)", nullptr, 1, 0, 1},
      {"a row only in the target", sjis, "('a?b', 1)", "(X'6181AD62', 1), ('a?b', 1), ('a?b', 1)", nullptr, 0, 0, 2},
      {"each side's look-alike", sjis, "(X'6181AD62', 1), ('x', 2)", "('a?b', 1), ('x', 2)", nullptr, 1, 0, 1},
      // The source's text in the target's character set: utf8mb4 '?' is 3F there.
      {"a source of another character set", "VARCHAR(10) CHARACTER SET utf8mb4", "('a?b', 1)", "(X'6181AD62', 1)",
       nullptr, 1, 0, 1},
      // Paired by a key that is no key, a row is updated and found by all its values.
      {"an update by a key of no unique column", sjis, "(X'6181AD62', 1), ('a?b', 2)", "('a?b', 1), (X'6181AD62', 2)",
       "n=n", 0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string make_target = "DROP TABLE IF EXISTS t; CREATE TABLE t (c " + sjis + ", n INT)" +
                                    (c.target_rows.empty() ? "" : "; INSERT INTO t VALUES " + c.target_rows);
    sql("DROP TABLE IF EXISTS t; CREATE TABLE t (c " + c.source_column + ", n INT); INSERT INTO t VALUES " +
        c.source_rows);
    sql_in(target(), make_target);
    TransformOptions keys;
    if (c.keys) keys["TABLE|t|KEYS"] = c.keys;
    // The source's bytes in the target's character set.
    const std::string wanted =
        sql("SELECT HEX(CONVERT(c USING sjis)), n FROM t ORDER BY MD5(HEX(CONVERT(c USING sjis))), n");

    auto synchronizer = engine(keys);
    const auto summaries = synchronizer->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].inserts, c.inserts);
    EXPECT_EQ(summaries[0].updates, c.updates);
    EXPECT_EQ(summaries[0].deletes, c.deletes);
    std::string script;
    for (const auto& statement : synchronizer->generate())
      script += statement + (statement.back() == ';' ? "\n" : ";\n");
    auto progress = run(*synchronizer);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(progress->warning, 0u) << lines(*progress);
    EXPECT_EQ(rows_in(target()), wanted);
    EXPECT_TRUE(engine(keys)->generate().empty());

    // The saved script, run by the client on the target as it was, does the same.
    sql_in(target(), make_target);
    sql_in(target(), script);
    EXPECT_EQ(rows_in(target()), wanted) << script;
  }
}

}  // namespace
}  // namespace keyless_rows_sync_server_test
