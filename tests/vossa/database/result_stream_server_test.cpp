// A query's rows reach the main loop as they are read: the first ones at once, the rest when asked
// for or by themselves, with a running count, and a stop that frees the connection.

#include "vossa/supports/database/result_stream.hpp"

#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::database::result_stream_server_test {
namespace {

class ResultStreamServer : public tests::ConnectionServerTest {
protected:
  void SetUp() override {
    ConnectionServerTest::SetUp();
    if (HasFatalFailure()) return;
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

TEST_F(ResultStreamServer, CountsTheRestKeepingOnlyThePagesAskedFor) {
  ResultStream::Settings counting{100, 1000, false, 0, ResultStream::Rest::COUNT};
  // A page ahead of the reading comes as one batch; nothing else is kept.
  Seen seen;
  auto stream = start(counting, seen);
  EXPECT_FALSE(stream->want(50, 100)) << "rows of the first batch";
  EXPECT_TRUE(stream->want(2000, 100));
  ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }));
  EXPECT_EQ(*seen.ended, 5000u);
  EXPECT_EQ(seen.batches, (std::vector<guint>{100, 100}));
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"1", "100", "2001", "2100"}));
  EXPECT_EQ(seen.nulls, 2u);
  EXPECT_FALSE(stream->want(3000, 100)) << "the stream has ended";

  // The last page of the result may be short.
  Seen tail;
  auto tail_stream = start(counting, tail);
  ASSERT_TRUE(tail_stream->want(4950, 100));
  ASSERT_TRUE(tests::iterate_until([&] { return tail.ended.has_value(); }));
  EXPECT_EQ(tail.batches, (std::vector<guint>{100, 50}));
  EXPECT_EQ(tail.keys.back(), "5000");

  // A page read again: the rows before it are skipped, the statement ends after it.
  Seen page;
  start({100, 100, false, 4000, ResultStream::Rest::STOP}, page);
  ASSERT_TRUE(tests::iterate_until([&] { return page.ended.has_value(); }));
  EXPECT_EQ(page.batches, std::vector<guint>{100});
  EXPECT_EQ(page.keys, (std::vector<std::string>{"4001", "4100"}));
  EXPECT_EQ(page.error, "");
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM n")->to_string(), "5000");
}

TEST_F(ResultStreamServer, TheCountKeepsTheRowsOfTheLastPage) {
  struct Case {
    unsigned page;
    // The last page's first key and rows; "" when none is kept.
    std::string first;
    guint rows;
  };
  // A page that ends the result exactly, a short one, a result within its first batch.
  for (const auto& c : std::vector<Case>{{100, "4901", 100}, {300, "4801", 200}, {5000, "", 0}}) {
    SCOPED_TRACE(c.page);
    ResultStream::Settings settings{c.page, 1000, false, 0, ResultStream::Rest::COUNT};
    settings.last_page_rows = c.page;
    Seen seen;
    auto stream = start(settings, seen);
    // A page asked for while counting comes as before.
    if (c.page == 100) {
      ASSERT_TRUE(stream->want(2000, 100));
    }
    ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }));
    EXPECT_EQ(*seen.ended, 5000u);
    auto rows = stream->last_page();
    if (c.first.empty()) {
      EXPECT_FALSE(rows);
      continue;
    }
    ASSERT_TRUE(rows);
    EXPECT_EQ(stream->get_last_page_first() + 1, std::stoull(c.first));
    ASSERT_EQ(rows->get_n_rows(), c.rows);
    EXPECT_EQ(rows->get_n_columns(), 2u);
    EXPECT_EQ(rows->get_text_at(0, 0).value_or(""), c.first);
    EXPECT_EQ(rows->get_text_at(0, c.rows - 1).value_or(""), "5000");
    EXPECT_EQ(rows->get_text_at(1, 0).value_or(""), "row " + c.first);
    // NULLs stay NULL (every hundredth key), and each call gives a model of its own.
    guint nulls = 0;
    for (guint r = 0; r < rows->get_n_rows(); ++r)
      if (!rows->get_text_at(1, r)) ++nulls;
    EXPECT_EQ(nulls, c.rows / 100);
    EXPECT_FALSE(rows->get_text_at(1, c.rows - 1).has_value());
    EXPECT_NE(stream->last_page(), rows);
  }

  // A failed count keeps nothing, and neither does a count not asked to.
  Seen seen;
  auto plain = start({100, 1000, false, 0, ResultStream::Rest::COUNT}, seen);
  ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }));
  EXPECT_FALSE(plain->last_page());
  std::optional<bool> failed;
  ResultStream::Settings settings{1, 1000, false, 0, ResultStream::Rest::COUNT};
  settings.last_page_rows = 1;
  auto failing =
      ResultStream::start(m_connection, "SELECT i, IF(i < 3000, i, (SELECT i FROM n)) FROM n ORDER BY i", settings, {},
                          [&failed](std::uint64_t, std::exception_ptr error) { failed = static_cast<bool>(error); });
  ASSERT_TRUE(tests::iterate_until([&] { return failed.has_value(); }));
  EXPECT_TRUE(*failed);
  EXPECT_FALSE(failing->last_page());
}

TEST_F(ResultStreamServer, AStopEndsTheStatementOnTheServerInsteadOfReadingItsRest) {
  // Read to its end, this result would take minutes: a stop must end it on the server.
  const std::string huge = "SELECT a.seq FROM seq_1_to_1000000 a, seq_1_to_1000000 b";
  auto running = [&] {
    auto other = mysql::MySQLConnection::create();
    other->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    auto count = other
                     ->execute_as_scalar(
                         "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%seq_1_to_1000000 b%' "
                         "AND COMMAND <> 'Sleep' AND ID <> CONNECTION_ID()")
                     ->to_string();
    other->close();
    return count;
  };
  for (auto rest : {ResultStream::Rest::STOP, ResultStream::Rest::COUNT}) {
    Seen seen;
    std::uint64_t counted = 0;
    auto stream = ResultStream::start(
        m_connection, huge, {10, 10, false, 0, rest},
        [&seen](const Glib::RefPtr<model::data::TableModel>& rows, std::uint64_t) {
          seen.batches.push_back(rows->get_n_rows());
        },
        [&seen](std::uint64_t count, std::exception_ptr error) {
          seen.ended = count;
          seen.error = error ? "failed" : "";
        },
        {}, [&counted](std::uint64_t count) { counted = count; });
    ASSERT_TRUE(tests::iterate_until([&] { return !seen.batches.empty(); }));
    if (rest == ResultStream::Rest::COUNT) {
      // The count moves on while the rows are let go.
      ASSERT_TRUE(tests::iterate_until([&] { return counted > 10000; }));
      stream->stop();
    }
    ASSERT_TRUE(tests::iterate_until([&] { return seen.ended.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(seen.error, "");
    EXPECT_EQ(seen.batches, std::vector<guint>{10});
    EXPECT_LT(*seen.ended, 1000000000000u);
    EXPECT_EQ(running(), "0");
    EXPECT_EQ(m_connection->execute_as_scalar("SELECT 1")->to_string(), "1");
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::result_stream_server_test
