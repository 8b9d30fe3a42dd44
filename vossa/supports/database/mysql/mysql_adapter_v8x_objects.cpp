// Views, routines, events, single indexes and triggers, and loadable functions.
#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

#include <optional>
#include <set>

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/error.h>
#include <glibmm/ustring.h>

#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using namespace model::meta;

// Fills views, routines, events, single indexes, single triggers and the server's loadable
// functions from the MySQL or MariaDB catalogue. Apart from the one for events, a fill_meta_
// method returns at once for an object already filled and sets the flag last, so an exception on
// the way leaves the object open to another try. The methods that take a vector read several
// objects of one schema together; the single-object methods call them with a list of one and its
// name as a filter. An object the server returns no row for ends in missing(), which throws
// NOT_FOUND. Bodies of routines, events and triggers go through written_body before they are
// stored.
void MySQLAdapterV8x::missing(const std::string& schema, const std::string& name) {
  // Schema shop and name v are quoted apart and joined by a dot; an empty schema leaves the name
  // alone, with no dot before it.
  const std::string what =
      (schema.empty() ? std::string() : SqlText::quote_identifier(schema) + ".") + SqlText::quote_identifier(name);
  throw exceptions::SqlError(exceptions::SqlError::Code::NOT_FOUND,
                             Glib::ustring::compose(_("%1 no longer exists on the server."), what));
}

// Takes the source from SHOW CREATE VIEW and splits it with parse_create_view, then reads the
// columns through fill_view_columns unless the view has some already.
void MySQLAdapterV8x::fill_meta_view(MetaView& view) {
  if (view.is_filled()) return;
  auto show_create = [&] {
    try {
      return query("SHOW CREATE VIEW " + SqlText::quote_identifier(view.get_schema()) + "." +
                   SqlText::quote_identifier(view.get_name()) + ";");
    } catch (const Glib::Error& error) {
      // The server's "no such table": dropped since it was listed.
      if (error.code() == 1146) missing(view.get_schema(), view.get_name());
      // Other errors, such as a refused right, reach the caller unchanged instead of being
      // reported as a dropped view.
      throw;
    }
  };
  auto rows = show_create();
  if (rows.size() != 1) missing(view.get_schema(), view.get_name());
  // The rows are addressed by column first, then row: column 1 of row 0 is the CREATE statement,
  // column 0 the view's name.
  const std::string create = rows.text(1, 0);
  auto source = MySQLCatalogue::parse_create_view(create);
  if (!source) {
    // A statement that cannot be parsed is kept whole as the definition, and the four attributes
    // below are not set.
    view.set_definition(create);
  } else {
    view.set_definition(source->definition);
    view.set_attribute("CHECK", source->check);
    view.set_attribute("ALGORITHM", source->algorithm);
    view.set_attribute("DEFINER", source->definer);
    view.set_attribute("SECURITY", source->security);
  }
  // The character set its text was read in when it was made, which a script makes it again in.
  if (!rows.is_null(2, 0) && !rows.is_null(3, 0)) {
    view.set_attribute("CHARACTER_SET_CLIENT", rows.text(2, 0));
    view.set_attribute("COLLATION_CONNECTION", rows.text(3, 0));
  }
  // A schema's fill reads the columns of all its views at once, before their sources.
  if (view.get_columns().empty()) fill_view_columns(view.get_schema(), {&view}, view.get_name());
  view.set_filled(true);
}

// fill_columns writes into tables only, so each view lends its names to a temporary table, whose
// columns are then handed to the view. A view without rows ends with an empty list, since the
// assignment replaces what it held.
void MySQLAdapterV8x::fill_view_columns(const std::string& schema, const std::vector<MetaView*>& views,
                                        const std::string& only) {
  if (views.empty()) return;
  // Owns the temporary tables: the set holds bare pointers to them, so this vector has to outlive
  // the fill_columns call.
  std::vector<std::shared_ptr<MetaTable>> readers;
  TableSet set{schema, only, {}};
  for (MetaView* view : views) {
    readers.push_back(MetaTable::create_with_names(view->get_database(), view->get_schema(), view->get_name()));
    set.tables.emplace(view->get_name(), readers.back().get());
  }
  fill_columns(set);
  // Views and readers pair by position, which holds because the loop above adds exactly one reader
  // for each view, in order.
  for (std::size_t i = 0; i < views.size(); ++i) views[i]->get_columns() = readers[i]->get_columns();
}

// fill_routines does not report a routine it found no row for; it only leaves the filled flag
// unset, which is what tells here.
void MySQLAdapterV8x::fill_meta_routine(MetaRoutine& routine) {
  if (routine.is_filled()) return;
  fill_routines(routine.get_schema(), {&routine}, routine.get_name());
  if (!routine.is_filled()) missing(routine.get_schema(), routine.get_name());
}

// Reads ROUTINES first and PARAMETERS second, matching rows to objects by type and name.
// Parameters are appended, so a routine has to come in with an empty parameter list. Routines
// without a row stay unfilled and raise no error.
void MySQLAdapterV8x::fill_routines(const std::string& schema, const std::vector<MetaRoutine*>& routines,
                                    const std::string& only) {
  if (routines.empty()) return;
  // A function and a procedure may share a name.
  auto key = [](const std::string& type, const std::string& name) { return type + ":" + name; };
  // Keys look like FUNCTION:total and PROCEDURE:total. The text of character() has to equal the
  // server's ROUTINE_TYPE, or the row finds no target and is skipped.
  std::map<std::string, MetaRoutine*> wanted;
  for (MetaRoutine* routine : routines)
    wanted.emplace(key(to_string(routine->character()), routine->get_name()), routine);
  const std::string filter = only.empty() ? std::string() : " AND ROUTINE_NAME = " + literal(only);

  auto rows = query(
      "SELECT ROUTINE_NAME, ROUTINE_TYPE, DATA_TYPE, DTD_IDENTIFIER, ROUTINE_BODY, IS_DETERMINISTIC, "
      "SQL_DATA_ACCESS, SECURITY_TYPE, DEFINER, ROUTINE_COMMENT, ROUTINE_DEFINITION, CHARACTER_SET_NAME, "
      "COLLATION_NAME, SQL_MODE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM `information_schema`.`ROUTINES` "
      "WHERE ROUTINE_SCHEMA = " +
      literal(schema) + filter + ";");
  std::map<std::string, MetaRoutine*> found;
  for (unsigned row = 0; row < rows.size(); ++row) {
    auto target = wanted.find(key(rows.text(1, row), rows.text(0, row)));
    if (target == wanted.end()) continue;
    MetaRoutine& routine = *target->second;
    routine.set_return_type(rows.text(3, row));
    // The return type as the server states it, character set and collation included.
    if (!rows.is_null(3, row)) {
      // A type of varchar(20) with character set utf8mb4 and collation utf8mb4_bin becomes
      // "varchar(20) CHARSET utf8mb4 COLLATE utf8mb4_bin". A null type leaves RETURNS unset.
      std::string returns = rows.text(3, row);
      if (!rows.is_null(11, row)) returns += " CHARSET " + rows.text(11, row);
      if (!rows.is_null(12, row)) returns += " COLLATE " + rows.text(12, row);
      routine.set_attribute("RETURNS", returns);
    }
    routine.set_attribute("LANGUAGE", rows.text(4, row));
    routine.set_attribute("DETERMINISTIC", rows.text(5, row) == "YES" ? "true" : "false");
    routine.set_attribute("DATA_ACCESS", rows.text(6, row));
    routine.set_attribute("SECURITY", rows.text(7, row));
    routine.set_attribute("DEFINER", rows.text(8, row));
    routine.set_comment(rows.text(9, row));
    const std::string body = written_body(rows.text(1, row) == "FUNCTION" ? "FUNCTION" : "PROCEDURE", schema,
                                          rows.text(0, row), rows.text(10, row));
    // The routine's body is what routine_body makes of the text, while the BODY attribute keeps
    // the text as written_body returned it.
    routine.set_body(MySQLCatalogue::routine_body(body));
    routine.set_attribute("BODY", body);
    routine.set_attribute("SQL_MODE", rows.text(13, row));
    routine.set_attribute("CHARACTER_SET_CLIENT", rows.text(14, row));
    routine.set_attribute("COLLATION_CONNECTION", rows.text(15, row));
    // Only routines that had a row get in here, and only these receive parameters and the filled
    // flag further down.
    found.insert(*target);
  }
  // None left of those asked for: dropped since they were listed.
  if (found.empty()) return;

  const std::string parameter_filter = only.empty() ? std::string() : " AND SPECIFIC_NAME = " + literal(only);
  // The test on PARAMETER_NAME also drops the row that describes a function's return value: its
  // name is NULL, and a comparison with NULL is not true. The order by position matters because
  // the parameters are appended as the rows come.
  auto parameters = query(
      "SELECT SPECIFIC_NAME, ROUTINE_TYPE, PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER, "
      "CHARACTER_SET_NAME, COLLATION_NAME FROM "
      "`information_schema`.`PARAMETERS` WHERE SPECIFIC_SCHEMA = " +
      literal(schema) + parameter_filter +
      " AND PARAMETER_NAME != '' ORDER BY SPECIFIC_NAME ASC, ROUTINE_TYPE ASC, "
      "ORDINAL_POSITION ASC;");
  // The declarations with their character sets, where one has one: the list a routine is created
  // with when the server does not show the list as it was written.
  const auto version = MySQLCatalogue::parse_version(connection()->get_version());
  // MySQL before version 8 gets the character set alone, without a COLLATE, in the declarations
  // built below.
  const bool collations = is_mariadb() || version.major >= 8;
  std::map<MetaRoutine*, std::vector<std::string>> declarations;
  std::set<MetaRoutine*> with_charset;
  for (unsigned row = 0; row < parameters.size(); ++row) {
    auto target = found.find(key(parameters.text(1, row), parameters.text(0, row)));
    if (target == found.end()) continue;
    // A function's parameters carry no mode on some servers.
    std::string mode = parameters.is_null(2, row) ? std::string() : parameters.text(2, row);
    std::string name = MySQLCatalogue::parameter_name(parameters.text(3, row));
    std::string type = parameters.text(4, row);
    // Mode IN, name id and type int give "IN id int"; without a mode the entry is "id int". The
    // character set is added to the type only after this, so it shows up in the declarations but
    // not here.
    target->second->get_parameters().push_back((mode.empty() ? "" : mode + " ") + name + " " + type);
    if (!parameters.is_null(5, row)) {
      type += " CHARSET " + parameters.text(5, row);
      if (collations && !parameters.is_null(6, row)) type += " COLLATE " + parameters.text(6, row);
      with_charset.insert(target->second);
    }
    const bool function = parameters.text(1, row) == "FUNCTION";
    // Collected for every parameter, even one without a character set, because a later parameter
    // may have one and the list must then be complete. A function's entry leaves the mode out even
    // if the server states it, as MySQL's CREATE FUNCTION accepts none.
    declarations[target->second].push_back((function || mode.empty() ? "" : mode + " ") + name + " " + type);
  }
  for (MetaRoutine* routine : with_charset)
    routine->set_attribute("PARAMETER_LIST", MySQLCatalogue::join(declarations[routine], ", "));
  // Has to come after the lists built above, since the list as written replaces them where it can
  // be read.
  if (is_mariadb()) fill_parameter_lists(schema, found, only);
  // A routine without parameters is complete as well.
  for (auto& [name, routine] : found) routine->set_filled(true);
}

// Replaces the PARAMETER_LIST of each routine found in mysql.proc and marks functions as aggregate
// or not. A failed read is only logged, and what fill_routines built stays in place.
void MySQLAdapterV8x::fill_parameter_lists(const std::string& schema, const std::map<std::string, MetaRoutine*>& found,
                                           const std::string& only) {
  // MariaDB keeps each routine's parameter list as it was written, and whether a function is an
  // aggregate, where only readers of the system schema see them; without that right the lists are
  // made from the parameters' parts.
  std::optional<CatalogueRows> lists;
  // The optional lets the rows outlive the try block, so that only errors of the query itself are
  // swallowed.
  try {
    lists.emplace(query("SELECT name, type, CONVERT(param_list USING utf8mb4), aggregate FROM mysql.proc WHERE db = " +
                        literal(schema) + (only.empty() ? std::string() : " AND name = " + literal(only)) + ";"));
  } catch (const Glib::Error& error) {
    g_debug("parameter lists not read: %s", error.what());
    return;
  }
  for (unsigned row = 0; row < lists->size(); ++row) {
    // The same type:name key that fill_routines builds; a change to one needs the other changed as
    // well.
    auto target = found.find(lists->text(1, row) + ":" + lists->text(0, row));
    if (target == found.end()) continue;
    target->second->set_attribute("PARAMETER_LIST", lists->text(2, row));
    if (lists->text(1, row) == "FUNCTION")
      target->second->set_attribute("AGGREGATE", lists->text(3, row) == "GROUP" ? "true" : "false");
  }
}

// The count of matched rows tells whether the event still exists; the filled flag is neither
// checked nor set.
void MySQLAdapterV8x::fill_meta_event(MetaEvent& event) {
  if (fill_events(event.get_schema(), {&event}, event.get_name()) == 0) missing(event.get_schema(), event.get_name());
}

// Matches rows to events by name and returns how many were found. Events without a row keep their
// old values, so a caller that has to know compares the count.
std::size_t MySQLAdapterV8x::fill_events(const std::string& schema, const std::vector<MetaEvent*>& events,
                                         const std::string& only) {
  // Events are read anew on every call: the schedule moves on.
  if (events.empty()) return 0;
  std::map<std::string, MetaEvent*> wanted;
  for (MetaEvent* event : events) wanted.emplace(event->get_name(), event);
  std::string sql =
      "SELECT EVENT_NAME, DEFINER, EVENT_DEFINITION, EVENT_TYPE, EXECUTE_AT, INTERVAL_VALUE, "
      "INTERVAL_FIELD, STARTS, ENDS, STATUS, ON_COMPLETION, EVENT_COMMENT, TIME_ZONE, SQL_MODE, "
      "CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM `information_schema`.`EVENTS` where EVENT_SCHEMA = " +
      literal(schema);
  if (!only.empty()) sql += " and EVENT_NAME = " + literal(only);
  auto rows = query(sql + ";");
  std::size_t found = 0;
  for (unsigned row = 0; row < rows.size(); ++row) {
    auto target = wanted.find(rows.text(0, row));
    if (target == wanted.end()) continue;
    ++found;
    MetaEvent& event = *target->second;
    event.set_definer(rows.text(1, row));
    event.set_body(written_body("EVENT", schema, rows.text(0, row), rows.text(2, row)));
    event.set_kind(rows.text(3, row));
    std::string schedule;
    // A null EXECUTE_AT marks a recurring event. With an interval value of 5 and the field MINUTE
    // the schedule begins "EVERY 5 MINUTE", and STARTS and ENDS follow only where the server
    // states them; a one-time event gets "AT" and its time.
    if (rows.is_null(4, row)) {
      schedule = "EVERY " + MySQLCatalogue::interval_value(rows.text(5, row)) + " " + rows.text(6, row);
      if (!rows.is_null(7, row)) schedule += " STARTS '" + rows.text(7, row) + "'";
      if (!rows.is_null(8, row)) schedule += " ENDS '" + rows.text(8, row) + "'";
    } else {
      schedule = "AT '" + rows.text(4, row) + "'";
    }
    event.set_schedule(schedule);
    event.set_state(rows.text(9, row));
    event.set_completion(rows.text(10, row));
    event.set_comment(rows.text(11, row));
    // The zone the event is scheduled in, without which the times in the schedule are ambiguous.
    event.set_attribute("TIME_ZONE", rows.text(12, row));
    event.set_attribute("SQL_MODE", rows.text(13, row));
    event.set_attribute("CHARACTER_SET_CLIENT", rows.text(14, row));
    event.set_attribute("COLLATION_CONNECTION", rows.text(15, row));
  }
  return found;
}

// Returns the catalogue's body unless may_hold_escapes says its text may differ from what was
// written; then the body is cut from the SHOW CREATE text, at the cost of one more query for that
// object. A refused right, a failed query or a text created_body cannot split falls back to the
// catalogue's body. The kind goes into the statement unquoted, so it must be a fixed keyword.
std::string MySQLAdapterV8x::written_body(const char* kind, const std::string& schema, const std::string& name,
                                          const std::string& body) {
  if (!MySQLCatalogue::may_hold_escapes(body)) return body;
  // SHOW CREATE EVENT has a time zone column before the statement, which moves it from column 2 to
  // column 3.
  const unsigned column = std::string_view(kind) == "EVENT" ? 3 : 2;
  try {
    auto rows = query(std::string("SHOW CREATE ") + kind + " " + SqlText::quote_identifier(schema) + "." +
                      SqlText::quote_identifier(name) + ";");
    // Without the right to see the body the server shows none.
    if (rows.size() != 1 || rows.is_null(column, 0)) return body;
    if (auto written = MySQLCatalogue::created_body(rows.text(column, 0))) return *written;
  } catch (const Glib::Error& error) {
    g_debug("body of %s read from the catalogue: %s", name.c_str(), error.what());
  }
  return body;
}

// Reads all keys of the index's table into a temporary table, picks the one with the same name and
// copies its values over.
void MySQLAdapterV8x::fill_meta_index(MetaIndex& index) {
  if (index.is_filled()) return;
  // Read as a key of its table: the same query and the same values as a table's indexes.
  auto table = MetaTable::create_with_names(index.get_database(), index.get_schema(), index.get_entity());
  TableSet set{index.get_schema(), index.get_entity(), {{index.get_entity(), table.get()}}};
  // fill_indexes keeps a primary key in the column flags and not among the table's indexes, so an
  // index named PRIMARY is not found below and ends in missing().
  fill_indexes(set);
  std::shared_ptr<MetaIndex> read;
  for (const auto& candidate : table->get_indexes())
    if (candidate->get_name() == index.get_name()) read = candidate;
  // missing() throws, so read is set from here on.
  if (!read) missing(index.get_schema(), index.get_name());
  index.set_kind(read->get_kind());
  index.set_method(read->get_method());
  index.set_comment(read->get_comment());
  // The entries arrive in key order with prefix length and direction in them, such as "name(10)
  // ASC". They are appended, so the index must hold no columns beforehand.
  for (const auto& entry : read->get_columns()) index.append(entry);
  index.set_attribute("USING", read->get_attribute_or("USING"));
  index.set_attribute("VISIBLE", read->get_attribute_or("VISIBLE"));
  // The index query does not read these options, so they are set to empty whatever the index held
  // before.
  for (const char* key :
       {"KEY_BLOCK_SIZE", "PARSER", "ENGINE_ATTRIBUTE", "SECONDARY_ENGINE_ATTRIBUTE", "ALGORITHM", "LOCK"})
    index.set_attribute(key, "");
  index.set_filled(true);
}

// Reads the trigger and its neighbours in one query, so its place in the running order comes with
// it.
void MySQLAdapterV8x::fill_meta_trigger(MetaTrigger& trigger) {
  if (trigger.is_filled()) return;
  // With the triggers that run just before and just after it (same table, timing and event): it
  // follows the one, or else precedes the other.
  std::string sql =
      "SELECT t.EVENT_OBJECT_TABLE, t.DEFINER, t.ACTION_TIMING, t.EVENT_MANIPULATION, "
      "t.ACTION_ORIENTATION, t.ACTION_STATEMENT, t.ACTION_ORDER";
  // Adds result columns 7 and 8. For a trigger with ACTION_ORDER 2, column 7 names the one with
  // order 1 and column 8 the one with order 3; each is null when there is no such trigger.
  for (const char* offset : {"- 1", "+ 1"}) {
    sql +=
        ", (SELECT p.TRIGGER_NAME FROM information_schema.triggers p WHERE p.TRIGGER_SCHEMA = t.TRIGGER_SCHEMA "
        "AND p.EVENT_OBJECT_TABLE = t.EVENT_OBJECT_TABLE AND p.ACTION_TIMING = t.ACTION_TIMING AND "
        "p.EVENT_MANIPULATION = t.EVENT_MANIPULATION AND p.ACTION_ORDER = t.ACTION_ORDER ";
    sql += offset;
    sql += " LIMIT 1)";
  }
  // These three land in columns 9 to 11 because the loop above added exactly two; another column
  // before them shifts the numbers read below.
  sql +=
      ", t.SQL_MODE, t.CHARACTER_SET_CLIENT, t.COLLATION_CONNECTION FROM information_schema.triggers t WHERE "
      "t.TRIGGER_SCHEMA = " +
      literal(trigger.get_schema()) + " AND t.TRIGGER_NAME = " + literal(trigger.get_name()) + ";";
  auto rows = query(sql);
  if (rows.empty()) missing(trigger.get_schema(), trigger.get_name());
  trigger.set_target(rows.text(0, 0));
  trigger.set_definer(rows.text(1, 0));
  trigger.set_timing(rows.text(2, 0));
  trigger.set_event(rows.text(3, 0));
  trigger.set_for_each(MySQLCatalogue::strip(rows.text(4, 0)));
  const std::string body = written_body("TRIGGER", trigger.get_schema(), trigger.get_name(), rows.text(5, 0));
  trigger.set_body(MySQLCatalogue::trigger_body(body));
  trigger.set_attribute("BODY", body);
  trigger.set_attribute("ACTION_ORDER", rows.text(6, 0));
  trigger.set_attribute("SQL_MODE", rows.text(9, 0));
  trigger.set_attribute("CHARACTER_SET_CLIENT", rows.text(10, 0));
  trigger.set_attribute("COLLATION_CONNECTION", rows.text(11, 0));
  // Of three triggers in a group the first gets PRECEDES the second, the second FOLLOWS the first
  // and the third FOLLOWS the second. A trigger alone in its group gets no order.
  if (!rows.is_null(7, 0)) {
    trigger.set_order("FOLLOWS");
    trigger.set_order_trigger(rows.text(7, 0));
  } else if (!rows.is_null(8, 0)) {
    trigger.set_order("PRECEDES");
    trigger.set_order_trigger(rows.text(8, 0));
  }
  trigger.set_filled(true);
}

// Both queries return the return type, the library and the kind in the same three columns, so the
// code after them serves either server.
void MySQLAdapterV8x::fill_meta_external(MetaRoutine& routine) {
  if (routine.is_filled()) return;
  const std::string name = literal(routine.get_name());
  // MariaDB keeps loadable functions in mysql.func, with the return type as a number.
  auto rows = query(is_mariadb() ? "SELECT CASE ret WHEN 0 THEN 'STRING' WHEN 1 THEN 'REAL' WHEN 2 THEN 'INTEGER' "
                                   "WHEN 4 THEN 'DECIMAL' ELSE ret END, dl, type FROM mysql.func WHERE name = " +
                                       name
                                 : "SELECT UDF_RETURN_TYPE, UDF_LIBRARY, UDF_TYPE FROM "
                                   "`performance_schema`.`user_defined_functions` WHERE UDF_NAME = " +
                                       name);
  // A loadable function belongs to the server, not to a schema.
  if (rows.empty()) missing({}, routine.get_name());
  // The names in the MariaDB query are upper case already; this brings MySQL's to the same case. A
  // MariaDB number outside the CASE list stays as its digits.
  routine.set_return_type(MySQLCatalogue::upper(rows.text(0, 0)));
  routine.set_attribute("SONAME", rows.text(1, 0));
  // The comparison is exact and in lower case; a kind other than "aggregate" counts as a plain
  // function.
  routine.set_attribute("AGGREGATE", rows.text(2, 0) == "aggregate" ? "true" : "false");
  routine.set_filled(true);
}

}  // namespace orvandel::vossa::supports::database::mysql
