/*
 * Compares the rows of paired tables in two databases and writes what differs into the target.
 * initialize() pairs the tables and has compare() merge two ordered streams of rows for each pair,
 * keeping counts, a file of differences and a few rows to show in m_compared. preview(),
 * summaries(), generate() and handle() all work from that state and do not compare again, so
 * initialize() has to come first. The switched-off kinds of change, m_left_out and m_excluded are
 * applied when a script or run is made, so they can change without a new comparison. handle()
 * writes the tables one after another through write_table(), checks each with read_back() and
 * closes with one line per pair.
 */
#include "vossa/transform/userdata_synchronizer.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/batch_writer.hpp"
#include "vossa/transform/column_pairs.hpp"
#include "vossa/transform/difference_file.hpp"
#include "vossa/transform/read_back.hpp"
#include "vossa/transform/session_settings.hpp"
#include "vossa/transform/table_read.hpp"
#include "vossa/transform/table_trim.hpp"
#include "vossa/transform/trigger_hold.hpp"

namespace orvandel::vossa::transform {

using model::data::DataSetModel;
using model::data::TableModel;
using model::meta::MetaTable;
using supports::data::extractors::BulkInsert;
using supports::database::ExactRead;

namespace {

Glib::Error sync_error(const std::string& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

std::string row_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// One decimal is kept: 2340000 microseconds give "2.3 s".
std::string seconds(std::int64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(microseconds) / 1e6);
  return text;
}

// A model of the rows kept for a page: FLOATs turned back, the table named, the key flagged.
Glib::RefPtr<TableModel> finish_model(Glib::RefPtr<TableModel> rows, const std::map<std::string, std::string>& rounded,
                                      const std::string& schema, const std::string& table, const std::string& entity,
                                      const MetaTable* meta, const TableRead& read) {
  // Comes first because it may put another model in place of the given one; names and flags set
  // earlier would stay on the old model.
  if (!rounded.empty()) rows = ExactRead::restore(*rows, rounded, schema, table, meta);
  rows->set_schema(schema);
  rows->set_entity(entity);
  auto& columns = rows->get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The flag marks the columns that found the rows in this comparison, not the table's declared
    // primary key. When the rows were not found by a key, the flag is taken off all columns.
    const bool keyed = read.found_by_key &&
                       std::find(read.key_positions.begin(), read.key_positions.end(), i) != read.key_positions.end();
    columns[i]->set_flags((columns[i]->get_flags() & ~unsigned(model::data::COLUMN_PRIMARY_KEY)) |
                          (keyed ? unsigned(model::data::COLUMN_PRIMARY_KEY) : 0u));
  }
  return rows;
}

// The unique keys of the schema's tables, which a schema read without its details lacks: they pair
// and find the rows of a table without a primary key.
void add_unique_keys(contracts::database::IConnection& connection, model::meta::MetaSchema& schema) {
  // The sort puts the columns of one index on adjacent rows in key order. The loop depends on
  // that, as it only remembers the index it is filling.
  auto rows = connection.execute_as_model(
      "SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME, SUB_PART FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
      connection.escape_string(schema.get_name()) +
      "' AND NON_UNIQUE = 0 ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX");
  std::shared_ptr<model::meta::MetaIndex> index;
  for (guint row = 0; row < rows->get_n_rows(); ++row) {
    const std::string table(rows->get_text_at(0, row).value_or(""));
    const std::string name(rows->get_text_at(1, row).value_or(""));
    auto found = std::find_if(schema.get_tables().begin(), schema.get_tables().end(),
                              [&](const auto& each) { return each->get_name() == table; });
    // Entries of tables that the schema object does not list are passed over.
    if (found == schema.get_tables().end()) continue;
    // A primary key on a prefix of a text pairs rows by that prefix.
    if (name == "PRIMARY") {
      for (const auto& column : (*found)->get_columns())
        if (column->get_name() == rows->get_text_at(2, row).value_or("") && rows->get_text_at(3, row))
          column->set_primary_length(std::stoull(std::string(*rows->get_text_at(3, row))));
      continue;
    }
    auto& indexes = (*found)->get_indexes();
    // A row that matches the remembered index adds one more column to it. Any other row starts a
    // new index, unless the table already has one of that name, whose remaining rows are then
    // skipped as well.
    if (!index || index->get_entity() != table || index->get_name() != name) {
      if (std::any_of(indexes.begin(), indexes.end(), [&](const auto& each) { return each->get_name() == name; }))
        continue;
      index = model::meta::MetaIndex::create_with_names(schema.get_database(), schema.get_name(), table, name);
      index->set_kind("UNIQUE");
      indexes.push_back(index);
    }
    // SUB_PART is set only for a prefix. A unique key over a and the first 10 characters of b
    // gives the entries "a" and "b(10)".
    std::string entry(rows->get_text_at(2, row).value_or(""));
    if (auto part = rows->get_text_at(3, row)) entry += "(" + std::string(*part) + ")";
    index->get_columns().push_back(entry);
  }
}

}  // namespace

// What the comparison of one table pair kept: the differences in their file, the counts, and the
// first rows for the pages.
struct UserdataSynchronizer::Compared {
  // The schema is the target's; the source's name is kept in read.source.
  std::string source, target, schema;
  std::shared_ptr<MetaTable> source_meta, target_meta;
  TableRead read;
  TableWrite write;
  std::unique_ptr<DifferenceFile> file;
  // Counted over all rows read, before any kind of change is switched off or left out.
  std::size_t inserts = 0, updates = 0, deletes = 0, identical = 0;
  // Each holds at most PREVIEW_ROWS rows, so their sizes say nothing about the totals. differences
  // stays null when the tables are equal.
  Glib::RefPtr<TableModel> differences, source_rows, target_rows;
};

// What became of one compared pair, told at the end in the comparison's order.
struct UserdataSynchronizer::Told {
  enum class Outcome { NOT_ATTEMPTED, NOTHING, LEFT_OUT, WRITTEN, WARNED, FAILED, STOPPED };
  std::string pair;
  // This default is what a table keeps when the run ends before reaching it.
  Outcome outcome = Outcome::NOT_ATTEMPTED;
  Written written;
  // changes counts the rows this run means to write, without the kinds switched off or left out;
  // warnings counts what read_back() found.
  std::size_t warnings = 0, changes = 0;

  std::string counted() const {
    return std::to_string(written.inserted) + " inserted, " + std::to_string(written.updated) + " updated, " +
           std::to_string(written.deleted) + " deleted";
  }
  // Where a table that did not end as written stands.
  std::string standing() const {
    // Tested before the counts, because statements that ran in a transaction without a commit left
    // nothing behind. Without such a transaction the counts decide: 200 inserts out of 500 changes
    // read "partly written, 200 inserted, 0 updated, 0 deleted of 500 changes".
    if (written.atomic && !written.committed) return "left as it was";
    if (written.committed) return "after " + counted();
    if (!written.inserted && !written.updated && !written.deleted) return "left as it was";
    return "partly written, " + counted() + " of " + std::to_string(changes) + " changes";
  }
};

UserdataSynchronizer::UserdataSynchronizer(std::shared_ptr<TransformOptions> options)
    : TransformEngine(std::move(options)) {}

UserdataSynchronizer::~UserdataSynchronizer() {
  // Closes only the session opened by source_reader(); the two connections set by the caller stay
  // open.
  if (m_source_copy) m_source_copy->close();
}

std::shared_ptr<UserdataSynchronizer> UserdataSynchronizer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  return std::shared_ptr<UserdataSynchronizer>(new UserdataSynchronizer(std::move(options)));
}

UserdataSynchronizer::Connection UserdataSynchronizer::source_reader() {
  // The comparison reads both sides at the same time, and one session cannot serve two streams at
  // once. When source and target are the same connection, a copy is opened on first use and kept
  // until the destructor.
  if (get_server_source() != get_server_target()) return get_server_source();
  if (!m_source_copy) {
    m_source_copy = get_server_source()->open_copy();
    if (!m_source_copy) throw sync_error("No second session could be opened to read the source beside the target.");
  }
  return m_source_copy;
}

void UserdataSynchronizer::tell_activity(const std::string& text) {
  const std::int64_t now = g_get_monotonic_time();
  // Lets one text through per 200000 microseconds, so five a second at most, and drops the others
  // instead of queueing them. Clearing the activity calls report_activity("") directly and is
  // therefore not held back.
  if (now - m_told_at < 200000) return;
  m_told_at = now;
  report_activity(text);
}

void UserdataSynchronizer::initialize() {
  if (!require_connections(G_STRFUNC)) return;
  auto source_schema = side_schema("SOURCE");
  auto target_schema = side_schema("TARGET");
  const std::string source_name = source_schema->get_name();
  const std::string target_name = target_schema->get_name();
  m_dataset_source = DataSetModel::create();
  m_dataset_source->set_name(source_name);
  m_dataset_target = DataSetModel::create();
  m_dataset_target->set_name(target_name);
  // Results of an earlier comparison go first, so a repeated call does not mix old pairs with new
  // ones. Without connections the method has returned before this and the old results stay.
  m_target_triggers.clear();
  m_compared.clear();
  m_spill = std::make_shared<DifferenceSpill>();
  adapter_of(get_server_source()).fill_meta_object(*source_schema, true, false);
  adapter_of(get_server_target()).fill_meta_object(*target_schema, true, false);
  add_unique_keys(*get_server_target(), *target_schema);

  // A single table option turns the list into a selection: with only "OPTION|TABLE|orders" given,
  // the table customers is skipped. With no such option every source table is a candidate.
  bool chosen = false;
  for (const auto& [name, value] : get_options())
    if (name.rfind("OPTION|TABLE|", 0) == 0) chosen = true;

  // Values are read as texts, so both sides read TIMESTAMP values in one time zone; each side reads
  // in one consistent snapshot.
  const auto source_side = source_reader();
  // Both sessions take the SOURCE side, since the target is only read here. The settings come
  // before the snapshots, and as locals are destroyed in reverse order, the snapshots end before
  // the settings are put back.
  SessionSettings source_session(source_side, SessionSettings::Side::SOURCE);
  SessionSettings target_session(get_server_target(), SessionSettings::Side::SOURCE);
  ReadSnapshot source_snapshot(source_side);
  ReadSnapshot target_snapshot(get_server_target());
  const TableRead::Side source_read = read_side(*source_side, source_name);
  const TableRead::Side target_read = read_side(*get_server_target(), target_name);

  // The weight of a space in a collation, which a PAD SPACE collation pads the shorter text with.
  std::map<std::string, std::string> space_weights;
  // Asked once per collation and kept. Both names go into the statement unquoted, so names that
  // fail is_word() are not sent and give an empty weight.
  auto space_weight = [&](const std::string& charset, const std::string& collation) {
    auto& weight = space_weights[collation];
    if (weight.empty() && supports::database::builder_text::is_word(charset) &&
        supports::database::builder_text::is_word(collation)) {
      auto value = get_server_target()->execute_as_model("SELECT WEIGHT_STRING(CONVERT(' ' USING " + charset +
                                                         ") COLLATE " + collation + ")");
      if (value && value->get_n_rows()) weight = std::string(value->get_text_at(0, 0).value_or(""));
    }
    return weight;
  };
  // Holds the target tables already taken, since two sources written into one target would undo
  // each other's rows.
  std::set<std::string> paired;
  for (const auto& source_table : source_schema->get_tables()) {
    const std::string& name = source_table->get_name();
    if (chosen && !has_option(key("OPTION", "TABLE", name))) continue;
    // A selection key may name another target table; rows then pair under the target's name.
    const std::string chosen_target = option(key("OPTION", "TABLE", name));
    // With "OPTION|TABLE|orders" set to "orders_new", orders is compared with orders_new; with an
    // empty value it is compared with the target's own orders.
    const std::string& target_of = chosen_target.empty() ? name : chosen_target;
    auto target_table = std::find_if(target_schema->get_tables().begin(), target_schema->get_tables().end(),
                                     [&](const auto& table) { return table->get_name() == target_of; });
    // A source table without a partner is passed over silently here; handle() reports it only when
    // no pair at all remains.
    if (target_table == target_schema->get_tables().end()) continue;
    const auto keys = TableTrim::parse_fields(option(key("TABLE", name, "KEYS")));
    const auto pairs = compared_columns(*source_table, **target_table,
                                        TableTrim::parse_fields(option(key("TABLE", name, "FIELDS"))), keys);
    // The columns are tested first, so a pair with nothing to compare does not claim its target
    // and a later source table may still take it.
    if (pairs.empty() || !paired.insert(target_of).second) continue;
    std::vector<std::string> key_names;
    // Only the target's column names are passed on; the second of each pair is the name on that
    // side.
    for (const auto& pair : keys) key_names.push_back(pair.second);
    auto compared = std::make_unique<Compared>();
    compared->source = name;
    compared->target = target_of;
    compared->schema = target_name;
    compared->source_meta = source_table;
    compared->target_meta = *target_table;
    // The side descriptions are shared by all tables, so each pair gets copies that carry its own
    // table names.
    TableRead::Side source_side_of = source_read, target_side_of = target_read;
    source_side_of.table = name;
    target_side_of.table = target_of;
    compared->read = plan_table_read(*source_table, **target_table, pairs, key_names, std::move(source_side_of),
                                     std::move(target_side_of), space_weight);
    compare(*compared, source_side);
    m_dataset_source->get_tables().push_back(compared->source_rows);
    m_dataset_target->get_tables().push_back(compared->target_rows);
    m_compared.push_back(std::move(compared));
  }
  report_activity("");
  // Runs after the loop because it keeps only the triggers of tables that are in m_compared.
  if (!m_compared.empty()) find_target_triggers(target_name);
}

void UserdataSynchronizer::compare(Compared& compared, const Connection& source_side) {
  const TableRead& read = compared.read;
  auto& target_side = *get_server_target();
  // A target that holds nothing pairs no row: the source is read as it comes, which spares its server
  // a sort (of every column, for a table without a key).
  const auto held =
      target_side.execute_as_model("SELECT 1 FROM " + helpers::DatabaseHelper::quote_identifier(read.target.schema) +
                                   "." + helpers::DatabaseHelper::quote_identifier(read.target.table) + " LIMIT 1");
  // With an empty target both reads drop their sort and the merge gets a key without columns.
  // Every source row then becomes an insert, in the order the server sends it.
  const bool empty = !held || held->get_n_rows() == 0;
  const MergeKey unordered;
  const MergeKey& key = empty ? unordered : read.merge;
  OrderedRows source(
      *source_side,
      source_side->statement()->show_content(read.source.schema, read.source.schema, read.source.table,
                                             read.source_columns, "", empty ? "" : read.source_order, 0, 0),
      key, read.shown(), read.source.sort_length);
  OrderedRows target(
      target_side,
      target_side.statement()->show_content(read.target.schema, read.target.schema, read.target.table,
                                            read.target_columns, "", empty ? "" : read.target_order, 0, 0),
      key, read.shown(), read.target.sort_length);
  compared.file = std::make_unique<DifferenceFile>(m_spill);
  auto source_kept = source.model();
  auto target_kept = target.model();
  auto differences = target.model();
  // The columns as read, taken while the stream still has them.
  auto columns = target.model();
  std::vector<int> versions;
  const std::string reading = "comparing " + compared.target + ": ";
  // Both streams move forward together, and the callback gets one version per row or matched pair.
  // A deleted row exists only in the target and an inserted one only in the source, so the side
  // that has no row must not be copied from.
  merge_rows(source, target, key, nullptr, [&](int version, OrderedRows& s, OrderedRows& t) {
    // The first rows of each side are shown beside the differences.
    if (version != model::data::ROW_DELETED && source_kept->get_n_rows() < PREVIEW_ROWS) s.copy_to(*source_kept);
    if (version != model::data::ROW_INSERTED && target_kept->get_n_rows() < PREVIEW_ROWS) t.copy_to(*target_kept);
    if (version == model::data::ROW_UNCHANGED) {
      ++compared.identical;
    } else {
      ++(version == model::data::ROW_DELETED   ? compared.deletes
         : version == model::data::ROW_UPDATED ? compared.updates
                                               : compared.inserts);
      compared.file->add(version, s, t);
      // A deleted row is shown as the target holds it, an inserted or updated one as the source
      // does. versions grows in step with the copied rows, so entry i belongs to row i.
      if (differences->get_n_rows() < PREVIEW_ROWS) {
        (version == model::data::ROW_DELETED ? t : s).copy_to(*differences);
        versions.push_back(version);
      }
    }
    // The mask lets through sums that are multiples of 65536, which keeps the clock and the text
    // building out of the path of nearly every row.
    if (((s.read() + t.read()) & 0xffff) == 0)
      tell_activity(reading + std::to_string(s.read()) + " rows of the source, " + std::to_string(t.read()) +
                    " of the target read");
  });
  const MetaTable* target_meta = compared.target_meta.get();
  compared.write = TableWrite{compared.schema, compared.target,    columns,          read.target_rounded,
                              target_meta,     read.key_positions, read.found_by_key};
  // Judged by the rows the stream delivered, so it can be set only after the merge has ended.
  compared.write.was_empty = target.read() == 0;
  compared.write.carried = read.carried;
  // FLOAT values are restored from the source's own table, but the rows carry the target's name,
  // like the other two models of the pair.
  compared.source_rows = finish_model(source_kept, read.source_rounded, read.source.schema, compared.source,
                                      compared.target, compared.source_meta.get(), read);
  compared.target_rows = finish_model(target_kept, read.target_rounded, compared.schema, compared.target,
                                      compared.target, target_meta, read);
  if (!versions.empty()) {
    compared.differences = finish_model(differences, read.target_rounded, compared.schema, compared.target,
                                        compared.target, target_meta, read);
    // Set last, on the finished model, because finish_model() may have returned a different one
    // from the model that was filled.
    for (std::size_t i = 0; i < versions.size(); ++i)
      compared.differences->get_row(static_cast<guint>(i))->set_version(versions[i]);
  }
}

void UserdataSynchronizer::find_target_triggers(const std::string& target_schema) {
  // A trigger of the target may rewrite what is written.
  auto triggers = get_server_target()->execute_as_model(
      "SELECT EVENT_OBJECT_TABLE, TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = '" +
      get_server_target()->escape_string(target_schema) + "' ORDER BY EVENT_OBJECT_TABLE, TRIGGER_NAME");
  for (guint row = 0; row < triggers->get_n_rows(); ++row) {
    const std::string table(triggers->get_text_at(0, row).value_or(""));
    if (std::none_of(m_compared.begin(), m_compared.end(), [&](const auto& each) { return each->target == table; }))
      continue;
    // The sort keeps the triggers of one table together, so comparing with the last entry is
    // enough. Rows (a, t1), (a, t2), (b, t3) give a with t1 and t2, then b with t3.
    if (m_target_triggers.empty() || m_target_triggers.back().first != table) m_target_triggers.push_back({table, {}});
    m_target_triggers.back().second.emplace_back(triggers->get_text_at(1, row).value_or(""));
  }
}

SyncPreview UserdataSynchronizer::preview() {
  // Before initialize() there is nothing to show and the result is empty. Afterwards the data set
  // holds the very models kept in m_compared, so a change made to them is seen on both sides.
  if (!m_dataset_source || !m_dataset_target) return {};
  auto differences = DataSetModel::create();
  differences->set_name(m_dataset_target->get_name());
  for (const auto& compared : m_compared)
    if (compared->differences) differences->get_tables().push_back(compared->differences);
  return differences;
}

// Gives the switched-off kinds as version bits joined by or. A missing option leaves its kind on,
// while any value other than exactly "true" turns it off: DELETE set to "false" gives ROW_DELETED.
int UserdataSynchronizer::switched_off() const {
  int off = 0;
  for (const auto& [word, version] :
       {std::pair{"DELETE", model::data::ROW_DELETED}, std::pair{"INSERT", model::data::ROW_INSERTED},
        std::pair{"UPDATE", model::data::ROW_UPDATED}})
    if (has_option(std::string("OPTION|RESULT|") + word) && !option_flag(std::string("OPTION|RESULT|") + word))
      off |= version;
  return off;
}

// Joins the switches that hold for all tables with those kept for this target, so a kind is
// written only when neither excludes it.
int UserdataSynchronizer::skipped_for(const Compared& compared) const {
  const auto left_out = m_left_out.find(compared.target);
  return switched_off() | (left_out == m_left_out.end() ? 0 : left_out->second);
}

std::vector<UserdataSynchronizer::TableSummary> UserdataSynchronizer::summaries() const {
  std::vector<TableSummary> result;
  if (!m_dataset_source || !m_dataset_target) return result;
  // A kind of change switched off in the options is never run, so it is not pending either.
  const int off = switched_off();
  for (const auto& compared : m_compared) {
    TableSummary summary;
    summary.source = compared->source;
    summary.target = compared->target;
    summary.differences = compared->differences;
    summary.source_rows = compared->source_rows;
    summary.target_rows = compared->target_rows;
    summary.identical = compared->identical;
    summary.deletes = off & model::data::ROW_DELETED ? 0 : compared->deletes;
    summary.updates = off & model::data::ROW_UPDATED ? 0 : compared->updates;
    summary.inserts = off & model::data::ROW_INSERTED ? 0 : compared->inserts;
    // What the switches hid. With 5 deletes, 2 updates and 10 inserts and deletes turned off, the
    // summary shows 0, 2 and 10, and this is 17 - 12 = 5.
    summary.switched_off =
        compared->deletes + compared->updates + compared->inserts - summary.deletes - summary.updates - summary.inserts;
    result.push_back(std::move(summary));
  }
  return result;
}

// Hands over each statement as soon as it is built, so a caller can write a long script out
// without holding all of it in memory.
void UserdataSynchronizer::generate_to(const std::function<void(std::string&&)>& each) {
  if (!m_dataset_source || !m_dataset_target) return;
  // The script is shown to be run later too; the run takes NO_BACKSLASH_ESCAPES out of the mode.
  const auto script_builder = builder_of(get_server_target()).for_script();
  for (const auto& compared : m_compared) {
    if (!compared->file || m_excluded.count(compared->target)) continue;
    // Takes the same skipped kinds as the run, so script and run leave out the same changes. The
    // size of a statement is the constant INSERT_BYTES here, while the run asks the server.
    BatchWriter(*script_builder, compared->write)
        .statements(*compared->file, skipped_for(*compared), INSERT_BYTES, each);
  }
}

std::vector<std::string> UserdataSynchronizer::generate() {
  std::vector<std::string> script;
  generate_to([&script](std::string&& statement) { script.push_back(std::move(statement)); });
  return script;
}

// Returns why the table failed, or an empty text when all went well. The order is fixed: triggers
// off, rows written, triggers created again, table let go. When the triggers cannot be taken off,
// no row is written.
std::string UserdataSynchronizer::write_table(Compared& compared, Told& told, bool triggers_off,
                                              std::size_t& statement_bytes) {
  const std::string where = compared.schema + "." + compared.target;
  std::string failure;
  std::unique_ptr<TriggerHold> hold;
  if (triggers_off) {
    try {
      hold = std::make_unique<TriggerHold>(*get_server_target(), compared.schema, compared.target);
    } catch (const Glib::Error& error) {
      failure = std::string("The triggers could not be turned off: ") + error.what();
    }
  }
  if (failure.empty()) {
    // Off under a hold: the table is locked by this one session, and a write from any other would
    // wait for the lock to go.
    compared.write.lanes = !hold;
    auto& target = *get_server_target();
    // The caller keeps the value for the whole run, so the server is asked for the first table
    // only.
    if (!statement_bytes) statement_bytes = BulkInsert::statement_bytes_of(target);
    const auto& builder = builder_of(get_server_target());
    const std::string writing = "synchronize data " + where + ": ";
    try {
      told.written =
          BatchWriter(builder, compared.write)
              .write(
                  target, *compared.file, skipped_for(compared), statement_bytes, [this] { return is_cancelled(); },
                  [&](std::size_t done) {
                    tell_activity(writing + std::to_string(done) + " of " + std::to_string(told.changes) +
                                  " rows written");
                  });
    } catch (const std::exception& error) {  // Glib::Error too
      // Caught here so that the triggers are created again below, whatever ended the writing.
      told.written.message = told.written.failure = error.what();
    }
    failure = told.written.failure;
  }
  if (!hold) return failure;
  std::string lost;
  // Has to come before the text below is built, because off_for() is only set by restore().
  for (const auto& line : hold->restore()) lost += "\n" + line;
  const std::string said =
      "triggers of target table " + where + " were off for " + seconds(hold->off_for()) + ": " + hold->names();
  if (lost.empty()) {
    report_line(said);
  } else {
    report_line(said + "; these are missing now and must be created again by hand:" + lost);
    // An error of the writing itself is kept, as it came first. Otherwise the missing triggers
    // make the table count as failed even though its rows were written.
    if (failure.empty()) failure = "Triggers could not be created again.";
  }
  // Let go before anything else is read: other sessions wait only while the rows are written.
  hold->release();
  return failure;
}

// Raises warnings only. By now the rows are written, so neither a difference nor a failing check
// turns the table into a failed one.
void UserdataSynchronizer::read_back(ReadBack& back, Compared& compared, Told& told) {
  const std::string where = compared.schema + "." + compared.target;
  // What was written may not be what is stored: a trigger, or another session since the comparison.
  try {
    const auto result = back.run(skipped_for(compared), [this] { return is_cancelled(); });
    if (result.differ) {
      report_warning("target table " + where + ": " + row_count(result.differ) +
                     " read back otherwise than the source holds them (a trigger of the table or another session " +
                     "changed them): " + result.query);
      ++told.warnings;
    }
  } catch (const std::exception& error) {  // Glib::Error too
    report_warning("target table " + where + " was written but could not be read back: " + error.what());
    ++told.warnings;
  }
}

void UserdataSynchronizer::tell_pairs(const std::vector<Told>& told) {
  report_line("Table pairs:");
  for (const auto& entry : told) {
    std::string line = entry.pair + ": ";
    switch (entry.outcome) {
      case Told::Outcome::WRITTEN: line += "written, " + entry.counted(); break;
      case Told::Outcome::WARNED:
        line +=
            "written with warnings, " + entry.counted() + "; " + std::to_string(entry.warnings) + " to look at above";
        break;
      case Told::Outcome::FAILED:
        // Only the first line of the message goes into the list, as the whole text was reported
        // when the table failed. A message without a line break is taken complete, since find()
        // then gives npos.
        line +=
            "failed, " + entry.standing() + ": " + entry.written.message.substr(0, entry.written.message.find('\n'));
        break;
      case Told::Outcome::STOPPED: line += "stopped, " + entry.standing(); break;
      case Told::Outcome::NOT_ATTEMPTED: line += "not attempted"; break;
      case Told::Outcome::NOTHING: line += "nothing to write"; break;
      case Told::Outcome::LEFT_OUT: line += "left out"; break;
    }
    report_line(line);
  }
}

void UserdataSynchronizer::handle() {
  if (!check_connections(G_STRFUNC)) return;
  begin_run(false);
  // Lets the first activity text of the run through at once, however recently the comparison
  // showed one.
  m_told_at = 0;
  // A table that fails ends the run unless the user asked to go on; a profile without the switch
  // keeps that.
  const bool keep_going = continue_on_error();
  const bool triggers_off = option_flag("OPTION|RESULT|DISABLE_TRIGGERS");
  if (!m_dataset_source || !m_dataset_target) {
    // Nothing compared is nothing done: the run must not read as a success.
    report(false, "Nothing was read to compare.");
    report_finished("Process is broken: Nothing was read to compare.");
    return;
  }
  if (m_compared.empty()) {
    report(false, "No table pair was compared: no table of the source has a table to pair with in the target.");
    report_finished("Process is broken: No table pair was compared.");
    return;
  }
  std::set<std::string> triggered;
  for (const auto& [table, triggers] : m_target_triggers) {
    std::string names;
    for (const auto& trigger : triggers) names += (names.empty() ? "" : ", ") + trigger;
    triggered.insert(table);
    report_line("target table " + table + " has triggers (" + names +
                (triggers_off ? "): they are off while its rows are written"
                              : "): they may change the rows written, which are read back and compared"));
  }
  // told gets one entry for each element of m_compared, in the same order, while written holds
  // only the tables with work to do. The loop below relies on equal positions in told and
  // m_compared.
  std::vector<Told> told;
  std::vector<Compared*> written;
  for (const auto& compared : m_compared) {
    Told entry;
    entry.pair = compared->source == compared->target ? compared->target : compared->source + " -> " + compared->target;
    const int skipped = skipped_for(*compared);
    // Adds up only the kinds that will be written: 4 deletes, 3 updates and 7 inserts with deletes
    // skipped give 10.
    for (auto [version, count] : {std::pair{model::data::ROW_DELETED, compared->deletes},
                                  std::pair{model::data::ROW_UPDATED, compared->updates},
                                  std::pair{model::data::ROW_INSERTED, compared->inserts}})
      if (!(version & skipped)) entry.changes += count;
    // Tested first, so an excluded table is told as left out even when it has no changes.
    if (m_excluded.count(compared->target)) entry.outcome = Told::Outcome::LEFT_OUT;
    else if (!entry.changes) entry.outcome = Told::Outcome::NOTHING;
    else written.push_back(compared.get());
    told.push_back(std::move(entry));
  }

  std::string broken;
  bool stopped = false;
  std::size_t failed = 0, warned = 0, statement_bytes = 0;
  try {
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    // The source is read again for tables whose rows are found by their values.
    SessionSettings source_session(source_reader(), SessionSettings::Side::SOURCE);
    // Tables that a stop or a failure keeps from being reached still count in the total, so the
    // progress does not look complete.
    announce_steps(written.size());
    for (Compared* compared : written) {
      // A stop between two tables leaves this one and those after it as not attempted.
      if (is_cancelled()) {
        stopped = true;
        break;
      }
      const auto at = static_cast<std::size_t>(
          std::find_if(m_compared.begin(), m_compared.end(), [&](const auto& each) { return each.get() == compared; }) -
          m_compared.begin());
      Told& entry = told[at];
      const std::string where = compared->schema + "." + compared->target;
      // The source is summed for the check while the target is written.
      ReadBack back(*get_server_target(), *source_reader(), builder_of(get_server_target()), compared->read,
                    compared->write);
      // Gives the number of rows the source held at the comparison: 100 identical, 3 updated and 7
      // inserted make 110. Deletes are left out because those rows exist only in the target.
      back.begin(compared->identical + compared->updates + compared->inserts);
      const std::string failure =
          write_table(*compared, entry, triggers_off && triggered.count(compared->target), statement_bytes);
      // Skipped after a failure, and after a stop too, so that the user does not wait for a whole
      // table to be read.
      if (failure.empty() && !is_cancelled()) read_back(back, *compared, entry);
      report_activity("");
      // A table whose writing ended well counts as written even when the stop came just after; the
      // next pass or the closing line takes note of the stop.
      if (failure.empty()) {
        entry.outcome = entry.warnings ? Told::Outcome::WARNED : Told::Outcome::WRITTEN;
        if (entry.warnings) ++warned;
        report(true, "synchronize data " + where + "......[done" + (entry.warnings ? ", with warnings] " : "] ") +
                         entry.counted());
        continue;
      }
      if (entry.written.cancelled) {
        // The user's stop is no failure of the table: its step stays not done.
        entry.outcome = Told::Outcome::STOPPED;
        report_line("synchronize data " + where + "......[stopped] " + entry.standing());
        stopped = true;
        break;
      }
      entry.outcome = Told::Outcome::FAILED;
      // When the triggers could not be turned off, nothing was written and the writer left no
      // message, so the reason is put in for tell_pairs().
      if (entry.written.message.empty()) entry.written.message = failure;
      ++failed;
      report(false, "synchronize data " + where + "......[failed] " + entry.standing() + "\n" + failure);
      // The text in broken is what makes the closing line say that the process is broken. When
      // going on is allowed, only failed is raised.
      if (!keep_going) {
        broken = failure;
        break;
      }
    }
  } catch (const std::exception& error) {  // Glib::Error too
    // Reached by errors outside the writing of a table, such as session settings that cannot be
    // made or a source copy that cannot be opened. They end the run whatever the continue option
    // says.
    report(false, error.what());
    broken = error.what();
  }
  report_activity("");
  tell_pairs(told);
  // The gravest result names the run: a break, then a stop, then failed tables, then warnings.
  // With 2 failures among 9 tables that had changes the line reads "2 of 9 tables failed". This
  // has to be the last report, as it marks the run as finished.
  if (!broken.empty()) report_finished("Process is broken: " + broken);
  else if (stopped || is_cancelled()) report_finished("Synchronize data......[stopped by the user]");
  else if (failed)
    report_finished("Synchronize data......[" + std::to_string(failed) + " of " + std::to_string(written.size()) +
                    " tables failed]");
  else report_finished(warned ? "Synchronize data......[done, with warnings]" : "Synchronize data......[done]");
}

}  // namespace orvandel::vossa::transform
