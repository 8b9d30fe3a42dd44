#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "vossa/transform/isynchronize.hpp"
#include "vossa/transform/transform_engine.hpp"

namespace orvandel::model::data {
class DataSetModel;
class TableModel;
}  // namespace orvandel::model::data

namespace orvandel::vossa::transform {

// Brings the rows of the target schema's tables in line with the source schema's: rows only in the
// target are deleted, rows that differ updated, rows only in the source inserted.
//
// initialize() reads, for each table of the source schema that the target schema has too, the columns
// both tables have, in the target's column order, from both servers (each side in one consistent
// snapshot). Both sides are read as streams sorted by the key and merged, so that only the rows that
// differ are kept, whatever the size of the tables. Rows pair by the target's primary key, or by all
// their columns when it has none, in which case a changed row is deleted and inserted again. When
// the option map holds selection keys "OPTION|TABLE|<name>", only those tables are compared, each
// with the target table the key's value names (the table of the same name when the value is empty).
//
// A table pair may map its columns ("TABLE|<source name>|FIELDS", "a=x;b=b": source column a is
// compared with and written to target column x) and its key ("TABLE|<source name>|KEYS", the same
// form: rows pair by, and are found by, those target columns instead of the primary key). A mapping
// that names a column the tables do not store fails initialize().
//
// Keys read: "OPTION|SOURCE|DATABASE", "OPTION|SOURCE|SCHEMA", "OPTION|TARGET|DATABASE",
// "OPTION|TARGET|SCHEMA" (a schema defaults to its database), "OPTION|TABLE|<name>",
// "TABLE|<name>|FIELDS", "TABLE|<name>|KEYS", "OPTION|RESULT|CONTINUE" (absent: "false"),
// "OPTION|RESULT|DISABLE_TRIGGERS", "OPTION|RESULT|DELETE", "OPTION|RESULT|INSERT",
// "OPTION|RESULT|UPDATE".
//
// A kind of change whose key is "false" is not generated, counted as pending or run: its rows are
// left as they are and do not fail the table when read back.
//
// The patch of a table is its DELETE statements, then its UPDATE statements (one row each, found by
// the key, setting only the columns that differ from the target's row), then multi-row INSERT
// statements. handle() sizes the INSERTs under the target's packet limit and sends the rows of a
// failed one again row by row, so that the row that failed is the one reported. A table whose
// engine has transactions is written in one: a table that fails, or is stopped by the user, is left
// as it was; on another engine its end line says how far it was written.
//
// A table whose statement the server refuses stops there and fails, its failing statement named;
// the tables after it run only when "OPTION|RESULT|CONTINUE" is "true". A written table is read
// back (while still held, see below) and compared again, as a stream: rows of this run that read
// back otherwise (a trigger rewrote them, or another session changed them since) and rows others
// wrote since the comparison are each told as a warning with their count and a query that finds
// every one of them; the table is still written. The run ends with one line per table pair: what it
// wrote, or that it failed or was stopped (and whether it is as it was), was left out, had nothing
// to write or was not attempted.
//
// The target's triggers may change the rows the patch writes: initialize() finds the compared
// tables that have triggers, and handle() says so before the first patch. With
// "OPTION|RESULT|DISABLE_TRIGGERS" on, the table is held (LOCK TABLES ... WRITE) so that other
// sessions writing it wait, its triggers are read (SHOW CREATE TRIGGER), dropped while its patch is
// written and created again exactly after it, also when it fails or is cancelled, and then the table
// is let go; a session lost meanwhile has them created again by a new one, and any still missing are
// named with their statements (the table then fails). The run says which were off and for how long.
class UserdataSynchronizer : public TransformEngine, public ISynchronize {
public:
  // Rows of one INSERT statement of the generated script are added up to this many bytes of SQL.
  static constexpr std::size_t INSERT_BYTES = 1 << 20;
  // Rows alike on both sides kept for the preview, per side and table.
  static constexpr unsigned PREVIEW_ROWS = 1000;

  // Null (with a critical message) without an option map.
  static std::shared_ptr<UserdataSynchronizer> create(std::shared_ptr<TransformOptions> options);
  ~UserdataSynchronizer() override;

  // Makes both data sets and reads them; throws the first read failure.
  void initialize() override;
  // The rows that differ, per table that has any, with their versions (2 delete, 8 update, 4 insert).
  SyncPreview preview() override;
  std::vector<std::string> generate() override;

  // What the comparison found for one compared table.
  struct TableSummary {
    std::string source;  // the table's name in the source schema
    std::string target;  // and in the target schema
    std::size_t inserts = 0, updates = 0, deletes = 0, identical = 0;
    // Rows that differ by a kind of change switched off in the options: left as they are.
    std::size_t switched_off = 0;
    // The rows that differ (the preview's table; null when none differ), and each side's rows
    // shown: every row that differs and the first PREVIEW_ROWS of the others, in key order.
    Glib::RefPtr<model::data::TableModel> differences, source_rows, target_rows;
  };
  // One entry per compared table, in the source's order; empty before initialize().
  std::vector<TableSummary> summaries() const;

  // Target tables whose differences generate() and handle() leave alone, though compared.
  void set_excluded(std::set<std::string> targets) { m_excluded = std::move(targets); }
  // Kinds of change (row versions or'ed: ROW_DELETED, ROW_UPDATED, ROW_INSERTED) that generate()
  // and handle() leave out, per target table; the rows so left out are not counted as failures.
  void set_left_out(std::map<std::string, int> versions) { m_left_out = std::move(versions); }

  // Applies the patch of each table that differs, one counted step per table, all of them announced
  // at the start. Nothing compared (no table pair in common) is a failed run.
  void handle() override;

  // The compared target tables that have triggers, each with its triggers' names, in name order.
  const std::vector<std::pair<std::string, std::vector<std::string>>>& get_target_triggers() const {
    return m_target_triggers;
  }

  // Each compared table's rows shown (see TableSummary) as each side holds them; null before
  // initialize().
  std::shared_ptr<model::data::DataSetModel> get_dataset_source() const { return m_dataset_source; }
  std::shared_ptr<model::data::DataSetModel> get_dataset_target() const { return m_dataset_target; }

protected:
  explicit UserdataSynchronizer(std::shared_ptr<TransformOptions> options);

private:
  struct Patch;
  struct Compared;
  // How one table pair is read: the source's columns (under the target's names) and the target's,
  // the target columns that key the rows (none: the target's primary key), and the ORDER BY of each
  // side, which sorts both in the order the merge compares in.
  struct TableRead {
    std::string source_columns, target_columns;
    std::vector<std::string> keys;
    std::string source_order, target_order;
    // The positions of the key's columns among those read, and how each is ordered.
    std::vector<std::size_t> key_positions;
    std::vector<int> key_orders;
    // The FLOAT columns of each side, read exactly (supports::database::ExactRead), by the names
    // they are read under, with the names they have in their table.
    std::map<std::string, std::string> source_rounded, target_rounded;
  };
  std::vector<Patch> build_patches() const;
  // The kinds of change (row versions or'ed) that "OPTION|RESULT|DELETE", "|INSERT" and "|UPDATE"
  // switch off; an absent key leaves its kind on.
  int switched_off() const;
  struct Written;
  struct ReadBack;
  // Sends a patch; what it changed, and what stopped it.
  Written write_patch(const Patch& patch, std::size_t& statement_bytes);
  // The rows of the target table that differ from the source's after its patch, told apart by key.
  ReadBack read_back(const Patch& patch);
  // The connection the source is read on: the source's own, or a session of its own when the target
  // is the same connection (two streams cannot share one).
  Connection source_reader();
  // Reports rows read or written while a table is worked on, at most a few times a second.
  void tell_activity(const std::string& text);

  std::shared_ptr<model::data::DataSetModel> m_dataset_source;
  std::shared_ptr<model::data::DataSetModel> m_dataset_target;
  // How each target table is read.
  std::map<std::string, TableRead> m_columns;
  // The source table read for each target table.
  std::map<std::string, std::string> m_source_names;
  std::set<std::string> m_excluded;
  std::map<std::string, int> m_left_out;
  // One per compared table pair, in the source's order.
  std::vector<Compared> m_compared;
  Connection m_source_copy;
  std::int64_t m_told_at = 0;
  std::vector<std::pair<std::string, std::vector<std::string>>> m_target_triggers;
};

}  // namespace orvandel::vossa::transform
