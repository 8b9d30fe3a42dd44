#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marnel/data/column_model.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/exact_read.hpp"

namespace orvandel::model::data {
enum class DataType : int;
}
namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// Copies the rows of one table (or view) of the source into a table of the target, in multi-row
// INSERTs under the server's packet limit (BulkInsert), several statements per transaction; a
// statement that fails is sent again row by row so that the failing row is the one named, and the
// rows before it stay. Where the target is transactional and takes local data, streamed rows go as
// the lines of LOAD DATA LOCAL INFILE statements of the same size instead, each in a transaction of
// its own; one that warns is undone and its rows go as INSERTs.
//
// The rows come from one streamed query, read on a thread of its own while the statements are
// written, inside a consistent snapshot of the reading session. A large table whose key begins with
// an integer column is split into ranges of that column, each copied on a reading and a writing
// connection of its own (IConnection::open_copy), each reader in a snapshot of its own. When source
// and target are one connection, which cannot stream and write at once, a copy of it reads; where no
// copy can be opened, a table with a key is read in pages ordered by the key, each page starting
// after the last key of the one before, and one without is read whole first.
class RowCopy {
public:
  struct Request {
    std::string source_schema;
    std::string source_table;
    std::vector<std::string> source_columns;
    // The source columns whose text the server rounds (FLOAT): read exactly (ExactRead).
    std::vector<std::string> rounded_columns;
    // What those of them that are a table's columns declare, by name: their texts are written by it.
    std::map<std::string, supports::database::ExactRead::Declared> declared;
    // The columns that order the rows uniquely (primary key, or a unique key of NOT NULL columns).
    std::vector<std::string> key_columns;
    std::string target_schema;
    std::string target_table;
    std::vector<std::string> target_columns;
    // A condition of a WHERE clause, as the user wrote it; empty for every row.
    std::string filter;
    // Rows per page, and between two progress calls.
    std::int64_t batch = 1000;
    // The target's unique checks may be off: the rows come from one query of a table whose own
    // keys keep them unique.
    bool unique_rows = false;
    // A table of at least this many rows (by the server's estimate) is copied in parallel ranges.
    std::int64_t split_rows = 100000;
  };

  // Ranges a large table is split into.
  static constexpr int PARALLEL_RANGES = 4;
  // Statements of one transaction on the target.
  static constexpr int STATEMENTS_PER_COMMIT = 8;

  // `cancelled` is asked between pages; `progress` is told the rows copied so far after each page.
  RowCopy(std::shared_ptr<contracts::database::IConnection> source,
          std::shared_ptr<contracts::database::IConnection> target, std::function<bool()> cancelled,
          std::function<void(std::uint64_t rows)> progress);

  // The number of rows copied. Throws the failing call's Glib::Error (a cancel is Gio's CANCELLED);
  // failed_statement() then names the INSERT that failed, if one did.
  std::uint64_t copy(const Request& request);
  const std::string& failed_statement() const { return m_failed_statement; }

  // The SQL literal of a cell: NULL, a hexadecimal literal of the bytes of binary and spatial kinds,
  // else the builder's literal of the text for the type. With `compared` the literal finds the
  // stored value (DatabaseHelper::compared_literal: a FLOAT as its exact DOUBLE).
  static std::string literal(const contracts::database::IBuildable& builder, model::data::DataType type,
                             std::optional<std::string_view> text, bool compared = false);

  // Per column of a read of the source, what a FLOAT read exactly declares (Request::declared).
  using Floats = std::vector<std::optional<supports::database::ExactRead::Declared>>;

private:
  using Cell = std::function<std::optional<std::string_view>(std::size_t)>;
  using Connection = std::shared_ptr<contracts::database::IConnection>;
  struct Lane;
  struct Shared;
  struct Packed;
  struct Pipe;

  // The streamed copy; false when it cannot be made (no connection to read from).
  bool copy_lanes(const Request& request, std::uint64_t& copied);
  // The key ranges of a large table, as conditions; none when it is not split.
  std::vector<std::string> split_ranges(const Request& request);
  // One lane: its rows are read and packed into statements on a thread of their own while this
  // thread writes them.
  void run_lane(const Request& request, Lane& lane, Shared& shared);
  void read_lane(const Request& request, Lane& lane, Shared& shared, Pipe& pipe);
  void write_lane(const Request& request, Lane& lane, Shared& shared, Pipe& pipe);
  void write_load(contracts::database::IConnection& writer, Shared& shared, Pipe& pipe, const Packed& packed);
  void write_insert(contracts::database::IConnection& writer, Shared& shared, Pipe& pipe, const Packed& packed);
  void resend(contracts::database::IConnection& writer, Shared& shared,
              const supports::data::extractors::RowGroup& rows, bool combine);

  // The kinds of the columns of a read of the source: those of `columns`, a FLOAT read exactly FLOAT.
  static std::vector<model::data::DataType> types_read(const Request& request,
                                                       const std::vector<model::data::ColumnPtr>& columns);
  static Floats floats_read(const Request& request, const std::vector<model::data::ColumnPtr>& columns);
  void add_row(const Request& request, const std::vector<model::data::DataType>& types, const Floats& floats,
               const Cell& cell);
  // Sends the rows added since the last call.
  void flush();
  std::uint64_t copy_keyset(const Request& request);
  std::uint64_t copy_streamed(const Request& request);
  std::string select_text(const Request& request, const std::vector<std::string>& columns, const std::string& where,
                          const std::string& order, std::int32_t limit) const;
  void check_cancelled() const;

  std::shared_ptr<contracts::database::IConnection> m_source;
  std::shared_ptr<contracts::database::IConnection> m_target;
  std::shared_ptr<contracts::database::IBuildable> m_builder;
  std::function<bool()> m_cancelled;
  std::function<void(std::uint64_t)> m_progress;
  std::string m_failed_statement;
  supports::data::extractors::RowGroup m_rows;
  std::size_t m_row_bytes = 0;
  std::size_t m_statement_bytes = 0;
  bool m_atomic = false;
};

}  // namespace orvandel::vossa::transform
