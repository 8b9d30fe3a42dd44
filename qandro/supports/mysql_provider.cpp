#include "qandro/supports/mysql_provider.hpp"

#include <cstdlib>

#include <errmsg.h>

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

using ResultPtr = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

ResultPtr use_result(MYSQL* mysql) { return ResultPtr(mysql_use_result(mysql), &mysql_free_result); }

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

}  // namespace

MySQLProvider::MySQLProvider() : m_session(std::make_shared<detail::Session>()) { detail::ensure_thread(); }

MySQLProvider::~MySQLProvider() { close(); }

std::shared_ptr<MySQLProvider> MySQLProvider::create() { return std::make_shared<MySQLProvider>(); }

void MySQLProvider::open(const model::setting::Server&, const std::string& connection_text) {
  detail::ensure_thread();
  close();
  auto members = ConnectionText::parse(connection_text);
  std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), &mysql_close);
  if (!handle) throw make_provider_error(CR_OUT_OF_MEMORY, "Cannot create a connection handle");
  MYSQL* mysql = handle.get();

  std::string charset = members.get("CHARSET").value_or("utf8mb4");
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, charset.c_str());
  // A server must not be able to ask for the client's files.
  unsigned int local_files = 0;
  mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &local_files);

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

  unsigned long flags = CLIENT_MULTI_RESULTS;
  if (members.get("INTERACTIVE") == "1") flags |= CLIENT_INTERACTIVE;
  std::string host = members.get("SERVER").value_or("");
  std::string user = members.get("USER").value_or("");
  std::string password = members.get("PASSWORD").value_or("");
  std::string database = members.get("DATABASE").value_or("");
  unsigned port = static_cast<unsigned>(std::strtoul(members.get("PORT").value_or("0").c_str(), nullptr, 10));
  if (!mysql_real_connect(mysql, host.empty() ? nullptr : host.c_str(), user.c_str(), password.c_str(),
                          database.empty() ? nullptr : database.c_str(), port, nullptr, flags))
    detail::throw_error(mysql);
  m_session->mysql = handle.release();
}

bool MySQLProvider::get_is_opened() const { return m_session->mysql != nullptr; }

void MySQLProvider::close() {
  if (!m_session->mysql) return;
  detail::ensure_thread();
  if (m_session->stream) m_session->stream->abandon();
  mysql_close(m_session->mysql);
  m_session->mysql = nullptr;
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

int MySQLProvider::transaction() {
  execute_affect("START TRANSACTION");
  return 1;
}

void MySQLProvider::commit() {
  MYSQL* mysql = ready();
  if (mysql_commit(mysql)) detail::throw_error(mysql);
}

void MySQLProvider::rollback() {
  MYSQL* mysql = ready();
  if (mysql_rollback(mysql)) detail::throw_error(mysql);
}

std::int64_t MySQLProvider::execute_affect(const std::string& sql, int) {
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

Glib::RefPtr<TableModel> MySQLProvider::execute_model(const std::string& sql, int) {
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

ValuePtr MySQLProvider::execute_scalar(const std::string& sql, int) {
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

std::shared_ptr<contracts::IDataReader> MySQLProvider::execute_reader(const std::string& sql) {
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

std::vector<contracts::StatementResult> MySQLProvider::execute_statements(const std::string& script, int) {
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
    throw contracts::ScriptError(code ? code : CR_UNKNOWN_ERROR, "Statement " + std::to_string(statement) + ": " + message,
                                 statement, std::move(results));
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
    int status = mysql_next_result(mysql);
    if (status < 0) break;
    ++statement;
    if (status > 0) fail();
  }
  return results;
}

std::string MySQLProvider::escape_string(std::string_view text) const {
  if (!m_session->mysql) throw make_provider_error(contracts::PROVIDER_ERROR_NOT_OPEN, "The connection is not open");
  std::string escaped(text.size() * 2 + 1, '\0');
  unsigned long length = mysql_real_escape_string(m_session->mysql, escaped.data(), text.data(), text.size());
  escaped.resize(length);
  return escaped;
}

}  // namespace orvandel::providers::supports
