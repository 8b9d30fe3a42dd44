#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::data::extractors {

// Rows that share one statement form: the statement of row i is head + rows[i] + tail. When the
// rows may be combined, head ends with VALUES and each row is its values tuple, so that
// head + "(1, 'a'),(2, 'b')" + tail stores both; otherwise head and tail are empty and each row is
// a whole statement.
struct RowGroup {
  std::string head;
  std::string tail;
  std::vector<std::string> rows;

  bool can_combine() const { return !head.empty(); }
  std::string statement(std::size_t row) const { return head + rows[row] + tail; }
};

// Sends the rows of a group as few statements as the size bound allows. A combined statement that
// fails is sent again row by row, so that exactly the failing rows fail and every row gets its own
// outcome; a lost connection is never retried.
class BulkInsert {
public:
  // Runs one statement; the rows it affected. Throws Glib::Error.
  using Execute = std::function<std::int64_t(const std::string& sql)>;
  // What became of one row.
  struct Outcome {
    bool ran = false;          // false: not sent, an earlier failure stopped the group
    std::exception_ptr error;  // null when its statement succeeded
    std::string warning;       // what the server warned of for the row, where it says
  };

  // `statement_bytes`: the size a combined statement stays under (a single row may exceed it).
  // `combine`: false sends every row on its own (a table whose failed statement may leave some of its
  // rows behind). `expected_per_row`: when above 0, a statement that affects another number of rows
  // than this times its rows fails.
  BulkInsert(Execute execute, std::size_t statement_bytes, bool combine = true, std::int64_t expected_per_row = 0);

  // One outcome per row. With `stop_on_error` the rows after the first failing one are not sent.
  std::vector<Outcome> run(const RowGroup& group, bool stop_on_error) const;

  // The bound of a combined statement on the connection's server: below its packet limit, and at
  // most 4 MiB.
  static std::size_t statement_bytes_of(contracts::database::IConnection& connection);
  // Whether a failed statement on the table leaves none of its rows behind (a transactional engine;
  // a view by its base tables: database::TableEngine); false when that is not known.
  static bool is_atomic(contracts::database::IConnection& connection, const std::string& schema,
                        const std::string& table);
  // Whether the error says the connection to the server is gone.
  static bool is_connection_lost(const std::exception_ptr& error);

private:
  enum class Sent { DONE, FAILED, MISCOUNTED };
  Sent run_one(const std::string& sql, std::size_t rows, std::exception_ptr& error) const;

  Execute m_execute;
  std::size_t m_statement_bytes;
  bool m_combine;
  std::int64_t m_expected_per_row;
};

}  // namespace orvandel::vossa::supports::data::extractors
