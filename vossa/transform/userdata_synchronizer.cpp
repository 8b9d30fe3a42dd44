#include "vossa/transform/userdata_synchronizer.hpp"

#include <algorithm>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/transform/row_copy.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::vossa::transform {

using model::data::DataSetModel;
using model::data::TableModel;
using model::meta::MetaSchema;
using model::meta::MetaTable;
using supports::data::extractors::BulkInsert;

struct UserdataSynchronizer::Patch {
  std::string schema;
  std::string table;
  std::vector<std::string> statements;
  std::vector<std::int64_t> expected;  // rows each statement must change
  // The rows to insert, after the statements.
  supports::data::extractors::RowGroup inserts;
  std::int64_t deleted = 0, updated = 0, inserted = 0;
  std::size_t left_out = 0;  // differing rows the user chose not to change
};

UserdataSynchronizer::UserdataSynchronizer(std::shared_ptr<TransformOptions> options)
    : TransformEngine(std::move(options)), m_patcher(model::transform::Patcher::create()) {}

UserdataSynchronizer::~UserdataSynchronizer() = default;

std::shared_ptr<UserdataSynchronizer> UserdataSynchronizer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  return std::shared_ptr<UserdataSynchronizer>(new UserdataSynchronizer(std::move(options)));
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
  m_columns.clear();
  m_source_names.clear();
  m_target_triggers.clear();
  adapter_of(get_server_source()).fill_meta_object(*source_schema, true, false);
  adapter_of(get_server_target()).fill_meta_object(*target_schema, true, false);

  bool chosen = false;
  for (const auto& [name, value] : get_options())
    if (name.rfind("OPTION|TABLE|", 0) == 0) chosen = true;

  // Values are read as texts, so both sides read TIMESTAMP values in one time zone.
  SessionSettings source_session(get_server_source(), SessionSettings::Side::SOURCE);
  std::unique_ptr<SessionSettings> target_session;
  std::unique_ptr<ReadSnapshot> target_snapshot;
  if (get_server_target() != get_server_source())
    target_session = std::make_unique<SessionSettings>(get_server_target(), SessionSettings::Side::SOURCE);
  ReadSnapshot source_snapshot(get_server_source());
  if (get_server_target() != get_server_source()) target_snapshot = std::make_unique<ReadSnapshot>(get_server_target());

  for (const auto& source_table : source_schema->get_tables()) {
    const std::string& name = source_table->get_name();
    if (chosen && !has_option(key("OPTION", "TABLE", name))) continue;
    // A selection key may name another target table; rows then pair under the target's name.
    const std::string paired = option(key("OPTION", "TABLE", name));
    const std::string& target_name_of = paired.empty() ? name : paired;
    auto target_table = std::find_if(target_schema->get_tables().begin(), target_schema->get_tables().end(),
                                     [&](const auto& table) { return table->get_name() == target_name_of; });
    if (target_table == target_schema->get_tables().end()) continue;
    std::string columns;
    for (const auto& column : (*target_table)->get_columns()) {
      // A generated column follows the others; it is neither compared nor written.
      if (column->get_is_virtual()) continue;
      const auto& from = source_table->get_columns();
      if (std::none_of(from.begin(), from.end(),
                       [&](const auto& c) { return c->get_name() == column->get_name() && !c->get_is_virtual(); }))
        continue;
      columns += (columns.empty() ? "" : ", ") + helpers::DatabaseHelper::quote_identifier(column->get_name());
    }
    if (columns.empty() || m_columns.count(target_name_of)) continue;
    m_columns[target_name_of] = columns;
    m_source_names[target_name_of] = name;
    for (const auto& [connection, schema, table, dataset] :
         {std::tuple{get_server_source(), source_name, name, m_dataset_source},
          std::tuple{get_server_target(), target_name, target_name_of, m_dataset_target}}) {
      auto rows = connection->execute_as_model(
          connection->statement()->show_content(schema, schema, table, columns, "", "", 0, 0));
      rows->set_schema(schema);
      rows->set_entity(target_name_of);
      dataset->get_tables().push_back(rows);
    }
  }

  // A trigger of the target may rewrite what the patch writes.
  if (!m_columns.empty()) {
    auto triggers = get_server_target()->execute_as_model(
        "SELECT EVENT_OBJECT_TABLE, TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = '" +
        get_server_target()->escape_string(target_name) + "' ORDER BY EVENT_OBJECT_TABLE, TRIGGER_NAME");
    for (guint row = 0; row < triggers->get_n_rows(); ++row) {
      const std::string table(triggers->get_text_at(0, row).value_or(""));
      if (!m_columns.count(table)) continue;
      if (m_target_triggers.empty() || m_target_triggers.back().first != table)
        m_target_triggers.push_back({table, {}});
      m_target_triggers.back().second.emplace_back(triggers->get_text_at(1, row).value_or(""));
    }
  }
}

std::size_t UserdataSynchronizer::count_differences(const std::string& table) {
  auto source = std::find_if(m_dataset_source->get_tables().begin(), m_dataset_source->get_tables().end(),
                             [&](const auto& model) { return model->get_entity() == table; });
  if (source == m_dataset_source->get_tables().end()) return 0;
  const std::string schema = side_schema("TARGET")->get_name();
  auto target = get_server_target();
  auto rows = target->execute_as_model(
      target->statement()->show_content(schema, schema, table, m_columns[table], "", "", 0, 0));
  rows->set_schema(schema);
  rows->set_entity(table);
  auto source_set = DataSetModel::create();
  source_set->get_tables().push_back(*source);
  auto target_set = DataSetModel::create();
  target_set->get_tables().push_back(rows);
  std::shared_ptr<DataSetModel> differences;
  if (m_patcher->diff_data_set(*source_set, *target_set, differences) == model::meta::IDENTICAL || !differences)
    return 0;
  std::size_t count = 0;
  for (const auto& model : differences->get_tables()) count += model->get_n_rows();
  return count;
}

SyncPreview UserdataSynchronizer::preview() {
  if (!m_dataset_source || !m_dataset_target) return {};
  std::shared_ptr<DataSetModel> differences;
  m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences);
  return differences;
}

std::vector<UserdataSynchronizer::TableSummary> UserdataSynchronizer::summaries() const {
  std::vector<TableSummary> result;
  if (!m_dataset_source || !m_dataset_target) return result;
  std::shared_ptr<DataSetModel> differences;
  m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences);
  const auto& sources = m_dataset_source->get_tables();
  const auto& targets = m_dataset_target->get_tables();
  for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
    TableSummary summary;
    summary.target = targets[i]->get_entity();
    auto named = m_source_names.find(summary.target);
    summary.source = named == m_source_names.end() ? summary.target : named->second;
    summary.source_rows = sources[i];
    summary.target_rows = targets[i];
    if (differences)
      for (const auto& model : differences->get_tables())
        if (model->get_entity() == summary.target) summary.differences = model;
    if (summary.differences)
      for (guint position = 0; position < summary.differences->get_n_rows(); ++position)
        switch (summary.differences->get_row(position)->get_version()) {
          case model::data::ROW_DELETED: ++summary.deletes; break;
          case model::data::ROW_UPDATED: ++summary.updates; break;
          case model::data::ROW_INSERTED: ++summary.inserts; break;
          default: break;
        }
    // Every target row is deleted, updated or left as it is.
    const std::size_t rows = targets[i]->get_n_rows();
    summary.identical = rows - std::min(rows, summary.deletes + summary.updates);
    result.push_back(std::move(summary));
  }
  return result;
}

std::vector<UserdataSynchronizer::Patch> UserdataSynchronizer::build_patches() const {
  std::vector<Patch> patches;
  if (!m_dataset_source || !m_dataset_target) return patches;
  std::shared_ptr<DataSetModel> differences;
  if (m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences) == model::meta::IDENTICAL)
    return patches;
  auto& builder = builder_of(get_server_target());
  using contracts::database::SqlAction;
  for (const auto& model : differences->get_tables()) {
    if (m_excluded.count(model->get_entity())) continue;
    const auto left_out = m_left_out.find(model->get_entity());
    const int skipped = left_out == m_left_out.end() ? 0 : left_out->second;
    Patch patch;
    patch.schema = model->get_schema();
    patch.table = model->get_entity();
    const auto& columns = model->get_columns();
    std::string head = "INSERT INTO " + helpers::DatabaseHelper::quote_identifier(patch.schema) + "." +
                       helpers::DatabaseHelper::quote_identifier(patch.table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
      head += (i ? ", " : "") + helpers::DatabaseHelper::quote_identifier(columns[i]->get_name());
    head += ") VALUES ";
    patch.inserts.head = head;
    patch.inserts.tail = "";
    for (guint position = 0; position < model->get_n_rows(); ++position) {
      auto row = model->get_row(position);
      if (row->get_version() & skipped) {
        ++patch.left_out;
        continue;
      }
      switch (row->get_version()) {
        case model::data::ROW_DELETED:
        case model::data::ROW_UPDATED: {
          const bool deleted = row->get_version() == model::data::ROW_DELETED;
          std::string sql = builder.build_with_row(*model, *row, deleted ? SqlAction::DELETE : SqlAction::UPDATE);
          if (sql.empty()) continue;
          patch.statements.push_back(std::move(sql));
          patch.expected.push_back(1);
          ++(deleted ? patch.deleted : patch.updated);
          break;
        }
        case model::data::ROW_INSERTED: {
          std::string values = "(";
          for (std::size_t i = 0; i < columns.size(); ++i)
            values += (i ? ", " : "") + RowCopy::literal(builder, columns[i]->get_data_type(), row->get_text_at(i));
          values += ")";
          patch.inserts.rows.push_back(std::move(values));
          ++patch.inserted;
          break;
        }
        default: break;
      }
    }
    if (!patch.statements.empty() || !patch.inserts.rows.empty()) patches.push_back(std::move(patch));
  }
  return patches;
}

std::vector<std::string> UserdataSynchronizer::generate() {
  std::vector<std::string> script;
  for (auto& patch : build_patches()) {
    for (auto& sql : patch.statements) script.push_back(std::move(sql));
    std::string insert;
    for (const auto& values : patch.inserts.rows) {
      if (!insert.empty() && insert.size() + values.size() + 2 > INSERT_BYTES)
        script.push_back(std::exchange(insert, std::string()));
      insert += insert.empty() ? patch.inserts.head + values : ", " + values;
    }
    if (!insert.empty()) script.push_back(std::move(insert));
  }
  return script;
}

void UserdataSynchronizer::handle() {
  if (!check_connections(G_STRFUNC)) return;
  begin_run(false);
  const bool keep_going = continue_on_error();
  if (!m_dataset_source || !m_dataset_target) {
    // Nothing compared is nothing done: the run must not read as a success.
    report(false, "Nothing was read to compare.");
    report_finished("Process is broken: Nothing was read to compare.");
    return;
  }
  std::string broken;
  std::size_t statement_bytes = 0;
  for (const auto& [table, triggers] : m_target_triggers) {
    std::string names;
    for (const auto& trigger : triggers) names += (names.empty() ? "" : ", ") + trigger;
    report_line("target table " + table + " has triggers (" + names +
                "): they may change the rows written, which are read back and compared");
  }
  try {
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    for (const auto& patch : build_patches()) {
      const std::string where = patch.schema + "." + patch.table;
      std::string failure;
      for (std::size_t i = 0; i < patch.statements.size() && failure.empty(); ++i) {
        if (is_cancelled()) {
          failure = "Cancelled.";
          break;
        }
        try {
          const std::int64_t affected = get_server_target()->execute_no_query(patch.statements[i]);
          if (affected != patch.expected[i])
            failure = std::to_string(affected) + " rows changed instead of " + std::to_string(patch.expected[i]) +
                      ":\n" + patch.statements[i];
        } catch (const Glib::Error& error) {
          failure = std::string(error.what()) + "\n" + patch.statements[i];
        }
      }
      if (failure.empty() && !patch.inserts.rows.empty()) {
        if (is_cancelled()) {
          failure = "Cancelled.";
        } else {
          auto& target = *get_server_target();
          if (!statement_bytes) statement_bytes = BulkInsert::statement_bytes_of(target);
          // Rows share a statement only where a failed one leaves none of them behind; a failed
          // statement is sent again row by row, so the row that fails is the one named.
          BulkInsert bulk([&target](const std::string& sql) { return target.execute_no_query(sql); }, statement_bytes,
                          BulkInsert::is_atomic(target, patch.schema, patch.table), 1);
          const auto outcomes = bulk.run(patch.inserts, true);
          for (std::size_t i = 0; i < outcomes.size() && failure.empty(); ++i) {
            if (!outcomes[i].error) continue;
            try {
              std::rethrow_exception(outcomes[i].error);
            } catch (const std::exception& error) {  // Glib::Error too
              failure = std::string(error.what()) + "\n" + patch.inserts.statement(i);
            }
          }
        }
      }
      if (failure.empty()) {
        // What was written may not be what is stored: a trigger may have changed it.
        if (const std::size_t differing = count_differences(patch.table); differing > patch.left_out)
          failure = std::to_string(differing - patch.left_out) + " rows read back different from the source after " +
                    std::to_string(patch.deleted) + " deleted, " + std::to_string(patch.updated) + " updated, " +
                    std::to_string(patch.inserted) + " inserted";
      }
      if (failure.empty()) {
        report(true, "synchronize data " + where + "......[done] " + std::to_string(patch.deleted) + " deleted, " +
                         std::to_string(patch.updated) + " updated, " + std::to_string(patch.inserted) + " inserted");
        continue;
      }
      report(false, "synchronize data " + where + "......\n" + failure);
      if (!keep_going || failure == "Cancelled.") {
        broken = failure;
        break;
      }
    }
  } catch (const std::exception& error) {  // Glib::Error too
    report(false, error.what());
    broken = error.what();
  }
  report_finished(broken.empty() ? "Synchronize data......[done]" : "Process is broken: " + broken);
}

}  // namespace orvandel::vossa::transform
