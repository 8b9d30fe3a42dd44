#pragma once

// What the MySQL provider and its data readers share (not a public API; the only header besides the
// sources that includes the client library).

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <mysql.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/table_model.hpp"
#include "qandro/supports/literal_escape.hpp"

namespace orvandel::providers::supports::detail {

class StreamOwner;

// What escaping depends on, as the server last reported it: read without any lock, so that a text can
// be escaped while a statement runs on another thread. Kept across a close (the last mode stays).
struct EscapeMode {
  std::atomic<bool> no_backslash_escapes{false};
  // The connection's character set (a static table of the client library); null before an open.
  std::atomic<const MARIADB_CHARSET_INFO*> charset{nullptr};
};

// One connection handle, shared by the provider and the reader streaming from it; the handle is closed
// when the last of them lets it go, so that a reader on another thread never reads from a freed handle.
struct Session {
  explicit Session(std::shared_ptr<EscapeMode> escape_mode) : mode(std::move(escape_mode)) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Copies the server's status flags that escaping depends on, after a statement.
  void note_status() const;

  MYSQL* mysql = nullptr;
  // The server's id of this session, for a KILL sent from another connection.
  std::atomic<unsigned long> thread_id{0};
  // The reader whose rows are still coming in; nothing else may run until it is closed.
  std::atomic<StreamOwner*> stream{nullptr};
  // Set when the provider closed while a reader streamed: the reader's next read fails.
  std::atomic<bool> closing{false};
  std::shared_ptr<EscapeMode> mode;
  // The bytes that answer the server's request for a local file, set only while a LOAD DATA LOCAL
  // INFILE statement of the provider runs; any other request is refused.
  const std::string_view* local_data = nullptr;
  // The handle's status flags tell the session's transaction state: the last statement succeeded
  // and its answer has been read to the end.
  std::atomic<bool> status_known{false};
  // The provider's transaction() turned autocommit off; its end turns it on again.
  bool autocommit_back = false;
};

// Answers the server's requests for local files on the handle from the session's local data: never
// from a file.
void serve_local_files(MYSQL* mysql, Session& session);

// True for the errors after which the connection is gone (lost, gone away, killed).
bool is_connection_lost(int code);

class StreamOwner {
public:
  virtual ~StreamOwner() = default;
  // Drops the remaining rows; the owner then reads as closed.
  virtual void abandon() noexcept = 0;
};

// Starts the client library once per process and once per thread (ended when the thread ends).
void ensure_thread();

// The error of the handle (its code, or 2000 when it has none), as a Glib::Error.
[[noreturn]] void throw_error(MYSQL* mysql, const std::string& prefix = {});

// Reads the rest of the results of the last statement, so that the connection is ready again.
void drain_results(MYSQL* mysql);

// The column of a result field, with its data type code.
model::data::ColumnPtr column_from_field(const MYSQL_FIELD& field);
std::vector<model::data::ColumnPtr> columns_of(MYSQL_RES* result);

// Streams every row of a result into a model whose columns are set from the result.
void read_into(MYSQL* mysql, MYSQL_RES* result, model::data::TableModel& model);

}  // namespace orvandel::providers::supports::detail
