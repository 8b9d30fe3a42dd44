/*
 * Copies the selected schemas, tables and views from one connection to another in a single pass of
 * handle(): metadata is loaded, cloned, reshaped to the target's names and turned into DDL, then
 * the rows follow and the triggers come last. Two metadata trees take part: the reshaped one feeds
 * the target's SQL builder, while the untouched clone supplies the source names under which rows
 * are read and option keys are looked up. A Run object travels through the steps with the stop
 * flag, the failure count, the triggers set aside and the progress of the tables. Steps record a
 * failure through Run::failed, and handle() starts the next step only while the run is not
 * stopped.
 */
#include "vossa/transform/transfer.hpp"

#include <algorithm>

#include <giomm/error.h>
#include <glib.h>
#include <glibmm/error.h>

#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/statement_run.hpp"
#include "vossa/transform/row_copy.hpp"
#include "vossa/transform/schema_retarget.hpp"
#include "vossa/transform/session_settings.hpp"
#include "vossa/transform/table_trim.hpp"

namespace orvandel::vossa::transform {

using model::meta::DbObject;
using model::meta::MetaColumn;
using model::meta::MetaDatabase;
using model::meta::MetaObject;
using model::meta::MetaSchema;
using model::meta::MetaTable;
using model::meta::MetaView;
namespace text = supports::database::builder_text;

namespace {

// These three serve as the first word of option keys, and TABLE and VIEW also as TableCopy::kind,
// which transfer_table compares with VIEW to tell the two cases apart.
const std::string SCHEMA = model::meta::to_string(DbObject::SCHEMA);
const std::string TABLE = model::meta::to_string(DbObject::TABLE);
const std::string VIEW = model::meta::to_string(DbObject::VIEW);

// "database.table"; the schema is named too where the server has schemas inside a database.
std::string dotted(const std::string& database, const std::string& schema, const std::string& name) {
  // With database and schema both "shop", table "orders" gives "shop.orders"; with schema "sales"
  // it gives "shop.sales.orders".
  if (schema.empty() || schema == database) return database + "." + name;
  return database + "." + schema + "." + name;
}

// The result is a reference into the object, so it is valid only as long as the object lives and
// its column list is unchanged. The static empty list gives objects that are neither table nor
// view something to refer to after the call returns.
const std::vector<std::shared_ptr<MetaColumn>>& columns_of(const MetaObject& object) {
  static const std::vector<std::shared_ptr<MetaColumn>> none;
  if (auto* table = dynamic_cast<const MetaTable*>(&object)) return table->get_columns();
  if (auto* view = dynamic_cast<const MetaView*>(&object)) return view->get_columns();
  return none;
}

// The columns that order a table's rows uniquely: the primary key, else a unique key over whole
// NOT NULL columns; none when the table has neither.
std::vector<std::string> key_columns(const MetaObject& object) {
  // A view fails this cast and so has no ordering key, even when it is copied as a table.
  auto* table = dynamic_cast<const MetaTable*>(&object);
  if (!table) return {};
  std::vector<std::shared_ptr<MetaColumn>> primary;
  for (const auto& column : table->get_columns())
    if (column->get_is_primary_key()) primary.push_back(column);
  // The key's own order counts, not the order of the columns in the table: column a with ordinal 2
  // and column b with ordinal 1 give b, a.
  std::stable_sort(primary.begin(), primary.end(),
                   [](const auto& a, const auto& b) { return a->get_primary_ordinal() < b->get_primary_ordinal(); });
  std::vector<std::string> names;
  for (const auto& column : primary) names.push_back(column->get_name());
  if (!names.empty()) return names;

  // The first unique index whose entries all qualify wins; the others are not compared with it.
  for (const auto& index : table->get_indexes()) {
    if (index->get_kind() != "UNIQUE" || index->get_columns().empty()) continue;
    names.clear();
    for (const auto& entry : index->get_columns()) {
      // For a column "name", the entry "name DESC" has a blank at position 4 and counts as whole,
      // while "name(10)" has a parenthesis there and does not. An expression gives an empty name
      // and fails as well.
      std::string name = TableTrim::entry_column(*table, entry);
      // A prefix of a column does not tell its rows apart.
      const bool whole = !name.empty() && (entry.size() == name.size() || entry[name.size()] == ' ');
      auto column = std::find_if(table->get_columns().begin(), table->get_columns().end(),
                                 [&](const auto& c) { return c->get_name() == name; });
      // NOT NULL is required because a unique index commonly admits several rows with NULL, which
      // the key could then not tell apart.
      if (!whole || column == table->get_columns().end() || !(*column)->get_not_null()) {
        // One unfit entry rules out the whole index. The emptied list makes the check after the
        // inner loop fail, so the search moves on to the next index.
        names.clear();
        break;
      }
      names.push_back(name);
    }
    if (!names.empty()) return names;
  }
  return {};
}

std::int64_t parse_batch(const std::string& text) {
  // Base prefixes as a C literal has them: "0x" hexadecimal, a leading "0" octal.
  gchar* end = nullptr;
  // Base 0 lets the prefix decide: "500" gives 500, "0x10" gives 16 and "010" gives 8. Reading
  // stops at the first character that does not fit, so "250 rows" gives 250, while "abc", "0" and
  // "-5" fall back to 1000 below.
  const gint64 value = g_ascii_strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || value < 1) return 1000;
  return value;
}

// Conditions joined by ";"; empty pieces are dropped, as one would copy every row once more. No
// condition at all means every row.
std::vector<std::string> split_filters(const std::string& records) {
  auto filters = text::split_list(records, ';');
  // The single empty condition makes transfer_table's loop run once without a filter; an empty
  // list would copy nothing.
  if (filters.empty()) filters.emplace_back();
  return filters;
}

}  // namespace

// State of one handle() call, passed by reference from step to step. Failures and stopped are
// separate because a run that goes on after errors still has to list its tables at the end.
struct Transfer::Run {
  bool keep_going = false;
  bool stopped = false;
  std::size_t failures = 0;
  std::string broken;
  // Created once the rows are in, so that none of them fires on the copy.
  std::vector<std::shared_ptr<model::meta::MetaTrigger>> triggers;
  // What each target table holds, told when the run does not end well.
  std::vector<TableCopy> tables;

  // A failed step: the run stops unless it goes on after failures; a cancel always stops it.
  void failed(const std::string& message, bool cancelled = false) {
    // Counted before the early return, so failures that the run survives are known to handle()
    // too.
    ++failures;
    if (keep_going && !cancelled) return;
    stopped = true;
    broken = message;
  }
};

Transfer::Transfer(std::shared_ptr<TransformOptions> options) : TransformEngine(std::move(options)) {}

std::shared_ptr<Transfer> Transfer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  // The constructor is protected, which std::make_shared could not call; hence the plain new.
  return std::shared_ptr<Transfer>(new Transfer(std::move(options)));
}

void Transfer::initialize() {}

// Takes the source name, since the option keys are written with it. Both do_restructure and
// planned_tables ask here, so the tables are created in the same schema that the rows are later
// written to.
std::string Transfer::target_schema_of(const std::string& name) const {
  if (option_flag(key(SCHEMA, name, "MODE"))) {
    const std::string renamed = option(key(SCHEMA, name, "NAME"));
    if (!renamed.empty()) return renamed;
  }
  // The target chosen for the run; without it the objects keep their schema, which on the same
  // server is the source itself.
  std::string target = option("OPTION|TARGET|SCHEMA");
  if (target.empty()) target = option("OPTION|TARGET|DATABASE");
  return target.empty() ? name : target;
}

std::string Transfer::collect_columns_all(const MetaTable& table) {
  std::vector<std::string> names;
  for (const auto& column : table.get_columns()) names.push_back(column->get_name());
  return text::join(names, ", ");
}

std::string Transfer::collect_columns_customize(const std::string& mapping, bool left) {
  std::vector<std::string> names;
  // For "id=id;name=full_name" the left side gives "id, name" and the right side "id, full_name".
  for (const auto& [source, target] : TableTrim::parse_fields(mapping)) names.push_back(left ? source : target);
  return text::join(names, ", ");
}

// Runs the steps in a fixed order and ends in report_finished on every path, the one without
// connections included, because that is what marks the progress as finished.
void Transfer::handle() {
  if (!check_connections(G_STRFUNC)) return;
  begin_run(true);
  Run run;
  run.keep_going = continue_on_error();
  g_debug("Process continue: %s", run.keep_going ? "true" : "false");
  // The rows are read under the source's own names, which restructuring changes.
  std::shared_ptr<MetaDatabase> source;
  // The session objects live inside this block, so their lifetime ends before the closing report,
  // whether the block is left normally or by an exception.
  try {
    SessionSettings source_session(get_server_source(), SessionSettings::Side::SOURCE);
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    auto database = load_meta_data(run);
    if (!run.stopped) {
      // The clone has to be taken before do_restructure erases and renames. The entries of
      // run.tables hold plain pointers into it, which is why source is declared outside the block
      // and kept until the rows are copied.
      source = database->clone_as<MetaDatabase>();
      run.tables = planned_tables(*source);
      do_restructure(run, *database);
      if (!run.stopped) transfer_structure(run, *database);
      if (!run.stopped) transfer_user_data(run);
      if (!run.stopped) create_triggers(run);
    }
  } catch (const std::exception& error) {  // Glib::Error too
    // Catches what the steps do not handle themselves. Such an error ends the run even when it is
    // set to go on after failures.
    report(false, error.what());
    run.stopped = true;
    run.broken = error.what();
  }
  // The table list has to be queued before report_finished sets the finished flag.
  if (run.stopped || run.failures > 0) report_tables(run);
  if (run.stopped) {
    g_debug("Process is broken: %s", run.broken.c_str());
    report_finished("Process is broken: " + run.broken);
  } else {
    g_debug("Handle finished.");
    report_finished("Handle finished.");
  }
}

std::string Transfer::written_rows(const TableCopy& table) {
  // Lanes stopped mid-way commit statements they had not yet counted: the target knows.
  try {
    // Asked of the target itself. When the query fails or gives no value, the count known here is
    // returned as a lower bound, for example "at least 4000".
    auto count = get_server_target()->execute_as_scalar(
        "SELECT COUNT(*) FROM " + helpers::DatabaseHelper::quote_identifier(table.target_schema) + "." +
        helpers::DatabaseHelper::quote_identifier(table.target_table));
    if (count) return count->to_string();
  } catch (const Glib::Error& error) {
    g_debug("rows of %s not counted: %s", table.target_table.c_str(), error.what());
  }
  return "at least " + std::to_string(table.rows);
}

void Transfer::report_tables(const Run& run) {
  if (run.tables.empty()) return;
  report_line("Target tables:");
  for (const auto& table : run.tables) {
    std::string state;
    // Only a partly copied table costs a query on the target; a complete one is told from its own
    // counter, and one not started has nothing to count.
    switch (table.state) {
      case TableCopy::State::COMPLETE: state = "complete, " + std::to_string(table.rows) + " rows"; break;
      case TableCopy::State::PARTIAL: state = "partial, " + written_rows(table) + " rows written"; break;
      case TableCopy::State::NOT_STARTED: state = "not started"; break;
    }
    report_line("    " + table.target_schema + "." + table.target_table + ": " + state);
  }
}

std::shared_ptr<MetaDatabase> Transfer::load_meta_data(Run& run) {
  auto database = MetaDatabase::create_with_name(option("OPTION|SOURCE|DATABASE"));
  try {
    auto adapter = get_server_source()->adapter();
    // Thrown so that a missing adapter takes the same path as a failed read: one report and one
    // counted failure in the handler below.
    if (!adapter) throw Glib::Error(g_quark_from_static_string("default"), -1, "The source reads no metadata.");
    adapter->fill_meta_object(*database, true, true);
    // The tables copied keep the methods their keys state, which only their own CREATE text tells.
    for (const auto& schema : database->get_schemas())
      for (const auto& table : schema->get_tables())
        if (has_option(key(TABLE, table->get_name(), "MODE"))) adapter->fill_declared_methods(*table);
    report(true, "Load meta data......[done]");
  } catch (const Glib::Error& error) {
    report(false, std::string("Load meta data......\n") + error.what());
    run.failed(error.what());
  }
  return database;
}

void Transfer::do_restructure(Run& run, MetaDatabase& database) {
  auto& schemas = database.get_schemas();
  // Walks backwards because erasing entry i shifts only the entries after it, which have been
  // dealt with already.
  for (std::size_t i = schemas.size(); i-- > 0;) {
    auto schema = schemas[i];
    const std::string name = schema->get_name();
    const std::string mode = key(SCHEMA, name, "MODE");
    g_debug("Handle schema: %s ==> %s", mode.c_str(), option(mode, "NULL").c_str());
    if (!has_option(mode)) {
      schemas.erase(schemas.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    {
      const std::string target = target_schema_of(name);
      if (target == name && get_server_source() == get_server_target()) {
        // Dropping and refilling the objects it reads from would lose them.
        report(false, "The target schema is the source schema: " + name);
        // The second argument marks the failure as one that always stops, so not even "go on after
        // failures" lets the run reach the drop and truncate steps.
        run.failed("The target schema is the source schema: " + name, true);
        return;
      }
      // Both names are passed explicitly, so what refers to the old schema can be matched before
      // and independently of the schema object's own renaming below.
      if (target != name) {
        // Every object follows its schema, or its script would create it in the source's schema.
        SchemaRetarget::move(*schema, name, target);
        schema->set_name(target);
      }
    }
    // Unselected tables and views stay out of the copy altogether.
    auto unselected = [this](const std::string& kind) {
      return [this, kind](const auto& object) { return !has_option(key(kind, object->get_name(), "MODE")); };
    };
    auto& tables = schema->get_tables();
    // Selection has to come before the trimming, because the keys carry source names and trimming
    // gives the objects their target names.
    tables.erase(std::remove_if(tables.begin(), tables.end(), unselected(TABLE)), tables.end());
    auto& views = schema->get_views();
    views.erase(std::remove_if(views.begin(), views.end(), unselected(VIEW)), views.end());
    // Tables go first: trim_views adds tables made from views to the same list, and those follow
    // VIEW keys, not TABLE keys. It gets the source name as an argument because the schema object
    // may already bear the target's name.
    trim_tables(*schema);
    trim_views(run, *schema, name);
    if (run.stopped) return;
  }
}

void Transfer::trim_tables(MetaSchema& schema) {
  // A copy of the list: tables made from views join it later.
  const auto tables = schema.get_tables();
  for (const auto& table : tables) {
    // Kept as a copy because the table may be renamed below, while the option keys and the "left
    // out" lines need the source name.
    const std::string name = table->get_name();
    if (option_flag(key(TABLE, name, "MODE"))) {
      const std::string fields = option(key(TABLE, name, "FIELDS"), "ALL");
      if (fields != "ALL")
        for (const auto& object : TableTrim::apply_fields(schema, *table, TableTrim::parse_fields(fields)))
          report_line("left out of " + name + ": " + object + ", which needs a column not copied");
      // Without a NAME key the fallback is the table's own name, and an empty value leaves the
      // table as it is, so a table cannot end up nameless.
      const std::string target = option(key(TABLE, name, "NAME"), name);
      if (!target.empty()) TableTrim::rename_table(schema, *table, target);
    }
    report(true, "tidy table: " + dotted(schema.get_database(), schema.get_name(), table->get_name()) + "......[done]");
  }
}

std::shared_ptr<MetaTable> Transfer::view_as_table(const std::string& schema, const std::string& view) {
  auto table = MetaTable::create_with_names(schema, schema, view);
  // Throws Glib::Error when the source has no adapter; both callers catch it and record it as a
  // failed step.
  adapter_of(get_server_source()).fill_meta_object(*table, false, false);
  return table;
}

void Transfer::trim_views(Run& run, MetaSchema& schema, const std::string& source_schema) {
  auto& views = schema.get_views();
  for (std::size_t i = views.size(); i-- > 0;) {
    // This pointer keeps the view alive after it is erased from the list below, since the report
    // at the end of the loop still reads its name.
    auto view = views[i];
    const std::string name = view->get_name();
    if (option_flag(key(VIEW, name, "MODE"))) {
      const std::string target = option(key(VIEW, name, "NAME"), name);
      if (!target.empty()) view->set_name(target);
      if (option_flag(key(VIEW, name, "VIEW2TABLE"))) {
        // A table and a view cannot share a name in one schema: the table takes the view's place.
        std::shared_ptr<MetaTable> table;
        try {
          // Read under the source's schema and view name, although the view object may have been
          // renamed a few lines above; the source knows only the old name.
          table = view_as_table(source_schema, name);
        } catch (const Glib::Error& error) {
          report(false,
                 "tidy view: " + dotted(schema.get_database(), schema.get_name(), name) + "......\n" + error.what());
          run.failed(error.what());
          if (run.stopped) return;
          continue;
        }
        // The table was built with the source schema's name and joins a schema that has already
        // been retargeted, so it has to be moved on its own.
        if (source_schema != schema.get_name()) SchemaRetarget::move(*table, source_schema, schema.get_name());
        // Takes the name the view has by now, which is the NAME option if one was given, and so
        // matches the target name that planned_tables works out.
        table->set_name(view->get_name());
        table->set_comment(view->get_comment());
        const std::string fields = option(key(VIEW, name, "FIELDS"), "ALL");
        if (fields != "ALL") TableTrim::apply_fields(schema, *table, TableTrim::parse_fields(fields));
        table->set_filled(true);
        // From here on transfer_structure creates it like an ordinary table, and erasing the view
        // keeps the builder from creating both.
        schema.get_tables().push_back(table);
        views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    report(true, "tidy view: " + dotted(schema.get_database(), schema.get_name(), view->get_name()) + "......[done]");
  }
}

// One object is one step and one line, however many statements (the mode and character set set
// and put back around a trigger or routine) make it.
bool Transfer::run_statements(Run& run, const std::vector<std::string>& statements, const char* what) {
  std::string ran;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // Passes false for told so that single successes stay silent; they are gathered into the one
    // line reported after the loop.
    if (run_statement(run, statements[i], what, false)) {
      ran += "\n" + statements[i];
      continue;
    }
    auto target = get_server_target();
    supports::database::StatementRun(*target, *target->builder()).restore_session(statements, i);
    return false;
  }
  // An empty list reports nothing, so an object that needs no statement adds no step.
  if (!statements.empty()) report(true, std::string(what) + "......[done]" + ran);
  return true;
}

bool Transfer::run_statement(Run& run, const std::string& sql, const char* what, bool told) {
  g_debug("transfer_structure: %s", sql.c_str());
  // Checked before each statement, so a cancel takes effect between statements and not in the
  // middle of one. It stops the run even when failures are to be survived.
  if (is_cancelled()) {
    report(false, "Cancelled.");
    run.failed("Cancelled.", true);
    return false;
  }
  try {
    get_server_target()->execute_no_query(sql);
    if (told) report(true, std::string(what) + "......[done]\n" + sql);
  } catch (const Glib::Error& error) {
    report(false, std::string(what) + "......" + error.what() + "\n" + sql);
    run.failed(error.what());
  }
  // True also after a failed statement if the run goes on after failures; the result says whether
  // to continue, not whether the statement succeeded.
  return !run.stopped;
}

void Transfer::transfer_structure(Run& run, MetaDatabase& database) {
  auto builder = get_server_target()->builder();
  if (!builder) {
    report(false, "The target builds no SQL.");
    run.failed("The target builds no SQL.");
    return;
  }
  // All schemas are handled here before the first one is created. The database is the reshaped
  // one, so the statements name the objects as they are called on the target.
  if (option_flag("OPTION|RESULT|DROP_OBJECT")) {
    for (const auto& schema : database.get_schemas())
      if (!run_statements(run, builder->delete_statements(*schema), "drop object")) return;
  }
  for (const auto& schema : database.get_schemas()) {
    for (const auto& table : schema->get_tables()) {
      // Moved to the run before the CREATE script is built, so that the builder finds none on the
      // tables. The shared pointers keep the triggers alive once the tables let go of them.
      for (const auto& trigger : table->get_triggers()) run.triggers.push_back(trigger);
      table->get_triggers().clear();
    }
    const auto statements = builder->create_statements(*schema, true);
    g_debug("Transfer schema: %s.%s......", schema->get_database().c_str(), schema->get_name().c_str());
    if (!run_statements(run, statements, "create table")) return;
    g_debug("Transfer schema: %s.%s......[done]", schema->get_database().c_str(), schema->get_name().c_str());
  }
  g_debug("Call transfer_structure...[done]");
}

// Expects the untouched clone: the keys are looked up by source name, which the reshaped tree may
// no longer have.
std::vector<Transfer::TableCopy> Transfer::planned_tables(const MetaDatabase& source) const {
  std::vector<TableCopy> tables;
  auto add = [&](const MetaSchema& schema, const MetaObject& object, const std::string& kind) {
    TableCopy table;
    // Plain pointers into the clone; an entry can be used for copying only while that tree exists.
    table.schema = &schema;
    table.object = &object;
    table.kind = kind;
    table.target_schema = target_schema_of(schema.get_name());
    const std::string name = object.get_name();
    // Follows the same rule as trim_tables: NAME counts only with MODE "true", and an empty one
    // means the source name. The two have to agree, or rows would be sent to a table that was not
    // created.
    table.target_table = option_flag(key(kind, name, "MODE")) ? option(key(kind, name, "NAME"), name) : name;
    if (table.target_table.empty()) table.target_table = name;
    tables.push_back(std::move(table));
  };
  for (const auto& schema : source.get_schemas()) {
    if (!has_option(key(SCHEMA, schema->get_name(), "MODE"))) continue;
    for (const auto& table : schema->get_tables())
      if (has_option(key(TABLE, table->get_name(), "MODE"))) add(*schema, *table, TABLE);
    // A view that stays a view has no rows of its own to copy, so both flags must be "true" for it
    // to be listed.
    for (const auto& view : schema->get_views())
      if (option_flag(key(VIEW, view->get_name(), "MODE")) && option_flag(key(VIEW, view->get_name(), "VIEW2TABLE")))
        add(*schema, *view, VIEW);
  }
  return tables;
}

void Transfer::transfer_user_data(Run& run) {
  g_debug("Call transfer_user_data...");
  // One connection cannot hold a read snapshot while it writes.
  std::unique_ptr<ReadSnapshot> snapshot;
  if (get_server_source() != get_server_target()) snapshot = std::make_unique<ReadSnapshot>(get_server_source());
  // Taken by reference, because transfer_table writes state and row count into the entry that
  // report_tables reads later.
  for (auto& table : run.tables) {
    transfer_table(run, table);
    if (run.stopped) return;
  }
  g_debug("Call transfer_user_data...[done]");
}

void Transfer::transfer_table(Run& run, TableCopy& table) {
  const MetaSchema& schema = *table.schema;
  const MetaObject& object = *table.object;
  const std::string& kind = table.kind;
  const std::string name = object.get_name();
  const std::string where = dotted(schema.get_database(), schema.get_name(), name);
  const std::string target_where = table.target_schema + "." + table.target_table;
  g_debug("Transfer table: %s", where.c_str());
  const bool advanced = option_flag(key(kind, name, "MODE"));
  std::shared_ptr<MetaTable> view_table;
  if (kind == VIEW) {
    try {
      view_table = view_as_table(schema.get_name(), name);
    } catch (const Glib::Error& error) {
      report(false, "transfer table data " + where + "......\n" + error.what());
      run.failed(error.what());
      return;
    }
  }

  RowCopy::Request request;
  request.source_schema = schema.get_name();
  request.source_table = name;
  request.target_schema = table.target_schema;
  request.target_table = table.target_table;
  const std::string fields = advanced ? option(key(kind, name, "FIELDS"), "ALL") : "ALL";
  // Refers into view_table or into the cloned object, so view_table has to stay alive to the end
  // of this function.
  const auto& columns = view_table ? view_table->get_columns() : columns_of(object);
  // A generated column computes its own values on the target.
  auto stored = [&](const std::string& name) {
    return std::any_of(columns.begin(), columns.end(),
                       [&](const auto& c) { return c->get_name() == name && !c->get_is_virtual(); });
  };
  if (fields == "ALL") {
    for (const auto& column : columns)
      if (stored(column->get_name())) request.source_columns.push_back(column->get_name());
    // The two lists are parallel: the value read from source column i is written to target column
    // i.
    request.target_columns = request.source_columns;
  } else {
    for (const auto& [from, to] : TableTrim::parse_fields(fields)) {
      // Skips the pair as a whole, which keeps the lists aligned. With "id=id;total=amount" and
      // total generated, only id remains on both sides. A source name the table does not have is
      // skipped the same way.
      if (!stored(from)) continue;
      request.source_columns.push_back(from);
      request.target_columns.push_back(to);
    }
  }
  for (const auto& column : columns)
    if (supports::database::ExactRead::is_rounded(*column)) {
      request.rounded_columns.push_back(column->get_name());
      request.declared[column->get_name()] = supports::database::ExactRead::declared(*column);
    }
  request.key_columns = key_columns(object);
  // Without MODE "true" the BATCH key is not read at all and pages hold 1000 rows.
  request.batch = advanced ? parse_batch(option(key(kind, name, "BATCH"), "1000")) : 1000;
  const auto filters = split_filters(advanced ? option(key(kind, name, "RECORDS")) : std::string());

  // Rows written by the conditions copied before the current one.
  std::uint64_t before = 0;
  RowCopy copy(
      get_server_source(), get_server_target(), [this] { return is_cancelled(); },
      [&](std::uint64_t rows) {
        // Rows on their way are progress, not steps: the log tells the table once, when it ends.
        table.rows = before + rows;
        report_activity("transfer data " + where + "......" + std::to_string(table.rows) + " rows");
      });
  try {
    // Tested before the target is emptied, so a mapping that matches no column leaves the target's
    // rows alone and the table is told as not started.
    if (request.source_columns.empty())
      throw Glib::Error(g_quark_from_static_string("default"), -1, "No column of " + name + " is mapped.");
    auto target = get_server_target();
    target->execute_no_query(
        target->statement()->empty_table(table.target_schema, table.target_schema, request.target_table));
    // Set only once the table has been emptied; from here until the last condition is done, any
    // error leaves it marked partial.
    table.state = TableCopy::State::PARTIAL;
    report_line("truncate table: " + target_where + "......[done]");
    g_debug("Recordsets: %d -> %s", static_cast<int>(filters.size()), option(key(kind, name, "RECORDS")).c_str());
    // Rows of one query of a table keep its keys unique; several conditions may select a row twice.
    request.unique_rows = filters.size() == 1;
    for (const auto& filter : filters) {
      request.filter = filter;
      // The callback counts rows within one condition and this sum holds the earlier ones. If the
      // first condition copied 300 rows, 20 rows of the second are shown as 320, and a total of 50
      // ends at 350.
      before += copy.copy(request);
      table.rows = before;
    }
    table.state = TableCopy::State::COMPLETE;
    report(true, "transfer table data " + where + "......" + std::to_string(table.rows) + " rows [done]\n");
    g_debug("Transfer table: %s......[done]", where.c_str());
  } catch (const Glib::Error& error) {
    if (!copy.failed_statement().empty()) report(false, copy.failed_statement() + "\n" + error.what());
    report(false, "transfer table data " + where + "......\n" + error.what());
    g_debug("Transfer table: %s......[failed]", where.c_str());
    // A cancel surfaces as an error too; telling it apart here makes it stop the run, where
    // another failure may let the next table go on.
    run.failed(error.what(), error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED));
  }
}

void Transfer::create_triggers(Run& run) {
  // The list is filled only after transfer_structure has obtained a builder, so past this return
  // the target is known to have one.
  if (run.triggers.empty()) return;
  auto builder = get_server_target()->builder();
  for (const auto& trigger : run.triggers)
    if (!run_statements(run, builder->create_statements(*trigger, true), "create trigger")) return;
}

}  // namespace orvandel::vossa::transform
