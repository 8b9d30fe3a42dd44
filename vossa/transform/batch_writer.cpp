#include "vossa/transform/batch_writer.hpp"

#include <future>
#include <memory>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/data/extractors/load_lines.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/carried_bytes.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/row_copy.hpp"

namespace orvandel::vossa::transform {

using model::data::TableModel;
using supports::data::extractors::BulkInsert;
using supports::data::extractors::RowGroup;

namespace {

// Kinds whose bytes travel in hexadecimal in a LOAD DATA file.
bool in_hex(model::data::DataType type) {
  return model::data::is_binary_type(type) || model::data::is_spatial_type(type);
}

// The server's errors of a value that another row's unique key holds already.
bool is_duplicate(const Glib::Error& error) { return error.code() == 1062 || error.code() == 1586; }

// Has `fill` read and build the next batch on a worker while `use` sends the one before: the
// client's work goes on while the server writes. `fill` says false when there is nothing more, `use`
// false to stop; a worker's error is thrown here. Only one worker reads at a time, and none is left
// running when this returns.
template <class Batch, class Fill, class Use> void read_ahead(Fill&& fill, Use&& use) {
  auto next = [&fill] {
    return std::async(std::launch::async, [&fill] {
      auto batch = std::make_unique<Batch>();
      if (!fill(*batch)) batch.reset();
      return batch;
    });
  };
  auto coming = next();
  for (;;) {
    auto batch = coming.get();
    if (!batch) return;
    coming = next();
    if (!use(*batch)) break;
  }
  // The last read ahead is not sent; its error does not matter any more.
  try {
    coming.get();
  } catch (...) {
  }
}

}  // namespace

Glib::RefPtr<TableModel> TableWrite::model_of(const std::vector<const RowTexts*>& rows) const {
  std::vector<model::data::ColumnPtr> columns;
  for (const auto& column : read->get_columns()) columns.push_back(column->clone());
  // The cells of a row: the columns, then each carried text's bytes, which carry() takes aside. Bytes
  // that are their text's own are not carried: the text finds them as well, readably.
  const std::size_t shown = columns.size();
  std::vector<std::size_t> at(shown), of;
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  for (const auto& bytes : carried) {
    auto column = read->get_columns()[bytes.column]->clone();
    column->set_data_type(model::data::DataType::BINARY);
    columns.push_back(column);
    at.push_back(bytes.position);
    of.push_back(bytes.column);
  }
  auto model = TableModel::create_with_columns(std::move(columns));
  const std::size_t count = at.size();
  std::vector<const char*> cells(count);
  std::vector<std::size_t> lengths(count);
  for (const RowTexts* row : rows) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<std::string>* value = at[i] < row->size() ? &(*row)[at[i]] : nullptr;
      if (i >= shown && value && *value && (*row)[of[i - shown]] == *value) value = nullptr;
      cells[i] = value && *value ? (*value)->data() : nullptr;
      lengths[i] = value && *value ? (*value)->size() : 0;
    }
    model->append_text_row(cells.data(), lengths.data());
  }
  if (!rounded.empty()) model = supports::database::ExactRead::restore(*model, rounded, schema, table, meta);
  if (!of.empty()) model = supports::database::CarriedBytes::carry(*model, of);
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

BatchWriter::BatchWriter(const contracts::database::IBuildable& builder, const TableWrite& table)
    : m_builder(builder), m_table(table) {
  // A FLOAT(M,D) is written by its M and D: at the top of its range the float's own shortest text may
  // lie past them (FLOAT(10,2) holds 99999999.99 as 100000000).
  for (const auto& column : m_table.read->get_columns()) {
    auto& declared = m_floats.emplace_back();
    auto named = m_table.rounded.find(column->get_name());
    if (named == m_table.rounded.end()) continue;
    if (m_table.meta)
      for (const auto& each : m_table.meta->get_columns())
        if (each->get_name() == named->second) declared = supports::database::ExactRead::declared(*each);
  }
}

std::optional<std::string> BatchWriter::float_text(std::size_t column, const std::optional<std::string>& value) const {
  if (column >= m_floats.size() || !m_floats[column] || !value) return std::nullopt;
  return supports::database::ExactRead::text(*value, *m_floats[column]);
}

void BatchWriter::batches(DifferenceFile& file, int version, const std::function<bool(const Entries&)>& each) {
  Entries batch;
  std::size_t used = 0;
  file.rewind();
  DifferenceFile::Entry entry;
  while (file.next(entry, version)) {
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
    if (version == model::data::ROW_DELETED) {
      statements.push_back(m_builder.build_with_row(*target_rows, *target_rows->get_row(i), SqlAction::DELETE));
      continue;
    }
    // A text whose bytes differ from the target's is set as those bytes where its text would not
    // write them, or would read as the target's and so not be set at all.
    auto source = source_rows->get_row(i);
    const RowTexts &from = entries[i].source, &to = entries[i].target;
    for (const auto& carried : m_table.carried) {
      const std::size_t at = carried.position, column = carried.column;
      if (at >= from.size() || at >= to.size() || !from[at] || from[at] == to[at]) continue;
      if (own_bytes(column, from) || from[column] == to[column])
        source->set_value_at(column, model::data::ValueBinary::create(*from[at]));
    }
    // An update sets only what differs from the target's row: a column written again with its own
    // value may still change (a FLOAT through its rounded text, a default's ON UPDATE).
    statements.push_back(m_builder.build_with_rows(*source_rows, *target_rows->get_row(i), *source));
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

const CarriedColumn* BatchWriter::carried_at(std::size_t column) const {
  for (const auto& carried : m_table.carried)
    if (carried.column == column) return &carried;
  return nullptr;
}

const std::string* BatchWriter::own_bytes(std::size_t column, const RowTexts& row) const {
  const CarriedColumn* carried = carried_at(column);
  if (!carried || column >= row.size() || carried->position >= row.size() || !row[carried->position] || !row[column])
    return nullptr;
  // Bytes that are the text's own read alike in any case: the text stays readable.
  const std::string& bytes = *row[carried->position];
  return bytes == *row[column] ? nullptr : &bytes;
}

std::string BatchWriter::values_of(const RowTexts& row) const {
  const auto& columns = m_table.read->get_columns();
  std::string values = "(";
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    // A FLOAT read as the DOUBLE that holds it is written as the FLOAT it is.
    values += i ? ", " : "";
    if (const std::string* bytes = own_bytes(i, row)) {
      // In the column's character set, so that the server takes them as they are.
      values += "_" + carried_at(i)->charset + " X'";
      supports::database::builder_text::append_hex(values, *bytes);
      values += "'";
      continue;
    }
    if (auto fitted = float_text(i, row[i])) {
      values += *fitted;
      continue;
    }
    auto type = columns[i]->get_data_type();
    if (m_table.rounded.count(columns[i]->get_name())) type = model::data::DataType::FLOAT;
    values += RowCopy::literal(m_builder, type, row[i] ? std::optional<std::string_view>(*row[i]) : std::nullopt);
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

std::vector<BatchWriter::Grouped> BatchWriter::grouped_statements(const Entries& entries, int version,
                                                                  std::size_t bytes) const {
  std::vector<const RowTexts*> targets, sources;
  for (const auto& entry : entries) {
    targets.push_back(&entry.target);
    if (version == model::data::ROW_UPDATED) sources.push_back(&entry.source);
  }
  auto target_rows = m_table.model_of(targets);
  auto source_rows = version == model::data::ROW_UPDATED ? m_table.model_of(sources) : target_rows;
  const auto& columns = target_rows->get_columns();
  auto literal = [&](const Glib::RefPtr<TableModel>& rows, std::size_t column, guint row, bool compared) {
    auto value = rows->get_value_at(column, row);
    if (!value) return std::string("NULL");
    return compared ? m_builder.compared_literal(*value) : m_builder.value_literal(*value);
  };
  std::string names;
  for (std::size_t k : m_table.key_positions)
    names += (names.empty() ? "" : ", ") + helpers::DatabaseHelper::quote_identifier(columns[k]->get_name());
  const bool one = m_table.key_positions.size() == 1;
  if (!one) names = "(" + names + ")";
  auto key_of = [&](guint row) {
    std::string tuple;
    for (std::size_t k : m_table.key_positions)
      tuple += (tuple.empty() ? "" : ", ") + literal(target_rows, k, row, true);
    return one ? tuple : "(" + tuple + ")";
  };
  const std::string table = helpers::DatabaseHelper::quote_identifier(m_table.schema) + "." +
                            helpers::DatabaseHelper::quote_identifier(m_table.table);
  // Rows that set the same columns share a statement, so that no row has a column set that does not
  // differ (which would keep its ON UPDATE default from changing).
  std::vector<std::vector<bool>> signatures;
  std::vector<std::vector<std::size_t>> members;
  std::vector<std::vector<std::string>> values(entries.size());
  for (guint row = 0; row < target_rows->get_n_rows(); ++row) {
    std::vector<bool> sets(columns.size(), false);
    if (version == model::data::ROW_UPDATED) {
      values[row].resize(columns.size());
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c]->has_flag(model::data::COLUMN_GENERATED)) continue;
        values[row][c] = literal(source_rows, c, row, false);
        sets[c] = values[row][c] != literal(target_rows, c, row, false);
      }
      if (std::none_of(sets.begin(), sets.end(), [](bool set) { return set; })) continue;
    }
    auto found = std::find(signatures.begin(), signatures.end(), sets);
    if (found == signatures.end()) {
      signatures.push_back(sets);
      members.emplace_back();
      found = signatures.end() - 1;
    }
    members[static_cast<std::size_t>(found - signatures.begin())].push_back(row);
  }
  std::vector<Grouped> groups;
  for (std::size_t g = 0; g < members.size(); ++g) {
    std::size_t first = 0;
    while (first < members[g].size()) {
      Grouped group;
      std::string list;
      std::size_t used = 0;
      for (; first < members[g].size() && used < bytes; ++first) {
        const std::size_t row = members[g][first];
        std::string item;
        if (version == model::data::ROW_DELETED) {
          item = key_of(static_cast<guint>(row));
        } else {
          // The row's key and its new values, named in the first row of the derived table.
          for (std::size_t k = 0; k < m_table.key_positions.size(); ++k) {
            item += (k ? ", " : "") + literal(target_rows, m_table.key_positions[k], static_cast<guint>(row), true);
            if (list.empty()) item += " AS `k" + std::to_string(k) + "`";
          }
          for (std::size_t c = 0; c < columns.size(); ++c)
            if (signatures[g][c])
              item += ", " + values[row][c] + (list.empty() ? " AS `v" + std::to_string(c) + "`" : "");
          item = "SELECT " + item;
        }
        list += (list.empty() ? "" : version == model::data::ROW_DELETED ? ", " : " UNION ALL ") + item;
        used += item.size();
        group.rows.push_back(row);
      }
      if (version == model::data::ROW_DELETED) {
        group.sql = "DELETE FROM " + table + " WHERE " + names + " IN (" + list + ")";
      } else {
        // Joined on the key, each row meets its own new values: the key is unique in the table.
        std::string on, set;
        for (std::size_t k = 0; k < m_table.key_positions.size(); ++k)
          on += (k ? " AND " : "") + std::string("t.") +
                helpers::DatabaseHelper::quote_identifier(columns[m_table.key_positions[k]]->get_name()) + " = s.`k" +
                std::to_string(k) + "`";
        for (std::size_t c = 0; c < columns.size(); ++c)
          if (signatures[g][c])
            set += (set.empty() ? "" : ", ") + std::string("t.") +
                   helpers::DatabaseHelper::quote_identifier(columns[c]->get_name()) + " = s.`v" + std::to_string(c) +
                   "`";
        group.sql = "UPDATE " + table + " AS t JOIN (" + list + ") AS s ON " + on + " SET " + set;
      }
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

bool BatchWriter::write_each(Run& run, const Entries& entries, const std::vector<std::size_t>& rows,
                             int version) const {
  Entries some;
  for (std::size_t row : rows) some.push_back(entries[row]);
  const auto statements = row_statements(some, version);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (!run.check_cancelled()) return false;
    if (statements[i].empty()) continue;
    try {
      // A row gone or changed since the comparison changes none; reading back tells what became of it.
      run.count(version, run.target.execute_no_query(statements[i]));
    } catch (const Glib::Error& error) {
      if (version == model::data::ROW_UPDATED && is_duplicate(error) &&
          !BulkInsert::is_connection_lost(std::make_exception_ptr(error))) {
        run.stalled.push_back({statements[i], some[i].target, some[i].source});
        continue;
      }
      return run.stop(error.what(), statements[i]);
    }
  }
  return true;
}

void BatchWriter::write_rows(Run& run, DifferenceFile& file, int version) const {
  struct Batch {
    Entries entries;
    std::vector<Grouped> groups;
  };
  file.rewind();
  auto fill = [&](Batch& batch) {
    DifferenceFile::Entry entry;
    while (batch.entries.size() < BATCH_ROWS && file.next(entry, version)) batch.entries.push_back(std::move(entry));
    if (batch.entries.empty()) return false;
    if (m_table.found_by_key) batch.groups = grouped_statements(batch.entries, version, run.statement_bytes / 2);
    return true;
  };
  read_ahead<Batch>(fill, [&](const Batch& batch) {
    if (!run.check_cancelled()) return false;
    const Entries& entries = batch.entries;
    if (!m_table.found_by_key) {
      std::vector<std::size_t> all(entries.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      return write_each(run, entries, all, version);
    }
    // Rows found by their key go many to a statement; a statement the server refuses (a unique
    // value another row holds, a key still referenced) is sent again row by row, which names the row.
    for (const auto& group : batch.groups) {
      try {
        const std::int64_t affected = run.target.execute_no_query(group.sql);
        (version == model::data::ROW_DELETED ? run.written.deleted : run.written.updated) += affected;
        run.done += group.rows.size();
        if (run.progress) run.progress(run.done);
      } catch (const Glib::Error& error) {
        if (BulkInsert::is_connection_lost(std::make_exception_ptr(error))) return run.stop(error.what(), group.sql);
        if (!write_each(run, entries, group.rows, version)) return false;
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

// The LOAD DATA statement of the table's rows when the session may send local data (in the character
// set it sends texts in), else empty. Bytes travel in hexadecimal through variables.
std::string BatchWriter::load_statement(contracts::database::IConnection& target) const {
  std::string charset;
  try {
    auto rows = target.execute_as_model("SELECT @@local_infile, @@character_set_client");
    if (!rows || rows->get_n_rows() != 1) return {};
    auto on = rows->get_text_at(0, 0);
    auto client = rows->get_text_at(1, 0);
    if (!on || (*on != "1" && *on != "ON") || !client || client->empty()) return {};
    charset = std::string(*client);
  } catch (const Glib::Error&) {
    return {};
  }
  // A name goes into the statement bare.
  for (char c : charset)
    if (!g_ascii_isalnum(c) && c != '_') return {};
  std::string fields, sets;
  const auto& columns = m_table.read->get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto type = columns[i]->get_data_type();
    if (type == model::data::DataType::RAW) return {};
    const std::string name = helpers::DatabaseHelper::quote_identifier(columns[i]->get_name());
    // A carried text travels as its own bytes, which the connection's character set may not hold.
    if (!in_hex(type) && !carried_at(i)) {
      fields += (fields.empty() ? "" : ", ") + name;
      continue;
    }
    const std::string variable = "@v" + std::to_string(i);
    fields += (fields.empty() ? "" : ", ") + variable;
    sets += (sets.empty() ? "" : ", ") + name + " = UNHEX(" + variable + ")";
  }
  return "LOAD DATA LOCAL INFILE 'rows' INTO TABLE " + helpers::DatabaseHelper::quote_identifier(m_table.schema) + "." +
         helpers::DatabaseHelper::quote_identifier(m_table.table) + " CHARACTER SET " + charset +
         std::string(supports::data::extractors::load_lines::FORMAT) + " (" + fields + ")" +
         (sets.empty() ? "" : " SET " + sets);
}

void BatchWriter::append_line(std::string& lines, const RowTexts& row) const {
  const auto& columns = m_table.read->get_columns();
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    if (i > 0) lines += '\t';
    if (!row[i]) lines += supports::data::extractors::load_lines::NULL_FIELD;
    else if (const CarriedColumn* carried = carried_at(i))
      supports::database::builder_text::append_hex(
          lines, carried->position < row.size() && row[carried->position] ? *row[carried->position] : *row[i]);
    else if (auto fitted = float_text(i, row[i])) supports::data::extractors::load_lines::append_field(lines, *fitted);
    else if (in_hex(columns[i]->get_data_type())) supports::database::builder_text::append_hex(lines, *row[i]);
    else supports::data::extractors::load_lines::append_field(lines, *row[i]);
  }
  lines += '\n';
}

// Sends rows (their values tuples) as INSERTs: rows share a statement only where a failed one leaves
// none of them behind, and a failed statement is sent again row by row, so the row that fails is the
// one named.
bool BatchWriter::insert_rows(Run& run, std::vector<std::string> values) const {
  BulkInsert bulk([&run](const std::string& sql) { return run.target.execute_no_query(sql); }, run.statement_bytes,
                  run.written.atomic, 1);
  RowGroup group{insert_head(), "", std::move(values)};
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
  return true;
}

// Sends rows as one LOAD DATA under a savepoint; rows the server took otherwise than whole (a
// warning, a refusal) are undone and sent as INSERTs, which name the row that fails.
bool BatchWriter::load_rows(Run& run, const std::string& load, const std::string& lines,
                            const std::vector<RowTexts>& rows) const {
  run.target.execute_no_query("SAVEPOINT orvandel_rows");
  bool whole = false;
  try {
    const auto result = run.target.execute_load(load, lines);
    whole = result.warnings == 0 && result.rows == static_cast<std::int64_t>(rows.size());
  } catch (const Glib::Error& error) {
    if (BulkInsert::is_connection_lost(std::current_exception())) return run.stop(error.what(), load);
  }
  if (whole) {
    run.target.execute_no_query("RELEASE SAVEPOINT orvandel_rows");
    run.written.inserted += static_cast<std::int64_t>(rows.size());
    return true;
  }
  run.target.execute_no_query("ROLLBACK TO SAVEPOINT orvandel_rows");
  std::vector<std::string> values;
  values.reserve(rows.size());
  for (const auto& row : rows) values.push_back(values_of(row));
  return insert_rows(run, std::move(values));
}

void BatchWriter::write_inserts(Run& run, DifferenceFile& file) const {
  // Only inside a transaction can a load that the server took in part be undone.
  const std::string load = run.written.atomic ? load_statement(run.target) : std::string();
  // The rows of one statement: a load takes many batches' rows at once, INSERTs a batch at a time.
  struct Batch {
    std::vector<RowTexts> rows;
    std::string lines;
    std::vector<std::string> values;
  };
  file.rewind();
  // The first load is small, so that the server starts while the next is read.
  std::size_t load_bytes = LOAD_BYTES / 16;
  auto fill = [&](Batch& batch) {
    DifferenceFile::Entry entry;
    while (file.next(entry, model::data::ROW_INSERTED)) {
      if (load.empty()) batch.values.push_back(values_of(entry.source));
      else append_line(batch.lines, entry.source);
      batch.rows.push_back(std::move(entry.source));
      if (load.empty() ? batch.rows.size() >= BATCH_ROWS : batch.lines.size() >= load_bytes) break;
    }
    load_bytes = LOAD_BYTES;
    return !batch.rows.empty();
  };
  read_ahead<Batch>(fill, [&](Batch& batch) {
    if (!run.check_cancelled()) return false;
    const bool sent =
        load.empty() ? insert_rows(run, std::move(batch.values)) : load_rows(run, load, batch.lines, batch.rows);
    run.done += batch.rows.size();
    if (run.progress) run.progress(run.done);
    if (sent && run.inserted) run.inserted(std::move(batch.rows));
    return sent;
  });
}

Written BatchWriter::write(contracts::database::IConnection& target, DifferenceFile& file, int skipped,
                           std::size_t statement_bytes, const std::function<bool()>& cancelled,
                           const std::function<void(std::size_t)>& progress, const Inserted& inserted) const {
  Written written;
  written.inserts_told = inserted != nullptr;
  // In one transaction where the engine has them, so that a table that fails is left as it was. The
  // session's autocommit is put back after; under LOCK TABLES a START TRANSACTION would let go of
  // the table, turning autocommit off does not.
  written.atomic = BulkInsert::is_atomic(target, m_table.schema, m_table.table);
  if (written.atomic && fits_lanes(file, skipped, inserted)) {
    Run run{target, written, cancelled, progress, inserted, statement_bytes, skipped, {}, 0};
    if (write_lanes(run, file)) return written;
  }
  std::string autocommit;
  if (written.atomic) {
    auto value = target.execute_as_scalar("SELECT @@autocommit");
    autocommit = value && !value->get_is_null() && value->to_string() == "0" ? "0" : "1";
    target.execute_no_query("SET autocommit = 0");
  }
  // Unique checks stay on, also into a table that held nothing: a load in key order is no slower so,
  // and a repeated key is refused by the statement that brings it, which names its row.
  Run run{target, written, cancelled, progress, inserted, statement_bytes, skipped, {}, 0};
  try {
    // A kind with no rows is not looked for through the whole file.
    for (int version : {model::data::ROW_DELETED, model::data::ROW_UPDATED})
      if (!(version & skipped) && file.count(version) && written.failure.empty()) write_rows(run, file, version);
    if (written.failure.empty()) write_stalled(run);
    if (!(model::data::ROW_INSERTED & skipped) && file.count(model::data::ROW_INSERTED) && written.failure.empty())
      write_inserts(run, file);
  } catch (const std::exception& error) {  // Glib::Error too
    // The differences could not be read again, or no worker could be started: the table is rolled back.
    run.stop(error.what(), "");
  }
  if (!written.atomic) return written;
  // A stop asked for while a statement ran still leaves the table as it was.
  if (written.failure.empty()) run.check_cancelled();
  try {
    // Whatever completion_type a worksheet set on a shared session: a bare COMMIT could end it or chain.
    target.execute_no_query(written.failure.empty() ? "COMMIT AND NO CHAIN NO RELEASE"
                                                    : "ROLLBACK AND NO CHAIN NO RELEASE");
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
