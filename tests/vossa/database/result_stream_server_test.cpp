// A query's rows reach the main loop as they are read: the first ones at once, the rest when asked
// for or by themselves, with a running count, and a stop that frees the connection.

#include "vossa/supports/database/result_stream.hpp"

#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::database {
namespace {

class ResultStreamServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    sql("SET SESSION max_recursive_iterations = 100000; CREATE TABLE n (i INT PRIMARY KEY, t VARCHAR(20) NULL);"
        "INSERT INTO n WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000) "
        "SELECT i, IF(i % 100 = 0, NULL, CONCAT('row ', i)) FROM s");
  }

  // What a stream handed over: the sizes of its batches, their first and last keys in order, the end.
  struct Seen {
    std::vector<guint> batches;
    std::vector<std::string> keys;
    std::optional<std::uint64_t> ended;
    std::string error;
    std::size_t nulls = 0;
  };

  std::shared_ptr<ResultStream> start(ResultStream::Settings settings, Seen& seen,
                                      Glib::RefPtr<Gio::Cancellable> cancellable = {}) {
    return ResultStream::start(
        m_connection, "SELECT i, t FROM n ORDER BY i", settings,
        [&seen](const Glib::RefPtr<model::data::TableModel>& rows, std::uint64_t) {
          seen.batches.push_back(rows->get_n_rows());
          seen.keys.emplace_back(rows->get_text_at(0, 0).value_or(""));
          seen.keys.emplace_back(rows->get_text_at(0, rows->get_n_rows() - 1).value_or(""));
          for (guint r = 0; r < rows->get_n_rows(); ++r)
            if (!rows->get_text_at(1, r)) ++seen.nulls;
        },
        [&seen](std::uint64_t count, std::exception_ptr error) {
          seen.ended = count;
          if (error) try {
              std::rethrow_exception(error);
            } catch (const Glib::Error& e) {
              seen.error = e.what();
            }
        },
        cancellable);
  }

  tests::ServerLog m_log;
  std::shared_ptr<mysql::MySQLConnection> m_connection;
};

TEST_F(ResultStreamServer, HandsTheFirstRowsAtOnceAndTheRestWhenAsked) {
  Seen seen;
  auto stream = start({200, 1000, false}, seen);
  ASSERT_TRUE(tests::iterate_until([&] { return !seen.batches.empty(); }));
  // Nothing more comes unasked.
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.batches, std::vector<guint>{200});
  EXPECT_EQ(stream->get_count(), 200u);
  EXPECT_FALSE(seen.ended);

  stream->fetch_more();
  ASSERT_TRUE(tests::iterate_until([&] { return seen.batches.size() == 2; }));
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"1", "200", "201", "1200"}));
  EXPECT_EQ(seen.nulls, 12u);

  // A stop ends the stream with the rows read, and the connection runs the next statement.
  stream->stop();
  ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }));
  EXPECT_EQ(*seen.ended, 1200u);
  EXPECT_EQ(seen.error, "");
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM n")->to_string(), "5000");
}

TEST_F(ResultStreamServer, ReadsToTheEndInTheBackground) {
  Seen seen;
  auto stream = start({100, 1000, true}, seen);
  ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }));
  EXPECT_EQ(*seen.ended, 5000u);
  EXPECT_EQ(seen.batches, (std::vector<guint>{100, 1000, 1000, 1000, 1000, 900}));
  EXPECT_EQ(seen.keys.front(), "1");
  EXPECT_EQ(seen.keys.back(), "5000");
  EXPECT_EQ(seen.nulls, 50u);
  EXPECT_TRUE(stream->get_finished());

  // A failing statement ends with its error; a cancelled stream calls nothing more.
  Seen failed;
  ResultStream::start(m_connection, "SELECT * FROM missing", {}, {},
                      [&failed](std::uint64_t count, std::exception_ptr error) {
                        failed.ended = count;
                        failed.error = error ? "failed" : "";
                      },
                      {});
  ASSERT_TRUE(tests::iterate_until([&] { return failed.ended.has_value(); }));
  EXPECT_EQ(failed.error, "failed");

  Seen cancelled;
  auto cancellable = Gio::Cancellable::create();
  auto cancelled_stream = start({100, 100, false}, cancelled, cancellable);
  ASSERT_TRUE(tests::iterate_until([&] { return !cancelled.batches.empty(); }));
  cancellable->cancel();
  ASSERT_TRUE(tests::iterate_until([&] { return cancelled_stream->get_finished(); }));
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(cancelled.ended);
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT 1")->to_string(), "1");
}

}  // namespace
}  // namespace orvandel::vossa::supports::database
