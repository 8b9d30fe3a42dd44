// Rows of a table without a key whose texts read alike through utf8mb4 (bytes their character set
// holds and utf8mb4 has no character for read as '?') are each found by the bytes they carry from
// the page's read: an edit or a delete lands on its own row. A second session is the judge.
#include "vossa/supports/database/carried_bytes.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_integer.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::database::carried_bytes_server_test {
namespace {

using contracts::database::SqlAction;

class CarriedBytesServer : public tests::ConnectionServerTest {
protected:
  // The rows of t (c, n) as the data page reads them: c's own bytes carried.
  Glib::RefPtr<model::data::TableModel> read() {
    auto rows = m_connection->execute_as_model("SELECT `c`, `n`, " + CarriedBytes::item("c") + " FROM t");
    return CarriedBytes::carry(*rows, {0});
  }
};

TEST_F(CarriedBytesServer, EachRowIsFoundByItsOwnBytes) {
  const std::string long_pairs = "REPEAT(X'81AD', 40000)", long_marks = "REPEAT('?', 40000)";
  const struct Case {
    const char* mode;
    const char* column;
    // Row i holds n = i; the same row reads back as the same texts in this order.
    std::vector<std::string> texts;
  } cases[] = {
      // 81AD: sjis, and no Unicode character. sjis_japanese_ci holds 'a' and 'A' equal.
      {"", "VARCHAR(10) CHARACTER SET sjis", {"X'6181AD62'", "'a?b'", "'a'", "'A'", "NULL", "X'8341'"}},
      {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "VARCHAR(10) CHARACTER SET sjis", {"X'6181AD62'", "'a?b'", "'\\''"}},
      // dec8 D0 and F0 have no Unicode character either: both read '?'.
      {"", "CHAR(3) CHARACTER SET dec8", {"X'D0'", "X'F0'", "'?'"}},
      {"", "MEDIUMTEXT CHARACTER SET sjis", {long_pairs, long_marks}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.mode);
    std::string values;
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      values += (i ? ", (" : "(") + c.texts[i] + ", " + std::to_string(i) + ")";
    sql(std::string("DROP TABLE IF EXISTS t; CREATE TABLE t (c ") + c.column + ", n INT); INSERT INTO t VALUES " +
        values);
    m_connection->execute_no_query(std::string("SET SESSION sql_mode = '") + c.mode + "'");
    const std::string before = sql("SELECT HEX(c), n FROM t ORDER BY n");
    auto rows = read();
    ASSERT_EQ(rows->get_n_rows(), c.texts.size());
    auto builder = m_connection->builder();
    // Each row's n becomes 10 + n, found by the row as read: a row found twice would be 20 + n.
    for (guint r = 0; r < rows->get_n_rows(); ++r) {
      auto row = rows->get_row(r);
      EXPECT_EQ(builder->build_lookalike_probe(*rows, *row), "") << "row " << r;
      auto edited = row->clone();
      edited->set_value_at(1, model::data::ValueInteger::create(10 + r));
      const std::string update = builder->build_with_rows(*rows, *row, *edited);
      EXPECT_EQ(m_connection->execute_no_query(update), 1) << update.substr(0, 300);
    }
    std::string expected;
    for (std::size_t i = 0, start = 0; i < c.texts.size(); ++i) {
      const std::size_t end = before.find('\n', start);
      expected += before.substr(start, before.find('\t', start) - start) + "\t" + std::to_string(10 + i) + "\n";
      start = end + 1;
    }
    EXPECT_EQ(sql("SELECT HEX(c), n FROM t ORDER BY n"), expected);

    // The first row's delete leaves the one that reads as it.
    auto again = read();
    const std::string remove = builder->build_with_row(*again, *again->get_row(0), SqlAction::DELETE);
    EXPECT_EQ(m_connection->execute_no_query(remove), 1) << remove.substr(0, 300);
    EXPECT_EQ(sql("SELECT HEX(c), n FROM t ORDER BY n"), expected.substr(expected.find('\n') + 1));
  }
  m_connection->execute_no_query("SET SESSION sql_mode = DEFAULT");
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::carried_bytes_server_test
