#include "vossa/transform/read_back.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <thread>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/transform/row_copy.hpp"

namespace orvandel::vossa::transform {

using model::data::DataType;
using supports::database::RowMatch;

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::string quoted_table(const std::string& schema, const std::string& table) {
  return helpers::DatabaseHelper::quote_identifier(schema) + "." + helpers::DatabaseHelper::quote_identifier(table);
}

}  // namespace

std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys) {
  const auto& all = model.get_columns();
  auto type = [&](std::size_t k) { return all[columns[k]]->get_data_type(); };
  // The text of a FLOAT or DOUBLE is rounded and finds no row; other columns find it where there are.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (type(k) != DataType::FLOAT && type(k) != DataType::DOUBLE) used.push_back(k);
  if (used.empty())
    for (std::size_t k = 0; k < columns.size(); ++k) used.push_back(k);
  auto name = [&](std::size_t k) { return helpers::DatabaseHelper::quote_identifier(all[columns[k]]->get_name()); };
  auto value = [&](const RowKey& key, std::size_t k) { return RowCopy::literal(builder, type(k), view(key[k]), true); };
  bool nulls = false;
  for (const auto& key : keys)
    for (std::size_t k : used) nulls = nulls || !key[k];
  // A text's IN (...) follows the collation, which finds rows of other bytes too.
  for (std::size_t k : used) nulls = nulls || RowMatch::by_collation(type(k));
  auto joined = [&](const std::function<std::string(std::size_t)>& each, const char* separator) {
    std::string text;
    for (std::size_t k : used) text += (text.empty() ? "" : separator) + each(k);
    return text;
  };
  std::string where;
  if (nulls) {
    // NULL equals nothing in IN (...).
    for (std::size_t i = 0; i < keys.size(); ++i)
      where +=
          (i ? " OR (" : "(") +
          joined([&](std::size_t k) { return RowMatch::condition(name(k), type(k), value(keys[i], k)); }, " AND ") +
          ")";
  } else {
    const bool one = used.size() == 1;
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string row = joined([&](std::size_t k) { return value(keys[i], k); }, ", ");
      list += (i ? ", " : "") + (one ? row : "(" + row + ")");
    }
    const std::string names = joined(name, ", ");
    where = (one ? names : "(" + names + ")") + " IN (" + list + ")";
  }
  return "SELECT * FROM " + quoted_table(model.get_schema(), model.get_entity()) + " WHERE " + where + ";";
}

ReadBack::ReadBack(contracts::database::IConnection& target, contracts::database::IConnection& source,
                   const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table)
    : m_target(target), m_source(source), m_builder(builder), m_read(read), m_table(table) {
  for (const auto& column : table.read->get_columns())
    m_types.push_back(table.rounded.count(column->get_name()) ? DataType::FLOAT : column->get_data_type());
}

std::string ReadBack::row_text(bool source, const std::vector<std::size_t>& columns) const {
  std::string nulls, values;
  for (std::size_t i : columns) {
    const std::string name =
        helpers::DatabaseHelper::quote_identifier(source ? m_read.pairs[i].first : m_read.pairs[i].second);
    nulls += (nulls.empty() ? "" : ", ") + ("ISNULL(" + name + ")");
    // Texts in one character set, so that a side that stores them in another sums alike; other
    // kinds by their own bytes or text.
    values += ", " +
              (i < m_types.size() && RowMatch::by_collation(m_types[i]) ? "CONVERT(" + name + " USING utf8mb4)" : name);
  }
  return "CONCAT_WS(CHAR(31), CONCAT(" + nulls + ")" + values + ")";
}

std::string ReadBack::bucket_of(bool source, std::size_t buckets) const {
  // Rows with a key fall by their key, so that a row changed stays in its bucket.
  return "CRC32(" + row_text(source, m_table.key_positions) + ") % " + std::to_string(buckets);
}

ReadBack::Sums ReadBack::sums(contracts::database::IConnection& connection, bool source, std::size_t buckets) const {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < m_read.shown(); ++i) all.push_back(i);
  const TableRead::Side& side = source ? m_read.source : m_read.target;
  // A sum, not an exclusive or: two equal rows of a table without a key do not cancel out.
  auto rows = connection.execute_reader("SELECT " + bucket_of(source, buckets) + " AS b, COUNT(*), SUM(CRC32(" +
                                        row_text(source, all) + ")) FROM " + quoted_table(side.schema, side.table) +
                                        " GROUP BY b");
  Sums found;
  while (rows->read()) {
    auto text = [&](int i) { return std::string(rows->get_text(i).value_or("")); };
    found[text(0)] = {text(1), text(2)};
  }
  rows->close();
  return found;
}

std::vector<RowKey> ReadBack::differing(const std::string& source_where, const std::string& target_where, int skipped,
                                        const std::function<bool()>& cancelled) {
  const TableRead& read = m_read;
  OrderedRows source(m_source,
                     m_source.statement()->show_content(read.source.schema, read.source.schema, read.source.table,
                                                        read.source_columns, source_where, read.source_order, 0, 0),
                     read.merge, read.shown(), read.source.sort_length);
  OrderedRows target(m_target,
                     m_target.statement()->show_content(read.target.schema, read.target.schema, read.target.table,
                                                        read.target_columns, target_where, read.target_order, 0, 0),
                     read.merge, read.shown(), read.target.sort_length);
  std::vector<RowKey> keys;
  merge_rows(source, target, read.merge, cancelled, [&](int version, OrderedRows& s, OrderedRows& t) {
    if (version == model::data::ROW_UNCHANGED || (version & skipped)) return;
    keys.push_back((version == model::data::ROW_DELETED ? t : s).key(m_table.key_positions));
  });
  return keys;
}

ReadBack::Result ReadBack::run(std::size_t rows, int skipped, const std::function<bool()>& cancelled) {
  const std::size_t buckets = std::max<std::size_t>(1, rows / BUCKET_ROWS);
  // Both servers sum at once, each on its own session.
  Sums source_sums;
  std::exception_ptr failed;
  std::thread source_side([&] {
    try {
      source_sums = sums(m_source, true, buckets);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  Sums target_sums;
  try {
    target_sums = sums(m_target, false, buckets);
  } catch (...) {
    source_side.join();
    throw;
  }
  source_side.join();
  if (failed) std::rethrow_exception(failed);
  std::set<std::string> differ;
  for (const auto& [bucket, sum] : source_sums) {
    auto found = target_sums.find(bucket);
    if (found == target_sums.end() || found->second != sum) differ.insert(bucket);
  }
  for (const auto& [bucket, sum] : target_sums)
    if (!source_sums.count(bucket)) differ.insert(bucket);
  Result result;
  if (differ.empty() || (cancelled && cancelled())) return result;
  // Most buckets differing: the whole tables are read rather than filtered row by row.
  std::string source_where, target_where;
  if (differ.size() * 2 <= buckets) {
    std::string list;
    for (const auto& bucket : differ) list += (list.empty() ? "" : ", ") + std::to_string(std::stoull(bucket));
    source_where = bucket_of(true, buckets) + " IN (" + list + ")";
    target_where = bucket_of(false, buckets) + " IN (" + list + ")";
  }
  const auto keys = differing(source_where, target_where, skipped, cancelled);
  result.differ = keys.size();
  if (!keys.empty()) {
    auto model = m_table.model_of({});
    const auto script = m_builder.for_script();
    result.query = finding_query(script ? *script : m_builder, *model, m_table.key_positions, keys);
  }
  return result;
}

}  // namespace orvandel::vossa::transform
