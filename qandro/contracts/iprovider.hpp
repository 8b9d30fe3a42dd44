#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qandro/contracts/idata_reader.hpp"
#include "qandro/contracts/statement_result.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::providers::contracts {

// A database provider: one server connection, used by one caller at a time. Every call blocks until
// the server answers and throws Glib::Error (domain "default", the server's code and message) when it
// fails. `flag` is 0 from interactive callers and 1 from worker threads; it changes nothing here.
class IProvider {
public:
  virtual ~IProvider() = default;

  // Connects with the members of the connection text (SERVER, PORT, USER, PASSWORD, DATABASE,
  // CHARSET, the SSL members, INTERACTIVE); a provider that is open is closed first.
  virtual void open(const model::setting::Server& server, const std::string& connection_text) = 0;
  virtual bool get_is_opened() const = 0;
  // Disconnects; nothing happens when the provider is not open.
  virtual void close() = 0;

  // Starts a transaction of the caller's own; 1 when it started. The session may be a user's, holding
  // table locks (LOCK TABLES) that a START TRANSACTION would let go of, and a completion_type that
  // would end the session (RELEASE) or leave a transaction open (CHAIN) at a bare COMMIT: a provider
  // begins by turning autocommit off, ends with COMMIT / ROLLBACK AND NO CHAIN NO RELEASE and turns
  // autocommit on again. A transaction the session has open already goes on, and takes the work in.
  virtual int transaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // The session's transaction state as the server reported it with every answer (its status flags).
  struct TransactionStatus {
    // A transaction is open: begun explicitly, or by a statement while autocommit is off.
    bool open = false;
    bool autocommit = true;
  };
  // The state after the last answer; none where no answer tells it now: nothing ran yet, the last
  // statement failed (the server may have ended the transaction with it), or a reader streams.
  // Any statement that succeeds tells it again. Callable whenever the caller may run a statement.
  virtual std::optional<TransactionStatus> get_transaction_status() const { return std::nullopt; }

  // The rows a statement changed (or returned).
  virtual std::int64_t execute_affect(const std::string& sql, int flag = 0) = 0;
  // The rows of a statement; a statement without a result set gives a model without columns.
  virtual Glib::RefPtr<model::data::TableModel> execute_model(const std::string& sql, int flag = 0) = 0;
  // The first value of the first row; NULL when there is no row; the affected-row count as an integer
  // value for a statement without a result set.
  virtual model::data::ValuePtr execute_scalar(const std::string& sql, int flag = 0) = 0;
  virtual std::shared_ptr<IDataReader> execute_reader(const std::string& sql) = 0;
  // Runs the statements of a script in order, one result per statement. A failing statement stops
  // the script and throws ScriptError, which carries the results of the statements before it.
  virtual std::vector<StatementResult> execute_statements(const std::string& script, int flag = 0) = 0;

  // The text with the characters a string literal must escape escaped, for the connection's
  // character set and SQL mode as the server last reported them (quote, backslash, NUL, CR, LF, ^Z;
  // with NO_BACKSLASH_ESCAPES only the quote, doubled); without the surrounding quotes. Callable
  // from any thread at any time, also while a statement runs or after a close (the last mode).
  virtual std::string escape_string(std::string_view text) const = 0;
  // escape_string(text) appended to `out`.
  virtual void append_escaped(std::string& out, std::string_view text) const { out += escape_string(text); }
  // The text escaped for a script written to run later in a session of its own, whose head sets a mode
  // without NO_BACKSLASH_ESCAPES: by supports::append_script_literal whatever this session's mode, in
  // its character set, so that the script means one thing whoever writes and whoever loads it.
  virtual void append_escaped_script(std::string& out, std::string_view text) const;

  // The server's id of the open session (the id KILL takes); 0 when not open. Callable from any
  // thread at any time.
  virtual unsigned long get_thread_id() const = 0;
  // Shuts the connection's socket down under a statement that another thread waits on, however
  // long the server takes to answer: that statement fails at once (the connection is gone) and the
  // provider reads as closed after it. Callable from any thread at any time; nothing happens when
  // the provider is not open.
  virtual void cancel() = 0;
  // What a LOAD DATA LOCAL INFILE statement did: the rows it stored and the warnings it raised.
  struct LoadResult {
    std::int64_t rows = 0;
    unsigned warnings = 0;
  };
  // Runs a LOAD DATA LOCAL INFILE statement and answers the server's request for its file with
  // `data`, whatever file the request names: no local file is ever read, and a request for a file
  // at any other time is refused. A provider that cannot throws (code PROVIDER_ERROR_UNKNOWN).
  virtual LoadResult execute_load(const std::string& sql, std::string_view data);
};

}  // namespace orvandel::providers::contracts
