#include "vossa/transform/session_settings.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/session_transaction.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::transform {

namespace {

std::string literal(contracts::database::IConnection& connection, const std::string& text) {
  return "'" + connection.escape_string(text) + "'";
}

// The session's mode with NO_AUTO_VALUE_ON_ZERO, and without the flags that make the statements read
// otherwise than a script's head reads them: backslash escapes, what quotes and "||" mean, how a
// function name, REAL or an empty string is taken, and the modes of other systems (ORACLE takes
// functions and types as that system does).
std::string target_mode(const std::string& mode) {
  using supports::database::SqlText;
  std::string result =
      SqlText::sql_mode_without(mode, {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES", "PIPES_AS_CONCAT", "IGNORE_SPACE",
                                       "REAL_AS_FLOAT", "HIGH_NOT_PRECEDENCE", "EMPTY_STRING_IS_NULL", "ANSI", "ORACLE",
                                       "POSTGRESQL", "MSSQL", "DB2", "MAXDB", "MYSQL323", "MYSQL40"});
  if (SqlText::sql_mode_without(result, {"NO_AUTO_VALUE_ON_ZERO"}) == result)
    result += result.empty() ? "NO_AUTO_VALUE_ON_ZERO" : ",NO_AUTO_VALUE_ON_ZERO";
  return result;
}

}  // namespace

SessionSettings::SessionSettings(std::shared_ptr<contracts::database::IConnection> connection, Side side)
    : m_connection(std::move(connection)) {
  if (!m_connection) return;
  // A run writes with DDL and commits of its own: in a session shared with a worksheet's open
  // transaction, that would end it.
  if (side == Side::TARGET) supports::database::SessionTransaction::refuse_implicit_commit(*m_connection);
  try {
    auto rows = m_connection->execute_as_model(
        "SELECT @@session.time_zone, @@session.foreign_key_checks, "
        "@@session.sql_mode");
    if (!rows || rows->get_n_rows() != 1 || rows->get_n_columns() != 3) return;
    const std::string zone(rows->get_text_at(0, 0).value_or("SYSTEM"));
    const std::string checks(rows->get_text_at(1, 0).value_or("1"));
    const std::string mode(rows->get_text_at(2, 0).value_or(""));

    std::string set = "SET time_zone = '+00:00'";
    std::string restore = "SET time_zone = " + literal(*m_connection, zone);
    if (side == Side::TARGET) {
      set += ", foreign_key_checks = 0";
      restore += ", foreign_key_checks = " + std::string(checks == "0" ? "0" : "1");
      if (const std::string run_mode = target_mode(mode); run_mode != mode) {
        set += ", sql_mode = " + literal(*m_connection, run_mode);
        restore += ", sql_mode = " + literal(*m_connection, mode);
      }
    }
    m_connection->execute_no_query(set);
    m_restore = restore;
  } catch (const Glib::Error& error) {
    g_debug("session settings left as they are: %s", error.what());
  }
}

SessionSettings::~SessionSettings() {
  if (m_restore.empty()) return;
  try {
    m_connection->execute_no_query(m_restore);
  } catch (const Glib::Error& error) {
    g_warning("could not restore the session settings: %s", error.what());
  }
}

ReadSnapshot::ReadSnapshot(std::shared_ptr<contracts::database::IConnection> connection)
    : m_connection(std::move(connection)) {
  if (!m_connection) return;
  try {
    if (supports::database::SessionTransaction::read(*m_connection).open) return;
    if (m_connection->get_own_session()) {
      m_connection->execute_no_query("START TRANSACTION WITH CONSISTENT SNAPSHOT");
      m_started = true;
    } else {
      // A START TRANSACTION would let go of a worksheet's LOCK TABLES: the connection's own
      // transaction keeps them, and its reads agree from the first one on.
      m_connection->transaction();
      m_shared = true;
    }
  } catch (const Glib::Error& error) {
    g_warning("reading without a consistent snapshot: %s", error.what());
  }
}

ReadSnapshot::~ReadSnapshot() {
  if (!m_started && !m_shared) return;
  try {
    if (m_shared) m_connection->commit();
    else m_connection->execute_no_query("COMMIT AND NO CHAIN NO RELEASE");
  } catch (const Glib::Error& error) {
    g_warning("could not end the read snapshot: %s", error.what());
  }
}

std::shared_ptr<contracts::database::IConnection> SessionSettings::open_like(contracts::database::IConnection& writer) {
  static const char* const names[] = {
      "time_zone",         "sql_mode", "character_set_client", "character_set_results", "collation_connection",
      "foreign_key_checks"};
  std::string select;
  for (const char* name : names) select += std::string(select.empty() ? "SELECT " : ", ") + "@@SESSION." + name;
  auto settings = writer.execute_as_model(select);
  auto copy = writer.open_copy();
  if (!copy) return nullptr;
  std::string set;
  for (guint i = 0; i < G_N_ELEMENTS(names); ++i) {
    const auto value = settings && settings->get_n_rows() ? settings->get_text_at(i, 0) : std::nullopt;
    // A switch is a number, which goes in bare.
    const bool number = value && !value->empty() &&
                        std::all_of(value->begin(), value->end(), [](char c) { return g_ascii_isdigit(c); });
    set += std::string(set.empty() ? "SET SESSION " : ", ") + names[i] + " = " +
           (!value   ? std::string("NULL")
            : number ? std::string(*value)
                     : "'" + writer.escape_string(std::string(*value)) + "'");
  }
  try {
    copy->execute_no_query(set);
  } catch (...) {
    copy->close();
    throw;
  }
  return copy;
}

}  // namespace orvandel::vossa::transform
