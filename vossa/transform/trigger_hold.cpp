/*
 * Takes the triggers off one table while its rows are written and puts them back afterwards. The
 * constructor refuses triggers it could not recreate, locks the table, copies each trigger's
 * definition and only then drops them. restore() replays those definitions through create_again(),
 * first on the same session and, if that one was lost, on a new one. m_dropped ties the steps
 * together: it says how many triggers, counted from the front of m_triggers, are gone from the
 * server. restore() has to run before release(), or another session could write rows while the
 * triggers are missing.
 */
#include "vossa/transform/trigger_hold.hpp"

#include <algorithm>
#include <exception>

#include <glib.h>
#include <glibmm/error.h>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"

namespace orvandel::vossa::transform {

namespace {

Glib::Error hold_error(const std::string& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

// Bytes below 0x80 mean the same in the character sets that extend ASCII, so such a statement can
// be sent under another client character set. "SET NEW.a = 1" passes, while one accented letter in
// a UTF-8 comment makes it fail. Empty text passes.
bool ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TriggerHold::TriggerHold(contracts::database::IConnection& connection, std::string schema, std::string table)
    : m_connection(connection), m_schema(std::move(schema)), m_table(std::move(table)) {
  const std::string filter = "EVENT_OBJECT_SCHEMA = '" + m_connection.escape_string(m_schema) +
                             "' AND EVENT_OBJECT_TABLE = '" + m_connection.escape_string(m_table) + "'";
  // Asked before the lock, so a refusal leaves nothing to undo: no table is held and no trigger is
  // dropped.
  refuse_foreign_definers(filter);
  // LOCK TABLES commits a transaction the session has open, so the hold has to be taken before the
  // writing begins.
  m_connection.execute_no_query("LOCK TABLES " + qualified(m_table) + " WRITE");
  m_locked = true;
  try {
    // The destructor does not run when a constructor throws, so the handler has to restore and
    // release by itself. It works for a failure halfway, because m_dropped counts just the
    // triggers already gone.
    read_and_drop(filter);
  } catch (const Glib::Error&) {
    for (const auto& line : restore()) g_warning("%s", line.c_str());
    release();
    throw;
  }
}

TriggerHold::~TriggerHold() {
  for (const auto& line : restore()) g_warning("%s", line.c_str());
  release();
}

// A trigger that this account could not create again under its definer is never dropped.
void TriggerHold::refuse_foreign_definers(const std::string& filter) {
  // A row comes back only for a trigger whose definer is another account while this one holds
  // neither listed privilege. GRANTEE is written with quotes, so CURRENT_USER() is rebuilt in that
  // form: app@% becomes 'app'@'%'.
  auto names = m_connection.execute_as_model(
      "SELECT TRIGGER_NAME, DEFINER FROM information_schema.TRIGGERS WHERE " + filter +
      " AND NOT (DEFINER = CURRENT_USER() OR EXISTS (SELECT 1 FROM information_schema.USER_PRIVILEGES WHERE "
      "PRIVILEGE_TYPE IN ('SUPER', 'SET USER') AND GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), "
      "'''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')))");
  if (names->get_n_rows())
    throw hold_error("This account cannot create trigger " + std::string(names->get_text_at(0, 0).value_or("")) +
                     " again as its definer " + std::string(names->get_text_at(1, 0).value_or("")) +
                     ": the triggers stay on.");
}

// Read under the hold: what is dropped is what is created again.
void TriggerHold::read_and_drop(const std::string& filter) {
  auto names = m_connection.execute_as_model("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE " + filter +
                                             " ORDER BY ACTION_ORDER, TRIGGER_NAME");
  for (guint row = 0; row < names->get_n_rows(); ++row) {
    Trigger trigger;
    trigger.name = std::string(names->get_text_at(0, row).value_or(""));
    // The text as written, where information_schema would give escapes already resolved.
    auto shown = m_connection.execute_as_model("SHOW CREATE TRIGGER " + qualified(trigger.name));
    // Columns 1 to 4 are read below: sql_mode, the statement, the client character set and the
    // connection collation. A failure here comes before the first drop, so m_dropped is still 0
    // and restore() has nothing to do.
    if (!shown || shown->get_n_rows() != 1 || shown->get_n_columns() < 5)
      throw hold_error("SHOW CREATE TRIGGER gave nothing for " + trigger.name + ".");
    trigger.sql_mode = std::string(shown->get_text_at(1, 0).value_or(""));
    trigger.statement = std::string(shown->get_text_at(2, 0).value_or(""));
    trigger.charset = std::string(shown->get_text_at(3, 0).value_or(""));
    trigger.collation = std::string(shown->get_text_at(4, 0).value_or(""));
    m_triggers.push_back(std::move(trigger));
  }
  m_since = g_get_monotonic_time();
  // Dropping starts once every definition is in memory. The count goes up after each successful
  // drop: if the third of four fails, m_dropped is 2 and entries 0 and 1 are the ones to create
  // again.
  for (const auto& trigger : m_triggers) {
    m_connection.execute_no_query("DROP TRIGGER " + qualified(trigger.name));
    ++m_dropped;
  }
}

std::vector<std::string> TriggerHold::restore() {
  std::vector<std::string> failures;
  // Makes a second call harmless: after an explicit restore() the destructor finds 0 here and
  // m_off_for keeps its value.
  if (!m_dropped) return failures;
  m_off_for = g_get_monotonic_time() - m_since;
  bool lost = false;
  auto missing = create_again(m_connection, {}, lost);
  // Only a lost session earns a second try. Another error, such as a missing privilege, is
  // reported with the trigger's statement straight away.
  if (!missing.empty() && lost) {
    try {
      if (auto fresh = m_connection.open_copy()) {
        // A hold the server has not yet taken from the lost session would keep this one waiting.
        fresh->execute_no_query("SET SESSION lock_wait_timeout = 30");
        missing = create_again(*fresh, missing, lost);
        fresh->close();
      }
    } catch (const Glib::Error& error) {
      failures.push_back(std::string("No new session could create the triggers again: ") + error.what());
    }
  }
  for (std::size_t i : missing)
    failures.push_back(m_triggers[i].name + ": " + m_errors[i] + "\n" + m_triggers[i].statement);
  // Reset even when some triggers are still missing: their lines go to the caller once, and the
  // destructor does not try again.
  m_dropped = 0;
  return failures;
}

void TriggerHold::release() {
  if (!m_locked) return;
  // Cleared before the statement is sent, so a failing unlock is not repeated by the destructor.
  m_locked = false;
  try {
    m_connection.execute_no_query("UNLOCK TABLES");
  } catch (const Glib::Error& error) {
    // A lost session holds nothing any more.
    g_warning("could not let table %s go: %s", m_table.c_str(), error.what());
  }
}

std::string TriggerHold::names() const {
  std::string text;
  for (const auto& trigger : m_triggers) text += (text.empty() ? "" : ", ") + trigger.name;
  return text;
}

std::vector<std::size_t> TriggerHold::create_again(contracts::database::IConnection& connection,
                                                   const std::vector<std::size_t>& which, bool& lost) {
  std::vector<std::size_t> order = which;
  // Drops follow the order of m_triggers, so the first m_dropped entries are exactly the missing
  // ones.
  if (order.empty())
    for (std::size_t i = 0; i < m_dropped; ++i) order.push_back(i);
  m_errors.resize(m_triggers.size());
  lost = false;
  std::vector<std::size_t> failed;
  auto note = [&](std::size_t i, const Glib::Error& error) {
    failed.push_back(i);
    m_errors[i] = error.what();
    // Stays true once set, so a later error of another kind cannot hide that the session went away
    // during the pass.
    lost = lost || supports::data::extractors::BulkInsert::is_connection_lost(std::make_exception_ptr(error));
  };
  std::string saved, use;
  try {
    // The settings are read before anything changes them. If this or the USE fails, no trigger is
    // attempted and all those asked for count as failed with the same error.
    auto session = connection.execute_as_model(
        "SELECT @@SESSION.sql_mode, @@SESSION.character_set_client, @@SESSION.collation_connection, DATABASE()");
    auto text = [&](std::size_t column) { return std::string(session->get_text_at(column, 0).value_or("")); };
    saved = "SET SESSION sql_mode = '" + connection.escape_string(text(0)) + "', character_set_client = '" +
            connection.escape_string(text(1)) + "', collation_connection = '" + connection.escape_string(text(2)) + "'";
    // The statement names its table without the schema.
    connection.execute_no_query("USE " + helpers::DatabaseHelper::quote_identifier(m_schema));
    // Filled only when the session had another default database; otherwise there is nothing to
    // switch back to and the loop at the end skips the empty text.
    if (auto current = session->get_text_at(3, 0); current && *current != m_schema)
      use = "USE " + helpers::DatabaseHelper::quote_identifier(std::string(*current));
  } catch (const Glib::Error& error) {
    for (std::size_t i : order) note(i, error);
    return failed;
  }
  for (std::size_t i : order) {
    const auto& trigger = m_triggers[i];
    try {
      std::string set = "SET SESSION sql_mode = '" + connection.escape_string(trigger.sql_mode) + "'";
      // Text of other characters stays in the session's character set, the one it was read in.
      if (ascii(trigger.statement) && !trigger.charset.empty() && !trigger.collation.empty())
        set += ", character_set_client = '" + connection.escape_string(trigger.charset) +
               "', collation_connection = '" + connection.escape_string(trigger.collation) + "'";
      // Both statements share one try, so a trigger is not created under the mode of the one
      // before it when its own settings are refused. A failure moves on to the next trigger.
      connection.execute_no_query(set);
      connection.execute_no_query(trigger.statement);
    } catch (const Glib::Error& error) {
      note(i, error);
    }
  }
  // Runs after failed creations too. Each statement has its own try, so refused settings do not
  // keep the default database from being put back.
  for (const std::string& statement : {saved, use}) {
    if (statement.empty()) continue;
    try {
      connection.execute_no_query(statement);
    } catch (const Glib::Error& error) {
      g_warning("could not put the session back: %s", error.what());
    }
  }
  return failed;
}

std::string TriggerHold::qualified(const std::string& name) const {
  return helpers::DatabaseHelper::quote_identifier(m_schema) + "." + helpers::DatabaseHelper::quote_identifier(name);
}

}  // namespace orvandel::vossa::transform
