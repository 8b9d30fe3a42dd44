// Rows combined into statements under a size bound; a failed statement sent again row by row, so
// that exactly its failing rows fail; a lost connection ends the group without a retry.

#include <algorithm>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "vossa/supports/data/extractors/bulk_insert.hpp"

namespace orvandel::vossa::supports::data::extractors::bulk_insert_test {
namespace {

// A server that refuses every statement holding "bad" (or "gone": the connection is lost), and
// stores nothing of a refused statement.
struct Server {
  std::vector<std::string> sent;
  int stored = 0;

  BulkInsert::Execute execute() {
    return [this](const std::string& sql) -> std::int64_t {
      sent.push_back(sql);
      if (sql.find("gone") != std::string::npos)
        throw Glib::Error(g_quark_from_static_string("default"), 2013, "Lost connection to server during query");
      if (sql.find("bad") != std::string::npos)
        throw Glib::Error(g_quark_from_static_string("default"), 1062, "Duplicate entry");
      auto rows = static_cast<std::int64_t>(std::count(sql.begin(), sql.end(), '('));
      stored += static_cast<int>(rows);
      return rows;
    };
  }
};

RowGroup group(std::vector<std::string> rows) { return {"INSERT INTO t VALUES", ";", std::move(rows)}; }

std::vector<int> failed(const std::vector<BulkInsert::Outcome>& outcomes) {
  std::vector<int> rows;
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (!outcomes[i].ran) rows.push_back(-static_cast<int>(i));
    else if (outcomes[i].error) rows.push_back(static_cast<int>(i));
  return rows;
}

TEST(BulkInsert, CombinesRowsUnderTheSizeBound) {
  Server server;
  BulkInsert bulk(server.execute(), 40, true, 1);
  auto outcomes = bulk.run(group({"(1)", "(2)", "(3)", "(4)", "(5)", "(6)", "(7)"}), false);
  EXPECT_TRUE(failed(outcomes).empty());
  EXPECT_EQ(server.sent,
            (std::vector<std::string>{"INSERT INTO t VALUES(1),(2),(3),(4),(5);", "INSERT INTO t VALUES(6),(7);"}));
  // A row larger than the bound goes alone; a table that cannot combine gets one statement per row.
  Server big;
  BulkInsert(big.execute(), 10, true, 1).run(group({"(1)", "(22222222222)", "(3)"}), false);
  EXPECT_EQ(big.sent.size(), 3u);
  Server single;
  BulkInsert(single.execute(), 1 << 20, false, 1).run(group({"(1)", "(2)"}), false);
  EXPECT_EQ(single.sent, (std::vector<std::string>{"INSERT INTO t VALUES(1);", "INSERT INTO t VALUES(2);"}));
}

TEST(BulkInsert, AFailedStatementIsSentAgainRowByRow) {
  Server server;
  BulkInsert bulk(server.execute(), 1 << 20, true, 1);
  auto outcomes = bulk.run(group({"(1)", "('bad')", "(3)", "('bad')", "(5)"}), false);
  EXPECT_EQ(failed(outcomes), (std::vector<int>{1, 3}));
  EXPECT_EQ(server.stored, 3);
  EXPECT_EQ(server.sent.size(), 6u);  // the combined one, then each row

  // Stopping at the first failure: the rows after it are not sent.
  Server stop;
  auto stopped = BulkInsert(stop.execute(), 1 << 20, true, 1).run(group({"(1)", "('bad')", "(3)"}), true);
  EXPECT_EQ(failed(stopped), (std::vector<int>{1, -2}));
  EXPECT_EQ(stop.stored, 1);
}

TEST(BulkInsert, ALostConnectionIsNotRetried) {
  Server server;
  BulkInsert bulk(server.execute(), 12, true, 1);
  auto outcomes = bulk.run(group({"(1)", "(2)", "('gone')", "(4)", "(5)"}), false);
  // (1) and (2) went in; the statement with 'gone' failed and nothing was sent after it.
  EXPECT_EQ(server.stored, 2);
  EXPECT_TRUE(BulkInsert::is_connection_lost(outcomes[2].error));
  EXPECT_FALSE(outcomes.back().ran);
  EXPECT_EQ(server.sent.size(), 3u);
}

TEST(BulkInsert, AStatementThatStoresAnotherCountFails) {
  BulkInsert bulk([](const std::string&) -> std::int64_t { return 1; }, 1 << 20, true, 1);
  // The combined statement stored 1 of 2: sending them again could store one twice.
  EXPECT_EQ(failed(bulk.run(group({"(1)", "(2)"}), false)), (std::vector<int>{0, 1}));
  BulkInsert none([](const std::string&) -> std::int64_t { return 0; }, 1 << 20, true, 1);
  EXPECT_EQ(failed(none.run(group({"(1)"}), false)), (std::vector<int>{0}));
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::bulk_insert_test
