#pragma once

#include <memory>
#include <mutex>

#include "qandro/contracts/iprovider.hpp"

struct st_mysql;  // the client library's connection handle

namespace orvandel::providers::supports {

namespace detail {
struct EscapeMode;
struct Session;
}  // namespace detail

// The MySQL and MariaDB provider, on one client connection handle. Results are read with the text
// protocol and streamed straight into the compact store of a table model. Multi-statement mode is on
// only inside execute_statements. Calls may come from any thread, one at a time; escape_string may
// come from any thread at any time, and close() may end a data reader that another thread reads.
//
// A server that stops answering fails an open within the connect time-out (the handshake included)
// and a write within the write time-out. Reads have no time-out of their own by default, since a
// statement may rightly run for hours; a peer that vanished is found by TCP keep-alive probes
// instead, which a live server's system answers however long its statement runs. The connection
// text may set "CONNECT_TIMEOUT", "READ_TIMEOUT" and "WRITE_TIMEOUT" (seconds; 0: none). After a
// failure that means the connection is gone, the provider reads as closed.
class MySQLProvider : public contracts::IProvider {
public:
  static constexpr unsigned DEFAULT_CONNECT_TIMEOUT = 15;
  static constexpr unsigned DEFAULT_READ_TIMEOUT = 0;
  static constexpr unsigned DEFAULT_WRITE_TIMEOUT = 60;
  // Keep-alive: probes after this many idle seconds, then every interval, the peer given up after
  // the user time-out without an answer (which also bounds data the server never acknowledges).
  static constexpr int KEEPALIVE_IDLE = 60;
  static constexpr int KEEPALIVE_INTERVAL = 10;
  static constexpr int KEEPALIVE_PROBES = 6;
  static constexpr unsigned TCP_USER_TIMEOUT_MS = 120000;

  MySQLProvider();
  ~MySQLProvider() override;
  static std::shared_ptr<MySQLProvider> create();

  void open(const model::setting::Server& server, const std::string& connection_text) override;
  bool get_is_opened() const override;
  void close() override;

  int transaction() override;
  void commit() override;
  void rollback() override;
  std::optional<TransactionStatus> get_transaction_status() const override;

  std::int64_t execute_affect(const std::string& sql, int flag = 0) override;
  Glib::RefPtr<model::data::TableModel> execute_model(const std::string& sql, int flag = 0) override;
  model::data::ValuePtr execute_scalar(const std::string& sql, int flag = 0) override;
  std::shared_ptr<contracts::IDataReader> execute_reader(const std::string& sql) override;
  std::vector<contracts::StatementResult> execute_statements(const std::string& script, int flag = 0) override;

  std::string escape_string(std::string_view text) const override;
  void append_escaped(std::string& out, std::string_view text) const override;
  void append_escaped_script(std::string& out, std::string_view text) const override;
  unsigned long get_thread_id() const override;
  void cancel() override;
  LoadResult execute_load(const std::string& sql, std::string_view data) override;

private:
  // The open handle, ready for a new statement; throws when closed or while a reader streams.
  ::st_mysql* ready() const;
  void query(const std::string& sql);
  std::int64_t run_affect(const std::string& sql);
  Glib::RefPtr<model::data::TableModel> run_model(const std::string& sql);
  model::data::ValuePtr run_scalar(const std::string& sql);
  std::shared_ptr<contracts::IDataReader> run_reader(const std::string& sql);
  std::vector<contracts::StatementResult> run_statements(const std::string& script);
  // Runs a statement call; a failure that means the connection is gone closes the provider.
  template <class Call> auto guarded(Call&& call);
  // COMMIT or ROLLBACK of the provider's own transaction, and autocommit back on where it turned it off.
  void end_transaction(const std::string& sql);

  std::shared_ptr<detail::EscapeMode> m_mode;
  std::shared_ptr<detail::Session> m_session;
  // Guards the change of m_session (and of its handle) against cancel() and get_thread_id(), the
  // calls that come from other threads while a statement runs.
  mutable std::mutex m_session_lock;
};

}  // namespace orvandel::providers::supports
