#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vossa/transform/batch_writer.hpp"
#include "vossa/transform/table_read.hpp"

namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// Compares a table pair again once a run has written it, as both tables stand then, so that rows a
// trigger rewrote and rows other sessions wrote since the comparison (anywhere in the table, not only
// among those the run wrote) are told. Each server sums a checksum of each row over buckets of a few
// thousand rows (the bucket a row falls in is a hash of its key, or of the whole row where rows have
// no key, so a bucket's sum does not depend on the order rows are read in); only the rows of buckets
// whose sums differ are read, in the comparison's order, and merged as the comparison merges them.
// Each side is checked on the run's own session, which has the writer's time zone, SQL mode and
// character set.
class ReadBack {
public:
  // Rows a bucket holds, about.
  static constexpr std::size_t BUCKET_ROWS = 4096;

  struct Result {
    std::size_t differ = 0;
    // A query on the target that finds every row that differs and is there.
    std::string query;
  };

  ReadBack(contracts::database::IConnection& target, contracts::database::IConnection& source,
           const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table);

  // The rows that differ between the tables, which hold about `rows` rows; differences of the kinds
  // `skipped` names (row versions or'ed) are what the run was told to leave, and are not counted.
  Result run(std::size_t rows, int skipped, const std::function<bool()>& cancelled);

private:
  // Per bucket: its row count and the sum of their checksums, as the server gives them.
  using Sums = std::map<std::string, std::pair<std::string, std::string>>;
  Sums sums(contracts::database::IConnection& connection, bool source, std::size_t buckets) const;
  // The text of a row's columns at `columns` on one side, NULL told apart from every text.
  std::string row_text(bool source, const std::vector<std::size_t>& columns) const;
  // The bucket of a row on one side.
  std::string bucket_of(bool source, std::size_t buckets) const;
  // The keys of the rows that differ among those `where` holds on each side.
  std::vector<RowKey> differing(const std::string& source_where, const std::string& target_where, int skipped,
                                const std::function<bool()>& cancelled);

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
