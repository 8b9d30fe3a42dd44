#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vossa/transform/batch_writer.hpp"
#include "vossa/transform/table_read.hpp"

namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// Reads back the rows a run wrote to one table, by key, in batches whose queries fit the server's
// packet limit, and tells those the table does not hold as the source had them (a trigger of the
// table or another session changed them). A table whose rows are found by key is compared with
// the source's rows as the comparison read them; one whose rows are found by all their columns is
// compared by the count of each row on both sides, read again.
class ReadBack {
public:
  struct Result {
    std::size_t differ = 0;
    // A query that finds every row that differs.
    std::string query;
  };

  ReadBack(contracts::database::IConnection& target, contracts::database::IConnection& source,
           const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table);

  // The differences of `file` whose versions `skipped` does not name (`written` of them);
  // `query_bytes` bounds a query. Where they are a good part of the table's `table_rows`, the table
  // is read once in key order instead.
  Result run(DifferenceFile& file, int skipped, std::size_t query_bytes, std::size_t written, std::size_t table_rows,
             const std::function<bool()>& cancelled);

private:
  using Entries = std::vector<DifferenceFile::Entry>;
  // The rows of a batch that read back otherwise; their keys.
  std::vector<RowKey> check_by_key(const Entries& batch);
  std::vector<RowKey> check_by_values(const Entries& batch);
  std::vector<RowKey> check_in_order(DifferenceFile& file, int skipped, const std::function<bool()>& cancelled);
  std::string literal(std::size_t column, const std::optional<std::string>& text) const;
  std::vector<RowTexts> rows_of(contracts::database::IConnection& connection, const std::string& sql,
                                std::size_t columns) const;

  contracts::database::IConnection& m_target;
  contracts::database::IConnection& m_source;
  const contracts::database::IBuildable& m_builder;
  const TableRead& m_read;
  const TableWrite& m_table;
  std::vector<model::data::DataType> m_types;
};

// A query on the target table `model` names that finds the rows of `keys` (values of the columns
// at `columns`), each text byte for byte.
std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys);

}  // namespace orvandel::vossa::transform
