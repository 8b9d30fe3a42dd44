#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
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
// A key splits a large table's sums into ranges of its first column, summed at once on sessions of
// their own; each takes the time zone, SQL mode and character sets of the
// session it stands beside (the writer's on the target), so that it reads the rows as that one does.
class ReadBack {
public:
  // Rows a bucket holds, about.
  static constexpr std::size_t BUCKET_ROWS = 4096;
  // Ranges a large table's sums are split into, each side.
  static constexpr int SUM_RANGES = 4;

  struct Result {
    std::size_t differ = 0;
    // A query on the target that finds every row that differs and is there.
    std::string query;
  };

  ReadBack(contracts::database::IConnection& target, contracts::database::IConnection& source,
           const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table);

  ~ReadBack();
  ReadBack(const ReadBack&) = delete;
  ReadBack& operator=(const ReadBack&) = delete;

  // Starts summing the source's buckets, of tables of about `rows` rows, while the target is written.
  void begin(std::size_t rows);
  // The rows that differ between the tables now; differences of the kinds `skipped` names (row
  // versions or'ed) are what the run was told to leave, and are not counted. Throws what a read threw.
  Result run(int skipped, const std::function<bool()>& cancelled);

private:
  // Per bucket: its row count and the sum of their checksums.
  using Sums = std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>;
  // The sums of the rows `where` holds (all when empty) on one side.
  Sums sums(contracts::database::IConnection& connection, bool source, const std::string& where) const;
  // The sums of a whole side, its ranges summed at once.
  Sums side_sums(contracts::database::IConnection& connection, bool source) const;
  // The ranges of the key's first column on one side, its literals made for `connection`; none where
  // the table is not split.
  std::vector<std::string> ranges(contracts::database::IConnection& connection, bool source) const;
  // The ends between SUM_RANGES ranges of the source's values of the key's first column, where the
  // table of about `rows` rows is large enough.
  std::vector<std::string> split_ends(std::size_t rows) const;
  // The text of a row's columns at `columns` on one side, NULL told apart from every text.
  std::string row_text(bool source, const std::vector<std::size_t>& columns) const;
  // The bucket of a row on one side.
  std::string bucket_of(bool source) const;
  // The keys of the rows that differ among those `where` holds on each side.
  std::vector<RowKey> differing(const std::string& source_where, const std::string& target_where, int skipped,
                                const std::function<bool()>& cancelled);

  contracts::database::IConnection& m_target;
  contracts::database::IConnection& m_source;
  const contracts::database::IBuildable& m_builder;
  const TableRead& m_read;
  const TableWrite& m_table;
  std::vector<model::data::DataType> m_types;
  std::size_t m_buckets = 1;
  // The values that end the ranges, as the source gives them.
  std::vector<std::string> m_ends;
  std::thread m_source_thread;
  Sums m_source_sums;
  std::exception_ptr m_source_error;
  bool m_begun = false;
};

// A query on the target table `model` names that finds the rows of `keys` (values of the columns
// at `columns`), each text byte for byte.
std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys);

}  // namespace orvandel::vossa::transform
