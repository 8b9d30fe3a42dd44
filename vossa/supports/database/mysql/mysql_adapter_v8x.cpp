/*
 * Routes a request to fill a catalogue object to the code for its kind, and fills databases and
 * schemas here. The public entry runs each fill inside a per-thread reading state; the first query
 * of a fill may switch the session's sql_mode, and the end of the fill restores it. The connection
 * stays held between the two. A deep database fill goes on into its schemas, and a deep schema
 * fill lists the names first and then loads the details in sets. Objects carry a filled flag that
 * keeps databases and schemas from being listed twice.
 */
#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/mysql/catalogue_order.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using namespace model::meta;

namespace {

// The server's errors for a database it does not have and for one the account may not use.
constexpr int NO_SUCH_DATABASE = 1049;
constexpr int DATABASE_DENIED = 1044;

// Hands `object` to `fill` as a T, or prints the precondition message when it is not one.
template <class T, class F> void dispatch(MetaObject& object, const char* test, F&& fill) {
  // The kind the object reports and its C++ type are separate facts, so the cast checks that they
  // agree. On a mismatch the object stays as it was and no exception is thrown.
  if (auto* typed = dynamic_cast<T*>(&object)) {
    fill(*typed);
    return;
  }
  g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, test);
}

}  // namespace

MySQLAdapterV8x::MySQLAdapterV8x(const std::shared_ptr<contracts::database::IConnection>& connection)
    : Adapter(connection) {}

std::shared_ptr<MySQLAdapterV8x> MySQLAdapterV8x::create(
    const std::shared_ptr<contracts::database::IConnection>& connection) {
  if (!connection) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  return std::make_shared<MySQLAdapterV8x>(connection);
}

// Gives a quoted SQL string for use as a value; identifiers go through SqlText::quote_identifier
// instead.
std::string MySQLAdapterV8x::literal(std::string_view text) { return MySQLCatalogue::literal(*connection(), text); }

bool MySQLAdapterV8x::is_mariadb() { return MySQLCatalogue::is_mariadb(connection()->get_version()); }

// Returns a reference to the pointer, so that read_in_mode can set and clear it. Each thread has
// its own, pointing at a Reading on that thread's stack.
MySQLAdapterV8x::Reading*& MySQLAdapterV8x::reading() {
  thread_local Reading* state = nullptr;
  return state;
}

void MySQLAdapterV8x::prepare_reading() {
  Reading* state = reading();
  // May be called before any query: outside a fill, or after the first call within one, it does
  // nothing.
  if (!state || state->prepared) return;
  // Set before the queries run, so a failure below is not tried again by later calls in the same
  // fill.
  state->prepared = true;
  // Nothing else runs on the connection from the mode read to the mode put back.
  auto hold = state->connection->hold();
  auto value = state->connection->execute_as_scalar("SELECT @@session.sql_mode");
  state->own = value && !value->get_is_null() ? value->to_string() : std::string();
  state->mode = MySQLCatalogue::reading_mode(state->own);
  // With equal modes the local hold ends here and state->hold stays empty, which tells
  // read_in_mode that there is nothing to put back.
  if (state->mode == state->own) return;
  state->connection->execute_no_query("SET SESSION sql_mode = " + literal(state->mode));
  // Handed over only once the SET has succeeded. If it throws, the hold is released on the way out
  // and no restore is attempted.
  state->hold = std::move(hold);
}

void MySQLAdapterV8x::fill_meta_object(MetaObject& meta_object, bool deep, bool detailed) {
  read_in_mode([&] { fill_object(meta_object, deep, detailed); });
}

void MySQLAdapterV8x::read_in_mode(const std::function<void()>& fill) {
  // A fill started inside another shares the outer one's state, so the mode is switched once and
  // restored by the outermost call.
  if (reading()) {
    fill();
    return;
  }
  // Definitions are read in one mode whatever the session's own (names in backquotes, a view's
  // definer and security stated), so that every text made from them means one thing wherever it
  // runs; the mode is set at the fill's first query (a fill that reads nothing costs none), and put
  // back at its end.
  Reading state;
  // Kept in the state so that the mode is set and put back on the same connection.
  state.connection = connection();
  reading() = &state;
  auto finish = [&](bool failed) {
    // Cleared first, because the state is a local about to go away; the pointer must not outlive
    // it even when the restore below throws.
    reading() = nullptr;
    if (!state.hold) return;
    try {
      state.connection->execute_no_query("SET SESSION sql_mode = " + literal(state.own));
    } catch (const Glib::Error& error) {
      // After a good fill, a failed restore is the caller's error. After a failed fill it is only
      // logged, so that the fill's own exception reaches the caller.
      if (!failed) throw;
      g_warning("could not put the session's sql_mode back: %s", error.what());
    }
  };
  try {
    fill();
  } catch (...) {
    finish(true);
    throw;
  }
  // Stands outside the try block, so an exception from the restore cannot run finish a second
  // time.
  finish(false);
}

void MySQLAdapterV8x::fill_object(MetaObject& meta_object, bool deep, bool detailed) {
  switch (meta_object.character()) {
    case DbObject::DATABASE:
      dispatch<MetaDatabase>(meta_object, "database != NULL",
                             [&](MetaDatabase& database) { fill_meta_database(database, deep, detailed); });
      break;
    case DbObject::EVENT:
      dispatch<MetaEvent>(meta_object, "event != NULL", [&](MetaEvent& event) { fill_meta_event(event); });
      break;
    case DbObject::EXTERNAL:
      dispatch<MetaExternal>(meta_object, "routine != NULL",
                             [&](MetaExternal& routine) { fill_meta_external(routine); });
      break;
    // Both kinds derive from MetaRoutine and share one fill.
    case DbObject::FUNCTION:
    case DbObject::PROCEDURE:
      dispatch<MetaRoutine>(meta_object, "routine != NULL", [&](MetaRoutine& routine) { fill_meta_routine(routine); });
      break;
    case DbObject::INDEX:
      dispatch<MetaIndex>(meta_object, "index != NULL", [&](MetaIndex& index) { fill_meta_index(index); });
      break;
    case DbObject::ROLE:
      dispatch<MetaRole>(meta_object, "role != NULL", [&](MetaRole& role) { fill_meta_role(role); });
      break;
    case DbObject::SCHEMA:
      dispatch<MetaSchema>(meta_object, "schema != NULL",
                           [&](MetaSchema& schema) { fill_meta_schema(schema, deep, detailed); });
      break;
    case DbObject::TABLE:
      dispatch<MetaTable>(meta_object, "table != NULL", [&](MetaTable& table) { fill_meta_table(table, detailed); });
      break;
    case DbObject::TRIGGER:
      dispatch<MetaTrigger>(meta_object, "trigger != NULL", [&](MetaTrigger& trigger) { fill_meta_trigger(trigger); });
      break;
    case DbObject::USER:
      dispatch<MetaUser>(meta_object, "user != NULL", [&](MetaUser& user) { fill_meta_user(user); });
      break;
    case DbObject::VIEW:
      dispatch<MetaView>(meta_object, "view != NULL", [&](MetaView& view) { fill_meta_view(view); });
      break;
    // Other kinds are left untouched, without a message.
    default: break;
  }
}

void MySQLAdapterV8x::fill_meta_database(MetaDatabase& database, bool deep, bool detailed) {
  if (!database.is_filled()) {
    const std::string name = literal(database.get_name());
    std::string sql;
    // The server version decides which columns can be asked for: three, five or four in the order
    // of the cases. The reading code below goes by the column count, so new columns must be added
    // at the end.
    switch (MySQLCatalogue::schemata(connection()->get_version())) {
      case MySQLCatalogue::Schemata::PLAIN:
        sql =
            "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
            "`information_schema`.`SCHEMATA` WHERE SCHEMA_NAME = " +
            name + " ORDER BY SCHEMA_NAME ASC;";
        break;
      case MySQLCatalogue::Schemata::OPTIONS:
        sql =
            "SELECT sch.SCHEMA_NAME, sch.DEFAULT_CHARACTER_SET_NAME, sch.DEFAULT_COLLATION_NAME, "
            "sch.DEFAULT_ENCRYPTION, ext.OPTIONS FROM `information_schema`.`SCHEMATA` sch, "
            "`information_schema`.`SCHEMATA_EXTENSIONS` ext WHERE sch.SCHEMA_NAME = ext.SCHEMA_NAME AND "
            "sch.SCHEMA_NAME = " +
            name + " ORDER BY SCHEMA_NAME ASC;";
        break;
      case MySQLCatalogue::Schemata::ENCRYPTION:
        sql =
            "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME, DEFAULT_ENCRYPTION FROM "
            "`information_schema`.`SCHEMATA` WHERE SCHEMA_NAME = " +
            name + " ORDER BY SCHEMA_NAME ASC;";
        break;
    }
    // The query below goes to the connection directly and not through query(), so the mode is
    // prepared here.
    prepare_reading();
    auto model = connection()->execute_as_model(sql);
    CatalogueRows rows(model);
    if (!rows.empty()) {
      database.set_attribute("CHARACTER", rows.text(1, 0));
      database.set_attribute("COLLATE", rows.text(2, 0));
      // Starting values, overwritten only when the result has the columns for them; the
      // three-column form keeps both at "false".
      database.set_attribute("ENCRYPTION", "false");
      database.set_attribute("READONLY", "false");
      const std::size_t columns = model->get_n_columns();
      if (columns > 3 && rows.text(3, 0) != "NO") database.set_attribute("ENCRYPTION", "true");
      if (columns > 4) {
        // Compiled on first use and kept for the life of the process, so it is not freed with the
        // match.
        static GRegex* read_only =
            g_regex_new("READ\\sONLY=(?<flag>\\d)", GRegexCompileFlags(G_REGEX_CASELESS | G_REGEX_MULTILINE),
                        GRegexMatchFlags(0), nullptr);
        GMatchInfo* match = nullptr;
        std::string options = rows.text(4, 0);
        // "READ ONLY=1" captures "1" and gives "true"; "read only=0" matches as well, case being
        // ignored, and gives "false". Without a match the earlier "false" stands.
        if (g_regex_match(read_only, options.c_str(), GRegexMatchFlags(0), &match)) {
          gchar* flag = g_match_info_fetch_named(match, "flag");
          database.set_attribute("READONLY", g_strcmp0(flag, "1") == 0 ? "true" : "false");
          g_free(flag);
        }
        // GLib fills in the match info even when nothing matched, so it is freed on both paths.
        g_match_info_free(match);
      }
    }
    database.append(database.get_name());
  }
  // Outside the filled check, so a database first filled without deep can still have its schemas
  // filled later.
  if (deep)
    for (const auto& schema : database.get_schemas())
      if (schema) fill_meta_schema(*schema, deep, detailed);
  database.set_filled(true);
}

void MySQLAdapterV8x::fill_meta_schema(MetaSchema& schema, bool deep, bool detailed) {
  // A filled schema is left as it is, even when this call asks for more with deep or detailed.
  if (schema.is_filled()) return;
  const std::string name = literal(schema.get_name());
  // SHOW FULL TABLES reads the names and kinds without opening the tables, as the catalogue's
  // TABLES would; the order its query gave them is kept here. Its rows are read as they come, not
  // made into a result model first: a database of tens of thousands of tables paid for that twice.
  std::vector<std::string> names;
  // Runs parallel to names: the entry at one index describes the name at the same index, so both
  // must grow together.
  std::vector<bool> views;
  try {
    prepare_reading();
    auto listed =
        connection()->execute_reader("SHOW FULL TABLES FROM " + SqlText::quote_identifier(schema.get_name()) + ";");
    while (listed->read()) {
      const auto kind = listed->get_text(1).value_or("");
      if (kind != "BASE TABLE" && kind != "VIEW" && kind != "SYSTEM VIEW") continue;
      names.emplace_back(listed->get_text(0).value_or(""));
      // A SYSTEM VIEW, as information_schema lists its tables, is kept as a view.
      views.push_back(kind != "BASE TABLE");
    }
    listed->close();
  } catch (const Glib::Error& error) {
    // A database dropped since, or one the account may not see, lists nothing.
    if (error.code() != NO_SUCH_DATABASE && error.code() != DATABASE_DENIED) throw;
  }
  const auto batch = MetaBatch::for_objects<MetaTable, MetaView>(names.size());
  // The order comes as positions, so names and views can be indexed alike. With a view "b" read
  // before a table "a", positions 1, 0 put "a" among the tables and then "b" among the views.
  for (std::size_t at : catalogue_order(names)) {
    if (views[at])
      schema.get_views().push_back(
          MetaView::create_with_names(schema.get_database(), schema.get_name(), names[at], &batch));
    else
      schema.get_tables().push_back(
          MetaTable::create_with_names(schema.get_database(), schema.get_name(), names[at], &batch));
  }
  // Without detailed the routine and event lists get no entries here, so the deep part below finds
  // none newly listed.
  if (detailed) {
    // The server's own routines are defined by its system accounts; a user's account name may well
    // contain "mysql".
    auto routines = query(
        "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, r.`DEFINER` FROM information_schema.ROUTINES r "
        "WHERE DEFINER NOT IN ('mysql.sys@localhost', 'mariadb.sys@localhost') AND ROUTINE_SCHEMA = " +
        name + " AND ROUTINE_TYPE IN ('FUNCTION', 'PROCEDURE') ORDER BY ROUTINE_NAME ASC;");
    for (unsigned row = 0; row < routines.size(); ++row) {
      const std::string routine = routines.text(0, row);
      // The query admits two routine types, so whatever is not a FUNCTION is a PROCEDURE.
      if (routines.text(1, row) == "FUNCTION")
        schema.get_routines().push_back(
            MetaFunction::create_with_names(schema.get_database(), schema.get_name(), routine));
      else
        schema.get_routines().push_back(
            MetaProcedure::create_with_names(schema.get_database(), schema.get_name(), routine));
    }
    auto events =
        query("SELECT EVENT_NAME, EVENT_TYPE FROM `information_schema`.`EVENTS` WHERE EVENT_SCHEMA = " + name +
              " ORDER BY EVENT_NAME ASC;");
    for (unsigned row = 0; row < events.size(); ++row)
      schema.get_events().push_back(
          MetaEvent::create_with_names(schema.get_database(), schema.get_name(), events.text(0, row)));
  }
  if (deep) {
    // The empty second member means that every table of the schema is read, not a single one.
    TableSet tables{schema.get_name(), {}, {}};
    // Keyed by name, with plain pointers: the schema keeps ownership, so its table list must
    // outlive the set.
    for (const auto& table : schema.get_tables())
      if (table && !table->is_filled()) tables.tables.emplace(table->get_name(), table.get());
    fill_tables(tables, detailed);
    std::vector<MetaView*> views;
    // Views that already have columns are left out of the shared column query.
    for (const auto& view : schema.get_views())
      if (view && !view->is_filled() && view->get_columns().empty()) views.push_back(view.get());
    fill_view_columns(schema.get_name(), views, {});
    for (const auto& view : schema.get_views())
      if (view) fill_meta_view(*view);
    std::vector<MetaEvent*> events;
    for (const auto& event : schema.get_events())
      if (event) events.push_back(event.get());
    fill_events(schema.get_name(), events, {});
    std::vector<MetaRoutine*> routines;
    for (const auto& routine : schema.get_routines())
      if (routine && !routine->is_filled()) routines.push_back(routine.get());
    // As with the views and events above, the empty last argument asks for the whole schema at
    // once.
    fill_routines(schema.get_name(), routines, {});
  }
  schema.set_filled(true);
}

}  // namespace orvandel::vossa::supports::database::mysql
