#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/difference_file.hpp"
#include "vossa/transform/table_read.hpp"

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// The target table of a pair as its statements are built: the compared columns as read, how a row
// is found, and the FLOAT columns read as the DOUBLE that holds them.
struct TableWrite {
  std::string schema, table;
  // An empty model of the columns as read.
  Glib::RefPtr<model::data::TableModel> read;
  std::map<std::string, std::string> rounded;
  const model::meta::MetaTable* meta = nullptr;
  std::vector<std::size_t> key_positions;
  bool found_by_key = false;
  // The table held no row when compared.
  bool was_empty = false;
  // No lock of the run's session holds the table: sessions beside it may write it too.
  bool lanes = true;
  // The texts whose own bytes a row read carries (TableRead::carried): they find a row and are
  // written as those bytes.
  std::vector<CarriedColumn> carried{};

  // A model of `rows` (as read) that the builder writes statements from: FLOATs turned back into
  // their own text, the table named, the key flagged (none: every column finds a row), and the
  // carried bytes kept by each row.
  Glib::RefPtr<model::data::TableModel> model_of(const std::vector<const RowTexts*>& rows) const;
};

// What writing a table's differences changed, counted by the rows the server says, and what stopped it.
struct Written {
  std::int64_t deleted = 0, updated = 0, inserted = 0;
  std::string message;     // the server's
  std::string failure;     // the message and the failing statement
  bool atomic = false;     // written in one transaction
  bool committed = false;  // and that transaction committed
  bool cancelled = false;  // stopped by the user
  // Every new row was handed to the writer's `inserted` once it went in.
  bool inserts_told = false;
};

// Writes the differences of one table pair in bounded batches: its DELETE statements, then its
// UPDATE statements (one row each, found by the key or by all its columns, setting only the columns
// that differ from the target's row), then its new rows: LOAD DATA where the session may send local
// data inside a transaction, else multi-row INSERT statements under the server's packet limit. A table whose engine has
// transactions is written in one, so a table that fails is left as it was. Updates that meet another row's unique value
// (values swapped between rows) wait for the others; those still blocked by each other are written as a delete and an
// insert. The next batch is read from the file and its statements built on a worker thread while the server writes
// the one before. The many new rows of a table that held nothing go on several sessions at once (write_lanes),
// each in a transaction, all committed once every one has loaded; a commit that fails after others did leaves
// the table partly written (Written::atomic false).
class BatchWriter {
public:
  // Rows of one batch, at most.
  static constexpr std::size_t BATCH_ROWS = 2000;
  // Bytes of rows one LOAD DATA sends, about.
  static constexpr std::size_t LOAD_BYTES = 8 << 20;
  // New rows of a table that held nothing, from this many on, go on LANES sessions at once, each in a
  // transaction of its own that commits once every one has loaded its part; LANE_LOAD_BYTES a load.
  static constexpr std::size_t LANE_ROWS = 100000;
  static constexpr int LANES = 4;
  static constexpr std::size_t LANE_LOAD_BYTES = 2 << 20;

  BatchWriter(const contracts::database::IBuildable& builder, const TableWrite& table);

  // Each statement of the differences whose versions `skipped` does not name, in the order they are
  // written; the rows of one INSERT up to `insert_bytes` of SQL.
  void statements(DifferenceFile& file, int skipped, std::size_t insert_bytes,
                  const std::function<void(std::string&&)>& each) const;

  // New rows just written (every column read, in key order), handed over a statement's at a time.
  using Inserted = std::function<void(std::vector<RowTexts>&&)>;

  // Writes them on `target`. `cancelled` is asked between statements; `progress` hears the rows
  // written so far; `inserted`, when given, the new rows once they are in.
  Written write(contracts::database::IConnection& target, DifferenceFile& file, int skipped,
                std::size_t statement_bytes, const std::function<bool()>& cancelled,
                const std::function<void(std::size_t)>& progress, const Inserted& inserted = nullptr) const;

private:
  // One table's writing under way.
  struct Run {
    contracts::database::IConnection& target;
    Written& written;
    const std::function<bool()>& cancelled;
    const std::function<void(std::size_t)>& progress;
    const Inserted& inserted;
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
      (version == model::data::ROW_DELETED ? written.deleted : written.updated) += affected;
      if ((++done & 0xff) == 0 && progress) progress(done);
    }
  };
  using Entries = std::vector<DifferenceFile::Entry>;
  // Reads the entries of `version` in batches of BATCH_ROWS, calling `each(entries)` for each;
  // stops when `each` says false.
  static void batches(DifferenceFile& file, int version, const std::function<bool(const Entries&)>& each);
  // The DELETE or UPDATE statement of each entry (empty where an update sets nothing).
  std::vector<std::string> row_statements(const Entries& entries, int version) const;
  // An INSERT's head, and the values tuple of a source row.
  std::string insert_head() const;
  std::string values_of(const RowTexts& row) const;
  // Statements of many rows of a table whose rows are found by key: DELETE ... WHERE key IN (...),
  // and an UPDATE joined on the key with a derived table of the new values, per set of columns that
  // differ; each up to about `bytes`.
  struct Grouped {
    std::string sql;
    std::vector<std::size_t> rows;  // the entries it writes
  };
  std::vector<Grouped> grouped_statements(const Entries& entries, int version, std::size_t bytes) const;
  // The rows of `entries` at `rows`, one statement each.
  bool write_each(Run& run, const Entries& entries, const std::vector<std::size_t>& rows, int version) const;
  void write_rows(Run& run, DifferenceFile& file, int version) const;
  void write_stalled(Run& run) const;
  void write_inserts(Run& run, DifferenceFile& file) const;
  bool fits_lanes(DifferenceFile& file, int skipped, const Inserted& inserted) const;
  // False, having written nothing, when the sessions cannot be had or are kept from the table.
  bool write_lanes(Run& run, DifferenceFile& file) const;
  std::string load_statement(contracts::database::IConnection& target) const;
  void append_line(std::string& lines, const RowTexts& row) const;
  bool insert_rows(Run& run, std::vector<std::string> values) const;
  bool load_rows(Run& run, const std::string& load, const std::string& lines, const std::vector<RowTexts>& rows) const;

  const contracts::database::IBuildable& m_builder;
  const TableWrite& m_table;
  // Per column read, what a FLOAT read exactly declares; nothing for any other column.
  std::vector<std::optional<supports::database::ExactRead::Declared>> m_floats;
  // The text a FLOAT column takes of an exact value; nullopt for another column.
  std::optional<std::string> float_text(std::size_t column, const std::optional<std::string>& value) const;
  const CarriedColumn* carried_at(std::size_t column) const;
  // Where `row` carries column `column`'s own bytes apart from its text: those bytes; else nullptr.
  const std::string* own_bytes(std::size_t column, const RowTexts& row) const;
};

}  // namespace orvandel::vossa::transform
