#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
// compared by the count of each row on both sides, read again. Many batches of keys are looked up on
// sessions of their own beside the run's, several at once.
class ReadBack {
public:
  // Sessions opened beside the run's to look up many batches of keys at once.
  static constexpr int LOOKUP_SESSIONS = 2;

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
  std::vector<RowKey> check_by_key(contracts::database::IConnection& target, const Entries& batch);
  // Sessions of their own on the target that look rows up beside the run's; none when none opens.
  std::vector<std::shared_ptr<contracts::database::IConnection>> lookup_sessions();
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

// Reads back the rows a run loads into a table that held none while the next ones are written: each
// range of keys on a session of its own once the writer has sent its rows, reading them before their
// commit (READ UNCOMMITTED). The writer's rows stay locked until it commits, so what is read is what
// the commit keeps; a table that fails is rolled back, and what was read of it is dropped. Only for
// keys that order by their value (numbers), whose ranges the key's index reads in the comparison's
// order.
class ReadAlong {
public:
  // Whether the rows of a table found by this key can be read back so.
  static bool fits(const TableRead& read, const TableWrite& table);

  // `reader` is the session of its own; it is closed at the end.
  ReadAlong(std::shared_ptr<contracts::database::IConnection> reader, const contracts::database::IBuildable& builder,
            const TableRead& read, const TableWrite& table);
  ~ReadAlong();
  ReadAlong(const ReadAlong&) = delete;
  ReadAlong& operator=(const ReadAlong&) = delete;

  // Rows just written (every column read, in key order); waits while the reader is two ranges behind.
  void add(std::vector<RowTexts>&& rows);
  // Waits for the ranges handed over: the rows that read back otherwise; none when the reader could
  // not read them all (the table is then read back after its commit).
  std::optional<ReadBack::Result> finish();

private:
  void read_ranges();
  void check(const std::vector<RowTexts>& rows);

  std::shared_ptr<contracts::database::IConnection> m_reader;
  const contracts::database::IBuildable& m_builder;
  const TableRead& m_read;
  const TableWrite& m_table;
  std::vector<model::data::DataType> m_types;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::vector<RowTexts>> m_waiting;
  bool m_ending = false, m_busy = false;
  std::exception_ptr m_error;
  std::vector<RowKey> m_differ;
  std::thread m_thread;
};

// A condition that holds the rows whose key (the columns `names`, in key order, each ordered by its
// value) lies from the literals `first` to `last`, written so that the key's index reads the range.
std::string key_range(const std::vector<std::string>& names, const std::vector<std::string>& first,
                      const std::vector<std::string>& last);

// A query on the target table `model` names that finds the rows of `keys` (values of the columns
// at `columns`), each text byte for byte.
std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys);

}  // namespace orvandel::vossa::transform
