#include "vossa/transform/batch_writer.hpp"

#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/row_copy.hpp"

namespace orvandel::vossa::transform {

using model::data::TableModel;
using supports::data::extractors::BulkInsert;
using supports::data::extractors::RowGroup;

namespace {

// The server's errors of a value that another row's unique key holds already.
bool is_duplicate(const Glib::Error& error) { return error.code() == 1062 || error.code() == 1586; }

}  // namespace

Glib::RefPtr<TableModel> TableWrite::model_of(const std::vector<const RowTexts*>& rows) const {
  std::vector<model::data::ColumnPtr> columns;
  for (const auto& column : read->get_columns()) columns.push_back(column->clone());
  auto model = TableModel::create_with_columns(std::move(columns));
  const std::size_t count = read->get_columns().size();
  std::vector<const char*> cells(count);
  std::vector<std::size_t> lengths(count);
  for (const RowTexts* row : rows) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<std::string>* value = i < row->size() ? &(*row)[i] : nullptr;
      cells[i] = value && *value ? (*value)->data() : nullptr;
      lengths[i] = value && *value ? (*value)->size() : 0;
    }
    model->append_text_row(cells.data(), lengths.data());
  }
  if (!rounded.empty()) model = supports::database::ExactRead::restore(*model, rounded, schema, table, meta);
  model->set_schema(schema);
  model->set_entity(table);
  for (std::size_t i = 0; i < model->get_columns().size(); ++i) {
    auto& column = model->get_columns()[i];
    const bool keyed = found_by_key && std::find(key_positions.begin(), key_positions.end(), i) != key_positions.end();
    unsigned flags = column->get_flags() & ~unsigned(model::data::COLUMN_PRIMARY_KEY | model::data::COLUMN_UNIQUE_KEY);
    column->set_flags(flags | (keyed ? unsigned(model::data::COLUMN_PRIMARY_KEY) : 0u));
  }
  return model;
}

// One table's writing under way.
struct BatchWriter::Run {
  contracts::database::IConnection& target;
  Written& written;
  const std::function<bool()>& cancelled;
  const std::function<void(std::size_t)>& progress;
  std::size_t statement_bytes;
  int skipped;
  // Updates refused for another row's unique value, waiting for the others: the statement and rows.
  struct Stalled {
    std::string statement;
    RowTexts target, source;
  };
  std::vector<Stalled> stalled;
  std::size_t done = 0;

  bool stop(const std::string& message, const std::string& statement) {
    written.message = message;
    written.failure = statement.empty() ? message : message + "\n" + statement;
    return false;
  }
  bool check_cancelled() {
    if (!cancelled || !cancelled()) return true;
    written.cancelled = true;
    return stop("Cancelled.", "");
  }
  void count(int version, std::int64_t affected) {
    if (affected == 0) ++written.unmatched;
    (version == model::data::ROW_DELETED ? written.deleted : written.updated) += affected;
    if ((++done & 0xff) == 0 && progress) progress(done);
  }
};

BatchWriter::BatchWriter(const contracts::database::IBuildable& builder, const TableWrite& table)
    : m_builder(builder), m_table(table) {}

void BatchWriter::batches(DifferenceFile& file, int version, const std::function<bool(const Entries&)>& each) {
  Entries batch;
  std::size_t used = 0;
  file.rewind();
  DifferenceFile::Entry entry;
  while (file.next(entry)) {
    if (entry.version != version) continue;
    if (used == batch.size()) batch.emplace_back();
    std::swap(batch[used++], entry);
    if (used < BATCH_ROWS) continue;
    if (!each(batch)) return;
    used = 0;
  }
  batch.resize(used);
  if (!batch.empty()) each(batch);
}

std::vector<std::string> BatchWriter::row_statements(const Entries& entries, int version) const {
  using contracts::database::SqlAction;
  std::vector<const RowTexts*> targets, sources;
  for (const auto& entry : entries) {
    targets.push_back(&entry.target);
    if (version == model::data::ROW_UPDATED) sources.push_back(&entry.source);
  }
  auto target_rows = m_table.model_of(targets);
  auto source_rows = version == model::data::ROW_UPDATED ? m_table.model_of(sources) : target_rows;
  std::vector<std::string> statements;
  statements.reserve(entries.size());
  for (guint i = 0; i < target_rows->get_n_rows(); ++i) {
    if (version == model::data::ROW_DELETED)
      statements.push_back(m_builder.build_with_row(*target_rows, *target_rows->get_row(i), SqlAction::DELETE));
    // An update sets only what differs from the target's row: a column written again with its own
    // value may still change (a FLOAT through its rounded text, a default's ON UPDATE).
    else
      statements.push_back(m_builder.build_with_rows(*source_rows, *target_rows->get_row(i), *source_rows->get_row(i)));
  }
  return statements;
}

std::string BatchWriter::insert_head() const {
  std::string head = "INSERT INTO " + helpers::DatabaseHelper::quote_identifier(m_table.schema) + "." +
                     helpers::DatabaseHelper::quote_identifier(m_table.table) + " (";
  const auto& columns = m_table.read->get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    head += (i ? ", " : "") + helpers::DatabaseHelper::quote_identifier(columns[i]->get_name());
  return head + ") VALUES ";
}

std::string BatchWriter::values_of(const RowTexts& row) const {
  const auto& columns = m_table.read->get_columns();
  std::string values = "(";
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    // A FLOAT read as the DOUBLE that holds it is written as the FLOAT it is.
    auto type = columns[i]->get_data_type();
    if (m_table.rounded.count(columns[i]->get_name())) type = model::data::DataType::FLOAT;
    values += (i ? ", " : "") +
              RowCopy::literal(m_builder, type, row[i] ? std::optional<std::string_view>(*row[i]) : std::nullopt);
  }
  return values + ")";
}

void BatchWriter::statements(DifferenceFile& file, int skipped, std::size_t insert_bytes,
                             const std::function<void(std::string&&)>& each) const {
  for (int version : {model::data::ROW_DELETED, model::data::ROW_UPDATED}) {
    if (version & skipped) continue;
    batches(file, version, [&](const Entries& entries) {
      for (auto& statement : row_statements(entries, version))
        if (!statement.empty()) each(std::move(statement));
      return true;
    });
  }
  if (model::data::ROW_INSERTED & skipped) return;
  const std::string head = insert_head();
  std::string insert;
  batches(file, model::data::ROW_INSERTED, [&](const Entries& entries) {
    for (const auto& entry : entries) {
      const std::string values = values_of(entry.source);
      if (!insert.empty() && insert.size() + values.size() + 2 > insert_bytes) each(std::exchange(insert, {}));
      insert += insert.empty() ? head + values : ", " + values;
    }
    return true;
  });
  if (!insert.empty()) each(std::move(insert));
}

void BatchWriter::write_rows(Run& run, DifferenceFile& file, int version) const {
  batches(file, version, [&](const Entries& entries) {
    const auto statements = row_statements(entries, version);
    for (std::size_t i = 0; i < statements.size(); ++i) {
      if (!run.check_cancelled()) return false;
      if (statements[i].empty()) continue;
      try {
        // A row gone or changed since the comparison changes none; reading back tells what became of it.
        run.count(version, run.target.execute_no_query(statements[i]));
      } catch (const Glib::Error& error) {
        if (version == model::data::ROW_UPDATED && is_duplicate(error) &&
            !supports::data::extractors::BulkInsert::is_connection_lost(std::make_exception_ptr(error))) {
          run.stalled.push_back({statements[i], entries[i].target, entries[i].source});
          continue;
        }
        return run.stop(error.what(), statements[i]);
      }
    }
    return true;
  });
}

// Updates that waited for another row's unique value: again while any goes through; one still
// blocked by the others (a cycle of swapped values) is deleted and inserted anew after them.
void BatchWriter::write_stalled(Run& run) const {
  std::vector<RowTexts> again;
  while (!run.stalled.empty() && run.written.failure.empty()) {
    std::vector<Run::Stalled> blocked;
    for (auto& each : run.stalled) {
      try {
        run.count(model::data::ROW_UPDATED, run.target.execute_no_query(each.statement));
      } catch (const Glib::Error& error) {
        if (!is_duplicate(error)) return void(run.stop(error.what(), each.statement));
        blocked.push_back(std::move(each));
      }
    }
    if (blocked.size() == run.stalled.size()) {
      const std::string remove =
          row_statements({{model::data::ROW_DELETED, {}, blocked.front().target}}, model::data::ROW_DELETED).front();
      try {
        run.target.execute_no_query(remove);
      } catch (const Glib::Error& error) {
        return void(run.stop(error.what(), remove));
      }
      again.push_back(std::move(blocked.front().source));
      blocked.erase(blocked.begin());
    }
    run.stalled = std::move(blocked);
  }
  for (const auto& row : again) {
    const std::string insert = insert_head() + values_of(row);
    try {
      run.count(model::data::ROW_UPDATED, run.target.execute_no_query(insert));
    } catch (const Glib::Error& error) {
      return void(run.stop(error.what(), insert));
    }
  }
}

void BatchWriter::write_inserts(Run& run, DifferenceFile& file) const {
  // Rows share a statement only where a failed one leaves none of them behind; a failed statement
  // is sent again row by row, so the row that fails is the one named.
  BulkInsert bulk([&run](const std::string& sql) { return run.target.execute_no_query(sql); }, run.statement_bytes,
                  run.written.atomic, 1);
  RowGroup group{insert_head(), "", {}};
  batches(file, model::data::ROW_INSERTED, [&](const Entries& entries) {
    if (!run.check_cancelled()) return false;
    group.rows.clear();
    for (const auto& entry : entries) group.rows.push_back(values_of(entry.source));
    const auto outcomes = bulk.run(group, true);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      if (!outcomes[i].ran) continue;
      if (!outcomes[i].error) {
        ++run.written.inserted;
        continue;
      }
      try {
        std::rethrow_exception(outcomes[i].error);
      } catch (const std::exception& error) {  // Glib::Error too
        return run.stop(error.what(), group.statement(i));
      }
    }
    run.done += entries.size();
    if (run.progress) run.progress(run.done);
    return true;
  });
}

Written BatchWriter::write(contracts::database::IConnection& target, DifferenceFile& file, int skipped,
                           std::size_t statement_bytes, const std::function<bool()>& cancelled,
                           const std::function<void(std::size_t)>& progress) const {
  Written written;
  // In one transaction where the engine has them, so that a table that fails is left as it was. The
  // session's autocommit is put back after; under LOCK TABLES a START TRANSACTION would let go of
  // the table, turning autocommit off does not.
  written.atomic = BulkInsert::is_atomic(target, m_table.schema, m_table.table);
  std::string autocommit;
  if (written.atomic) {
    auto value = target.execute_as_scalar("SELECT @@autocommit");
    autocommit = value && !value->get_is_null() && value->to_string() == "0" ? "0" : "1";
    target.execute_no_query("SET autocommit = 0");
  }
  Run run{target, written, cancelled, progress, statement_bytes, skipped, {}, 0};
  try {
    for (int version : {model::data::ROW_DELETED, model::data::ROW_UPDATED})
      if (!(version & skipped) && written.failure.empty()) write_rows(run, file, version);
    if (written.failure.empty()) write_stalled(run);
    if (!(model::data::ROW_INSERTED & skipped) && written.failure.empty()) write_inserts(run, file);
  } catch (const Glib::Error& error) {
    // The differences could not be read again.
    run.stop(error.what(), "");
  }
  if (!written.atomic) return written;
  try {
    target.execute_no_query(written.failure.empty() ? "COMMIT" : "ROLLBACK");
    written.committed = written.failure.empty();
  } catch (const Glib::Error& error) {
    // A session lost before its commit has its transaction rolled back by the server.
    if (written.failure.empty()) run.stop(std::string("The changes could not be committed: ") + error.what(), "");
  }
  try {
    target.execute_no_query("SET autocommit = " + autocommit);
  } catch (const Glib::Error& error) {
    g_warning("could not put autocommit back: %s", error.what());
  }
  return written;
}

}  // namespace orvandel::vossa::transform
