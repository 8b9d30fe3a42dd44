#include "qandro/supports/mysql_provider.hpp"

#include <cstdlib>
#include <type_traits>
#include <utility>

#include <errmsg.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "marnel/core/c_handle.hpp"

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_null.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "qandro/contracts/script_error.hpp"
#include "qandro/supports/connection_text.hpp"
#include "qandro/supports/mysql_data_reader.hpp"
#include "qandro/supports/mysql_reader_stream.hpp"
#include "qandro/supports/mysql_session.hpp"

namespace orvandel::providers::supports {

using contracts::make_provider_error;
using model::data::TableModel;
using model::data::ValueInteger;
using model::data::ValuePtr;

namespace {

using ResultPtr = model::core::CHandle<MYSQL_RES, mysql_free_result>;

ResultPtr use_result(MYSQL* mysql) { return ResultPtr(mysql_use_result(mysql)); }

void quiet_drain(MYSQL* mysql) noexcept {
  try {
    detail::drain_results(mysql);
  } catch (const Glib::Error&) {
    // The statement has failed already; its own error is the one to report.
  }
}

// Fails a statement just sent with the handle's error, read before what is left of the statement's
// results is drained.
[[noreturn]] void fail_statement(MYSQL* mysql) {
  try {
    detail::throw_error(mysql);
  } catch (...) {
    quiet_drain(mysql);
    throw;
  }
}

// Runs the body on a statement just sent and reads what is left of its results afterwards, also
// when the body fails, so that the connection is ready for the next statement.
template <class Body> auto finish_statement(MYSQL* mysql, Body&& body) {
  try {
    auto result = body();
    detail::drain_results(mysql);
    return result;
  } catch (...) {
    quiet_drain(mysql);
    throw;
  }
}

ValuePtr affected_rows(MYSQL* mysql) {
  return ValueInteger::create(static_cast<std::int64_t>(mysql_affected_rows(mysql)));
}

void set_path_option(MYSQL* mysql, mysql_option option, const std::optional<std::string>& value) {
  if (value && !value->empty()) mysql_options(mysql, option, value->c_str());
}

// A time-out in seconds from the connection text, or the default; 0 leaves the option unset (none).
void set_timeout(MYSQL* mysql, mysql_option option, const std::optional<std::string>& value, unsigned fallback) {
  unsigned seconds = value ? static_cast<unsigned>(std::strtoul(value->c_str(), nullptr, 10)) : fallback;
  if (seconds > 0) mysql_options(mysql, option, &seconds);
}

// Lets the system find a peer that vanished while the client waits for an answer.
void keep_alive(MYSQL* mysql) {
  const int fd = static_cast<int>(mysql_get_socket(mysql));
  if (fd < 0) return;
  int on = 1;
  int idle = MySQLProvider::KEEPALIVE_IDLE;
  int interval = MySQLProvider::KEEPALIVE_INTERVAL;
  int probes = MySQLProvider::KEEPALIVE_PROBES;
  unsigned user_timeout = MySQLProvider::TCP_USER_TIMEOUT_MS;
  // A local socket has none of these: the calls fail and change nothing.
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout);
}

// Shuts the connection's socket under whatever uses it. Its close resets the connection: rows the
// server is still sending would otherwise keep its statement, and the locks the statement holds,
// waiting on a socket nobody reads until the server's write time-out.
void cut(MYSQL* mysql) {
  const int fd = static_cast<int>(mysql_get_socket(mysql));
  if (fd >= 0) {
    const struct linger reset { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  mariadb_cancel(mysql);
}

}  // namespace

MySQLProvider::MySQLProvider()
    : m_mode(std::make_shared<detail::EscapeMode>()), m_session(std::make_shared<detail::Session>(m_mode)) {
  detail::ensure_thread();
}

MySQLProvider::~MySQLProvider() { close(); }

std::shared_ptr<MySQLProvider> MySQLProvider::create() { return std::make_shared<MySQLProvider>(); }

void MySQLProvider::open(const model::setting::Server&, const std::string& connection_text) {
  detail::ensure_thread();
  close();
  auto members = ConnectionText::parse(connection_text);
  model::core::CHandle<MYSQL, mysql_close> handle(mysql_init(nullptr));
  if (!handle) throw make_provider_error(CR_OUT_OF_MEMORY, "Cannot create a connection handle");
  MYSQL* mysql = handle.get();

  std::string charset = members.get("CHARSET").value_or("utf8mb4");
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, charset.c_str());
  // Local data may be loaded, but a server can never ask for the client's files: every request is
  // answered by serve_local_files, from data the provider was given, or refused.
  unsigned int local_files = 1;
  mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &local_files);
  set_timeout(mysql, MYSQL_OPT_CONNECT_TIMEOUT, members.get("CONNECT_TIMEOUT"), DEFAULT_CONNECT_TIMEOUT);
  set_timeout(mysql, MYSQL_OPT_READ_TIMEOUT, members.get("READ_TIMEOUT"), DEFAULT_READ_TIMEOUT);
  set_timeout(mysql, MYSQL_OPT_WRITE_TIMEOUT, members.get("WRITE_TIMEOUT"), DEFAULT_WRITE_TIMEOUT);

  if (members.has("SSLCA") || members.has("SSLCERT") || members.has("SSLKEY") || members.has("SSLCIPHER") ||
      members.has("SSLVERIFY")) {
    my_bool enforce = 1;
    mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &enforce);
    set_path_option(mysql, MYSQL_OPT_SSL_CA, members.get("SSLCA"));
    set_path_option(mysql, MYSQL_OPT_SSL_CERT, members.get("SSLCERT"));
    set_path_option(mysql, MYSQL_OPT_SSL_KEY, members.get("SSLKEY"));
    // The member carries the profile's SSL password: the passphrase of the client key.
    set_path_option(mysql, MARIADB_OPT_TLS_PASSPHRASE, members.get("SSLCIPHER"));
    if (members.get("SSLVERIFY") == "1") {
      my_bool verify = 1;
      mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
  }

  detail::serve_local_files(mysql, *m_session);
  // An UPDATE counts the rows it found, also those it left as they were (a value typed as it was stored):
  // a save that expects one row means one row found.
  unsigned long flags = CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS;
  if (members.get("INTERACTIVE") == "1") flags |= CLIENT_INTERACTIVE;
  std::string host = members.get("SERVER").value_or("");
  std::string user = members.get("USER").value_or("");
  std::string password = members.get("PASSWORD").value_or("");
  std::string database = members.get("DATABASE").value_or("");
  unsigned port = static_cast<unsigned>(std::strtoul(members.get("PORT").value_or("0").c_str(), nullptr, 10));
  if (!mysql_real_connect(mysql, host.empty() ? nullptr : host.c_str(), user.c_str(), password.c_str(),
                          database.empty() ? nullptr : database.c_str(), port, nullptr, flags))
    detail::throw_error(mysql);
  keep_alive(mysql);
  m_mode->charset = mysql->charset;
  {
    std::lock_guard lock(m_session_lock);
    m_session->thread_id = mysql_thread_id(mysql);
    m_session->mysql = handle.release();
  }
  m_session->note_status();
}

bool MySQLProvider::get_is_opened() const { return m_session->mysql != nullptr; }

void MySQLProvider::close() {
  if (!m_session->mysql) return;
  detail::ensure_thread();
  std::shared_ptr<detail::Session> session;
  {
    std::lock_guard lock(m_session_lock);
    session = std::exchange(m_session, std::make_shared<detail::Session>(m_mode));
  }
  if (session->stream) {
    // A reader may be waiting for rows on another thread: shut the socket under it so that its read
    // returns, and leave the handle to be closed when the reader lets it go, never under it.
    session->closing = true;
    cut(session->mysql);
  }
}

template <class Call> auto MySQLProvider::guarded(Call&& call) {
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      m_session->note_status();
      m_session->status_known = true;
    } else {
      auto result = call();
      m_session->note_status();
      m_session->status_known = true;
      return result;
    }
  } catch (const Glib::Error& error) {
    // An error's answer carries no status: the server may have ended the transaction with it.
    m_session->status_known = false;
    if (detail::is_connection_lost(error.code())) close();
    else m_session->note_status();
    throw;
  }
}

MYSQL* MySQLProvider::ready() const {
  detail::ensure_thread();
  if (!m_session->mysql) throw make_provider_error(contracts::PROVIDER_ERROR_NOT_OPEN, "The connection is not open");
  if (m_session->stream)
    throw make_provider_error(contracts::PROVIDER_ERROR_OUT_OF_SYNC,
                              "A data reader is still reading from this connection; close it first");
  return m_session->mysql;
}

void MySQLProvider::query(const std::string& sql) {
  MYSQL* mysql = ready();
  if (mysql_real_query(mysql, sql.data(), sql.size())) fail_statement(mysql);
}

std::optional<contracts::IProvider::TransactionStatus> MySQLProvider::get_transaction_status() const {
  const auto& session = *m_session;
  if (!session.mysql || session.stream || !session.status_known) return std::nullopt;
  const unsigned status = session.mysql->server_status;
  return TransactionStatus{(status & SERVER_STATUS_IN_TRANS) != 0, (status & SERVER_STATUS_AUTOCOMMIT) != 0};
}

int MySQLProvider::transaction() {
  auto status = get_transaction_status();
  if (!status) {
    // A statement that needs no privilege has the server say it again.
    execute_affect("DO 0");
    status = get_transaction_status();
  }
  if (!status)
    throw make_provider_error(contracts::PROVIDER_ERROR_UNKNOWN, "The session's transaction state is unknown");
  // START TRANSACTION would let go of the session's table locks; autocommit off keeps them.
  if (status->autocommit) {
    execute_affect("SET autocommit = 0");
    m_session->autocommit_back = true;
  }
  return 1;
}

void MySQLProvider::end_transaction(const std::string& sql) {
  // Whatever completion_type the session's user set: a bare COMMIT could end the session or chain.
  execute_affect(sql);
  // Only after the end succeeded: turning autocommit on commits what is still open.
  if (std::exchange(m_session->autocommit_back, false)) execute_affect("SET autocommit = 1");
}

void MySQLProvider::commit() { end_transaction("COMMIT AND NO CHAIN NO RELEASE"); }

void MySQLProvider::rollback() { end_transaction("ROLLBACK AND NO CHAIN NO RELEASE"); }

std::int64_t MySQLProvider::execute_affect(const std::string& sql, int) {
  return guarded([&] { return run_affect(sql); });
}

Glib::RefPtr<TableModel> MySQLProvider::execute_model(const std::string& sql, int) {
  return guarded([&] { return run_model(sql); });
}

ValuePtr MySQLProvider::execute_scalar(const std::string& sql, int) {
  return guarded([&] { return run_scalar(sql); });
}

std::shared_ptr<contracts::IDataReader> MySQLProvider::execute_reader(const std::string& sql) {
  auto reader = guarded([&] { return run_reader(sql); });
  // Its answer ends with its last row, read later.
  m_session->status_known = false;
  return reader;
}

std::vector<contracts::StatementResult> MySQLProvider::execute_statements(const std::string& script, int) {
  return guarded([&] { return run_statements(script); });
}

std::int64_t MySQLProvider::run_affect(const std::string& sql) {
  query(sql);
  MYSQL* mysql = m_session->mysql;
  return finish_statement(mysql, [&]() -> std::int64_t {
    if (mysql_field_count(mysql) == 0) return static_cast<std::int64_t>(mysql_affected_rows(mysql));
    auto result = use_result(mysql);
    if (!result) detail::throw_error(mysql);
    std::int64_t rows = 0;
    while (mysql_fetch_row(result.get())) ++rows;
    if (mysql_errno(mysql)) detail::throw_error(mysql);
    return rows;
  });
}

Glib::RefPtr<TableModel> MySQLProvider::run_model(const std::string& sql) {
  query(sql);
  MYSQL* mysql = m_session->mysql;
  return finish_statement(mysql, [&] {
    auto model = TableModel::create_with_sql(sql);
    if (mysql_field_count(mysql) == 0) return model;
    auto result = use_result(mysql);
    if (!result) detail::throw_error(mysql);
    detail::read_into(mysql, result.get(), *model);
    return model;
  });
}

ValuePtr MySQLProvider::run_scalar(const std::string& sql) {
  query(sql);
  MYSQL* mysql = m_session->mysql;
  return finish_statement(mysql, [&]() -> ValuePtr {
    if (mysql_field_count(mysql) == 0) return affected_rows(mysql);
    auto result = use_result(mysql);
    if (!result) detail::throw_error(mysql);
    auto type = detail::column_from_field(*mysql_fetch_field_direct(result.get(), 0))->get_data_type();
    MYSQL_ROW row = mysql_fetch_row(result.get());
    if (!row) {
      if (mysql_errno(mysql)) detail::throw_error(mysql);
      return model::data::ValueNull::create(type);
    }
    if (!row[0]) return model::data::ValueNull::create(type);
    return model::data::value_from_stored(type, std::string_view(row[0], mysql_fetch_lengths(result.get())[0]));
  });
}

std::shared_ptr<contracts::IDataReader> MySQLProvider::run_reader(const std::string& sql) {
  query(sql);
  MYSQL* mysql = m_session->mysql;
  MYSQL_RES* result = nullptr;
  if (mysql_field_count(mysql) == 0) {
    detail::drain_results(mysql);
  } else {
    result = mysql_use_result(mysql);
    if (!result) fail_statement(mysql);
  }
  auto stream = std::make_unique<detail::ReaderStream>(m_session, result);
  return std::shared_ptr<MySQLDataReader>(new MySQLDataReader(std::move(stream)));
}

std::vector<contracts::StatementResult> MySQLProvider::run_statements(const std::string& script) {
  MYSQL* mysql = ready();
  // Several statements in one text only for this call: a user's script.
  if (mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_ON)) detail::throw_error(mysql);
  struct SingleStatementsAgain {
    MYSQL* mysql;
    ~SingleStatementsAgain() { mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF); }
  } single_again{mysql};

  std::vector<contracts::StatementResult> results;
  int statement = 1;
  auto fail = [&] {
    int code = static_cast<int>(mysql_errno(mysql));
    std::string message = mysql_error(mysql);
    quiet_drain(mysql);
    throw contracts::ScriptError(code ? code : CR_UNKNOWN_ERROR,
                                 "Statement " + std::to_string(statement) + ": " + message, statement,
                                 std::move(results));
  };
  if (mysql_real_query(mysql, script.data(), script.size())) fail();
  for (;;) {
    if (mysql_field_count(mysql) > 0) {
      auto result = use_result(mysql);
      if (!result) fail();
      // A model of one statement of a script has no statement text of its own to run again.
      auto model = TableModel::create();
      try {
        detail::read_into(mysql, result.get(), *model);
      } catch (const Glib::Error&) {
        result.reset();
        fail();
      }
      results.emplace_back(model);
    } else {
      results.emplace_back(affected_rows(mysql));
    }
    m_session->note_status();
    int status = mysql_next_result(mysql);
    if (status < 0) break;
    ++statement;
    if (status > 0) fail();
  }
  return results;
}

contracts::IProvider::LoadResult MySQLProvider::execute_load(const std::string& sql, std::string_view data) {
  return guarded([&] {
    MYSQL* mysql = ready();
    struct Serving {
      detail::Session& session;
      ~Serving() { session.local_data = nullptr; }
    } serving{*m_session};
    m_session->local_data = &data;
    if (mysql_real_query(mysql, sql.data(), sql.size())) fail_statement(mysql);
    return finish_statement(mysql, [&] {
      return LoadResult{static_cast<std::int64_t>(mysql_affected_rows(mysql)), mysql_warning_count(mysql)};
    });
  });
}

std::string MySQLProvider::escape_string(std::string_view text) const {
  return escape_literal(text, m_mode->no_backslash_escapes, m_mode->charset);
}

void MySQLProvider::append_escaped(std::string& out, std::string_view text) const {
  append_escaped_literal(out, text, m_mode->no_backslash_escapes, m_mode->charset);
}

void MySQLProvider::append_escaped_script(std::string& out, std::string_view text) const {
  append_script_literal(out, text, m_mode->charset);
}

unsigned long MySQLProvider::get_thread_id() const {
  std::lock_guard lock(m_session_lock);
  return m_session->mysql ? m_session->thread_id.load() : 0;
}

void MySQLProvider::cancel() {
  // The copy keeps the handle alive while its socket is shut, whatever the statement's thread does.
  std::shared_ptr<detail::Session> session;
  {
    std::lock_guard lock(m_session_lock);
    if (!m_session->mysql) return;
    session = m_session;
  }
  detail::ensure_thread();
  cut(session->mysql);
}

}  // namespace orvandel::providers::supports
