// Indexes, views, triggers and events.
#include <algorithm>
#include <set>
#include <utility>

#include <glib.h>

#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::MetaEvent;
using model::meta::MetaIndex;
using model::meta::MetaObject;
using model::meta::MetaTrigger;
using model::meta::MetaView;
namespace text = builder_text;
using builder_text::one_of;

namespace {

// The session settings an object's script changes: each is saved in a user variable first and set
// back from it after the object's statement.
constexpr const char* SAVE_SQL_MODE = "SET @saved_sql_mode = @@session.sql_mode";
constexpr const char* RESTORE_SQL_MODE = "SET sql_mode = @saved_sql_mode";
constexpr const char* SAVE_TIME_ZONE = "SET @saved_time_zone = @@session.time_zone";
constexpr const char* RESTORE_TIME_ZONE = "SET time_zone = @saved_time_zone";
constexpr const char* SAVE_CLIENT = "SET @saved_character_set_client = @@session.character_set_client";
constexpr const char* RESTORE_CLIENT = "SET character_set_client = @saved_character_set_client";
constexpr const char* SAVE_COLLATION = "SET @saved_collation_connection = @@session.collation_connection";
constexpr const char* RESTORE_COLLATION = "SET collation_connection = @saved_collation_connection";
// Each pair joins a save with the restore that undoes it. restoring_statements finds both in a
// finished script by comparing the exact text, so in_sql_mode and event_statements must write
// these constants, and a new setting needs its pair here.
constexpr std::pair<const char*, const char*> SETTINGS[] = {{SAVE_SQL_MODE, RESTORE_SQL_MODE},
                                                            {SAVE_TIME_ZONE, RESTORE_TIME_ZONE},
                                                            {SAVE_CLIENT, RESTORE_CLIENT},
                                                            {SAVE_COLLATION, RESTORE_COLLATION}};

// The cast matters where char is signed: a byte such as 0xC3 would be negative there, count as
// less than 0x80 and make UTF-8 text pass as ASCII.
bool is_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One part of an account as stored: bare, or in back-quotes, quotes or double quotes.
std::string unquoted(std::string_view part) {
  std::string piece = text::trim(part);
  if (piece.size() >= 2 && (piece.front() == '`' || piece.front() == '\'' || piece.front() == '"') &&
      piece.back() == piece.front()) {
    char quote = piece.front();
    std::string plain;
    for (std::size_t i = 1; i + 1 < piece.size(); ++i) {
      plain += piece[i];
      // A doubled quote stands for one, so the second is skipped: 'it''s' gives it's.
      if (piece[i] == quote && piece[i + 1] == quote) ++i;
    }
    return plain;
  }
  return piece;
}

// The catalogue names an event's state as a condition (ENABLED, SLAVESIDE_DISABLED); CREATE and
// ALTER EVENT take it as a command.
std::string event_state(const MetaEvent& event) {
  std::string state = text::upper(text::trim(event.get_state()));
  if (one_of(state, {"ENABLED", "ENABLE"})) return "ENABLE";
  if (one_of(state, {"DISABLED", "DISABLE"})) return "DISABLE";
  if (one_of(state, {"SLAVESIDE_DISABLED", "REPLICA_SIDE_DISABLED", "DISABLE ON SLAVE", "DISABLE ON REPLICA"}))
    return "DISABLE ON SLAVE";
  // An unknown state gives an empty string, and build_event and patch_event then write no state
  // clause.
  return {};
}

}  // namespace

// The result is either empty or ends in a space, so callers can put it straight after CREATE or
// ALTER. An account such as root@localhost is cut in two, and each half loses its stored quotes
// before literal() quotes it again.
std::string MySQLBuilder::definer_clause(const std::string& definer) const {
  std::string trimmed = text::trim(definer);
  if (trimmed.empty()) return {};
  if (text::iequals(trimmed, "CURRENT_USER") || text::iequals(trimmed, "CURRENT_USER()"))
    return "DEFINER=CURRENT_USER ";
  // The last @ separates the host, as a user name may itself hold one: a@b@localhost gives the
  // user a@b and the host localhost.
  std::size_t at = trimmed.rfind('@');
  if (at == std::string::npos) return "DEFINER=" + literal(unquoted(trimmed)) + " ";
  return "DEFINER=" + literal(unquoted(std::string_view(trimmed).substr(0, at))) + "@" +
         literal(unquoted(std::string_view(trimmed).substr(at + 1))) + " ";
}

// ---- indexes -----------------------------------------------------------------------------------

std::string MySQLBuilder::index_copying(const MetaIndex& index, const std::string& separator) const {
  // The separator goes before each clause because the two callers differ: CREATE INDEX takes the
  // clauses after a space, ALTER TABLE as further items of a comma list.
  std::string clauses;
  std::string algorithm =
      text::upper(index.get_algorithm().empty() ? index.get_attribute_or("ALGORITHM") : index.get_algorithm());
  // The value is written as a bare keyword, so one outside this list is left out and the server
  // chooses for itself.
  if (one_of(algorithm, {"DEFAULT", "INPLACE", "COPY", "NOCOPY", "INSTANT"}))
    clauses += separator + "ALGORITHM=" + algorithm;
  std::string lock = text::upper(index.get_lock().empty() ? index.get_attribute_or("LOCK") : index.get_lock());
  if (one_of(lock, {"DEFAULT", "NONE", "SHARED", "EXCLUSIVE"})) clauses += separator + "LOCK=" + lock;
  return clauses;
}

std::string MySQLBuilder::build_index(const MetaIndex& index) const {
  std::string kind = index_kind(index);
  return "CREATE " + (kind.empty() ? std::string() : kind + " ") + "INDEX " + quote_id_names({index.get_name()}, "") +
         " ON " + qualified(index, index.get_entity()) + " " + index_parts(index) +
         index_options(index, index.get_attribute_or("ENGINE", "InnoDB")) + index_copying(index, " ");
}

// An edited index is built anew in place of the loaded one, which is dropped by its loaded name
// and table, since the server still knows it by those.
MySQLBuilder::Strings MySQLBuilder::patch_index(const MetaIndex& index) const {
  const auto& diff = index.diff();
  if (diff.empty()) return {};
  const std::string old_name = loaded_name(index);
  auto loaded_table = index.slice().find("entity");
  const std::string old_table =
      diff.count("entity") && loaded_table != index.slice().end() ? loaded_table->second : index.get_entity();
  // On a move the new index is made first, so a refused CREATE INDEX leaves the loaded one
  // standing. Index names belong to their table, so both may carry the same name meanwhile.
  if (old_table != index.get_entity())
    return {build_index(index), "DROP INDEX " + quote_id_names({old_name}, "") + " ON " + qualified(index, old_table)};
  std::string kind = index_kind(index);
  // Drop and add share one ALTER TABLE, so a refused definition does not cost the table its loaded
  // index, and the new index may keep the old name.
  return {"ALTER TABLE " + qualified(index, index.get_entity()) + " DROP INDEX " + quote_id_names({old_name}, "") +
          ", ADD " + (kind.empty() ? std::string() : kind + " ") + "INDEX " + quote_id_names({index.get_name()}, "") +
          " " + index_parts(index) + index_options(index, index.get_attribute_or("ENGINE", "InnoDB")) +
          index_copying(index, ", ")};
}

// ---- views -------------------------------------------------------------------------------------

std::string MySQLBuilder::build_view_script(const MetaView& view, bool alter) const {
  std::string sql = alter ? "ALTER " : "CREATE ";
  std::string algorithm = text::upper(view.get_attribute_or("ALGORITHM"));
  if (one_of(algorithm, {"UNDEFINED", "MERGE", "TEMPTABLE"})) sql += "ALGORITHM=" + algorithm + " ";
  sql += definer_clause(view.get_attribute_or("DEFINER"));
  std::string security = text::upper(view.get_attribute_or("SECURITY"));
  if (one_of(security, {"DEFINER", "INVOKER"})) sql += "SQL SECURITY " + security + " ";
  std::string definition = text::trim(view.get_definition());
  // Closing semicolons must go because a check option may still follow the query. Spaces between
  // them go too: "SELECT 1 ; ;" becomes "SELECT 1" in two rounds.
  while (!definition.empty() && definition.back() == ';')
    definition = text::trim(std::string_view(definition).substr(0, definition.size() - 1));
  sql += "VIEW " + qualified(view, view.get_name()) + " AS\n" + definition;
  std::string check = text::upper(view.get_attribute_or("CHECK"));
  if (one_of(check, {"CASCADED", "LOCAL"})) sql += "\nWITH " + check + " CHECK OPTION";
  return sql;
}

MySQLBuilder::Strings MySQLBuilder::patch_view(MetaView& view) const {
  const auto& diff = view.diff();
  if (diff.empty()) return {};
  Strings statements = {use_schema(view)};
  std::string old_name = loaded_name(view);
  // The rename has to come before the ALTER VIEW, which already addresses the view by its new
  // name.
  if (old_name != view.get_name())
    statements.push_back("RENAME TABLE " + qualified(view, old_name) + " TO " + qualified(view, view.get_name()));
  // One changed key besides the name is enough to write the whole view, as build_view_script
  // covers all its clauses, so the loop stops there. A change of name alone gives no ALTER VIEW.
  for (const auto& entry : diff) {
    if (entry.first == "name") continue;
    for (auto& statement : in_sql_mode(view, {build_view_script(view, true)}))
      statements.push_back(std::move(statement));
    break;
  }
  return statements;
}

// ---- triggers ----------------------------------------------------------------------------------

std::string MySQLBuilder::build_trigger(const MetaTrigger& trigger) const {
  const LiteralsOf literals(trigger);
  std::string sql = "CREATE " + definer_clause(trigger.get_definer());
  std::string timing = text::upper(trigger.get_timing());
  std::string event = text::upper(trigger.get_event());
  sql += "TRIGGER " + qualified(trigger, trigger.get_name()) + " " + (text::is_word(timing) ? timing : "") + " " +
         (text::is_word(event) ? event : "") + " ON " + qualified(trigger, trigger.get_target()) + " FOR EACH ROW";
  std::string order = text::upper(trigger.get_order());
  if ((order == "FOLLOWS" || order == "PRECEDES") && !trigger.get_order_trigger().empty())
    sql += " " + order + " " + quote_id_names({trigger.get_order_trigger()}, "");
  return sql + "\n" + text::stored_body(trigger.get_attribute_or("BODY"), trigger.get_body());
}

MySQLBuilder::Strings MySQLBuilder::patch_trigger(const MetaTrigger& trigger) const {
  if (trigger.diff().empty()) return {};
  const std::string old_name = loaded_name(trigger);
  const std::string created = build_trigger(trigger);
  // Under a new name both triggers can stand side by side, so creating comes first and a refused
  // body leaves the loaded trigger in place.
  if (old_name != trigger.get_name()) return in_sql_mode(trigger, {created, drop_statement(trigger, old_name).front()});
  // MariaDB swaps the trigger in one statement. The cut relies on build_trigger starting its text
  // with "CREATE ", which the longer opening replaces.
  if (server().mariadb)
    return in_sql_mode(trigger, {"CREATE OR REPLACE " + created.substr(std::string("CREATE ").size())});
  // The name is still taken here, so the drop must come first. It stays outside in_sql_mode, as
  // only the CREATE depends on the mode.
  Strings statements = drop_statement(trigger, old_name);
  for (auto& statement : in_sql_mode(trigger, {created})) statements.push_back(std::move(statement));
  return statements;
}

// ---- events ------------------------------------------------------------------------------------

std::string MySQLBuilder::build_event(const MetaEvent& event) const {
  const LiteralsOf literals(event);
  // An event that already has this name is left as it is. The grammar fixes the order of the
  // clauses: schedule, completion, state, comment, body.
  std::string sql = "CREATE " + definer_clause(event.get_definer()) + "EVENT IF NOT EXISTS " +
                    qualified(event, event.get_name()) + "\n  ON SCHEDULE " + text::trim(event.get_schedule());
  std::string completion = text::upper(text::trim(event.get_completion()));
  if (one_of(completion, {"PRESERVE", "NOT PRESERVE"})) sql += "\n  ON COMPLETION " + completion;
  std::string state = event_state(event);
  if (!state.empty()) sql += "\n  " + state;
  if (!event.get_comment().empty()) sql += "\n  COMMENT " + literal(event.get_comment());
  return sql + "\n  DO " + text::routine_body(event.get_body());
}

MySQLBuilder::Strings MySQLBuilder::patch_event(const MetaEvent& event) const {
  if (event.diff().empty()) return {};
  // Every clause is written, so that the event is altered into what was edited as a whole; a
  // comment taken away is written empty.
  std::string sql = "ALTER " + definer_clause(event.get_definer()) + "EVENT " + qualified(event, loaded_name(event)) +
                    "\n  ON SCHEDULE " + text::trim(event.get_schedule());
  std::string completion = text::upper(text::trim(event.get_completion()));
  if (one_of(completion, {"PRESERVE", "NOT PRESERVE"})) sql += "\n  ON COMPLETION " + completion;
  // The statement opens with the loaded name, the one the server knows, and the new name appears
  // only here. The grammar wants it after the completion clause and before the state.
  if (loaded_name(event) != event.get_name()) sql += "\n  RENAME TO " + qualified(event, event.get_name());
  std::string state = event_state(event);
  if (!state.empty()) sql += "\n  " + state;
  sql += "\n  COMMENT " + literal(event.get_comment());
  sql += "\n  DO " + text::routine_body(event.get_body());
  // The time zone statements end up inside those of the SQL mode, so the zone is restored before
  // the mode.
  return in_sql_mode(event, event_statements(event, sql));
}

MySQLBuilder::Strings MySQLBuilder::event_statements(const MetaEvent& event, const std::string& statement) const {
  // The schedule's times are read in the time zone the event was made in; the session's zone is
  // put back afterwards.
  std::string zone = text::trim(event.get_attribute_or("TIME_ZONE"));
  if (zone.empty()) return {statement};
  return {SAVE_TIME_ZONE, "SET time_zone = " + (text::iequals(zone, "SYSTEM") ? std::string("SYSTEM") : literal(zone)),
          statement, RESTORE_TIME_ZONE};
}

// Puts the settings an object was made with around its statements. With a mode and a usable
// character set, one statement becomes ten: two for the mode, four for character set and
// collation, the statement itself, then three restores in reverse order.
MySQLBuilder::Strings MySQLBuilder::in_sql_mode(const MetaObject& object, Strings statements) const {
  // The mode decides how the body was read and how it runs (quotes, "||", strictness).
  const auto mode = object.get_attribute("SQL_MODE");
  // An object keeps the character set it was made with; our text is sent in UTF-8, so another set
  // is taken only where the text reads the same in it.
  std::string client = object.get_attribute_or("CHARACTER_SET_CLIENT");
  std::string collation = object.get_attribute_or("COLLATION_CONNECTION");
  // Character set and collation are taken together or not at all. With latin1, statements in plain
  // ASCII keep the setting, while a single é in them drops it; a set starting with utf8 does not
  // depend on the text.
  if (!text::is_word(client) || !text::is_word(collation) ||
      !(text::istarts_with(client, "utf8") ||
        std::all_of(statements.begin(), statements.end(), [](const std::string& s) { return is_ascii(s); }))) {
    client.clear();
  }
  // The mode is tested for being present, not for its text, so an object stored with an empty SQL
  // mode still gets that mode set.
  if (!mode && client.empty()) return statements;
  Strings wrapped;
  if (mode) wrapped = {SAVE_SQL_MODE, "SET sql_mode = " + literal(*mode)};
  if (!client.empty())
    for (std::string statement : {std::string(SAVE_CLIENT), std::string(SAVE_COLLATION),
                                  "SET character_set_client = " + client, "SET collation_connection = " + collation})
      wrapped.push_back(std::move(statement));
  for (auto& statement : statements) wrapped.push_back(std::move(statement));
  if (!client.empty()) {
    wrapped.push_back(RESTORE_COLLATION);
    wrapped.push_back(RESTORE_CLIENT);
  }
  if (mode) wrapped.push_back(RESTORE_SQL_MODE);
  return wrapped;
}

// Gives the restores still to run after the statement at index "failed" was refused. In the script
// save, set, CREATE, restore, a failure at 2 returns the restore at 3, and a failure at 3 returns
// that same restore to be tried again.
MySQLBuilder::Strings MySQLBuilder::restoring_statements(const Strings& statements, std::size_t failed) const {
  Strings restoring;
  if (failed >= statements.size()) return restoring;
  const auto ran = statements.begin() + static_cast<std::ptrdiff_t>(failed);
  // The first restore of each setting saved before the failure (the failed statement itself, when it
  // is one); a later one of the same setting belongs to a statement that never ran. The inner setting
  // is put back first, as the script does.
  std::set<std::string> saved;
  for (const auto& [save, restore] : SETTINGS)
    if (std::find(statements.begin(), ran, save) != ran) saved.insert(restore);
  // erase() answers 1 only the first time, so each restore is taken once and in script order. A
  // restore that ran before the failure and does not come again later yields nothing.
  for (auto statement = ran; statement != statements.end(); ++statement)
    if (saved.erase(*statement)) restoring.push_back(*statement);
  return restoring;
}

}  // namespace orvandel::vossa::supports::database::mysql
