#pragma once

#include <cstdint>
#include <functional>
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

struct Written;
class DifferenceSpill;
class ReadBack;

// Brings the rows of the target schema's tables in line with the source schema's: rows only in the
// target are deleted, rows that differ updated, rows only in the source inserted.
//
// initialize() reads, for each table of the source schema that the target schema has too, the columns
// both tables have, in the target's column order, from both servers (each side in one consistent
// snapshot), as streams sorted by the key and merged (OrderedRows, merge_rows). The rows that differ
// go to a temporary file of the table's (DifferenceFile); memory keeps only what the pages show: the
// counts, the first PREVIEW_ROWS rows of each side and of the differences. Rows pair by the target's
// primary key, or by all their columns when it has none, in which case a changed row is deleted and
// inserted again. A unique key pairs rows its collation holds equal ('a' and 'A'): such a row is
// updated. When the option map holds selection keys "OPTION|TABLE|<name>", only those tables are
// compared, each with the target table the key's value names (the table of the same name when the
// value is empty).
//
// A table pair may map its columns ("TABLE|<source name>|FIELDS", "a=x;b=b": source column a is
// compared with and written to target column x) and its key ("TABLE|<source name>|KEYS", the same
// form: rows pair by those target columns instead of the primary key). A mapped key that is not a
// unique key of NOT NULL columns in the target finds each row by all its columns. A mapping that
// names a column the tables do not store fails initialize().
//
// Keys read: "OPTION|SOURCE|DATABASE", "OPTION|SOURCE|SCHEMA", "OPTION|TARGET|DATABASE",
// "OPTION|TARGET|SCHEMA" (a schema defaults to its database), "OPTION|TABLE|<name>",
// "TABLE|<name>|FIELDS", "TABLE|<name>|KEYS", "OPTION|RESULT|CONTINUE" (absent: "false"),
// "OPTION|RESULT|DISABLE_TRIGGERS", "OPTION|RESULT|DELETE", "OPTION|RESULT|INSERT",
// "OPTION|RESULT|UPDATE".
//
// A kind of change whose key is "false" is not generated, counted as pending or run: its rows are
// left as they are and are not read back.
//
// Each table is written by a BatchWriter (deletes, updates, then multi-row inserts, in bounded
// batches, in one transaction where the engine has them). A table whose statement the server
// refuses stops there and fails, its failing statement named; the tables after it run only when
// "OPTION|RESULT|CONTINUE" is "true". Once a table is written and let go, both tables are compared
// again by checksums the servers sum over buckets of rows (ReadBack); rows that read back otherwise
// (a trigger rewrote them, or another session wrote them since the comparison) are told as a warning
// with their count and a query that finds every one of them; the table is still written. The run
// ends with one line per table pair: what it wrote, or that it failed or was stopped (and whether
// it is as it was), was left out, had nothing to write or was not attempted.
//
// The target's triggers may change the rows written: initialize() finds the compared tables that
// have triggers, and handle() says so before the first table. With
// "OPTION|RESULT|DISABLE_TRIGGERS" on, the table is held with its triggers dropped (TriggerHold)
// while its rows are written, and they are created again exactly after it, also when it fails or is
// cancelled. The run says which were off and for how long.
class UserdataSynchronizer : public TransformEngine, public ISynchronize {
public:
  // Rows of one INSERT statement of the generated script are added up to this many bytes of SQL.
  static constexpr std::size_t INSERT_BYTES = 1 << 20;
  // Rows kept for the preview, per side and table, and differences.
  static constexpr unsigned PREVIEW_ROWS = 1000;

  // Null (with a critical message) without an option map.
  static std::shared_ptr<UserdataSynchronizer> create(std::shared_ptr<TransformOptions> options);
  ~UserdataSynchronizer() override;

  // Makes both data sets and reads them; throws the first read failure.
  void initialize() override;
  // The first rows that differ, per table that has any, with their versions (2 delete, 8 update, 4
  // insert).
  SyncPreview preview() override;
  std::vector<std::string> generate() override;
  // The statements generate() gives, handed to `each` one at a time, so that a long script goes
  // to a file rather than into memory.
  void generate_to(const std::function<void(std::string&&)>& each);

  // What the comparison found for one compared table.
  struct TableSummary {
    std::string source;  // the table's name in the source schema
    std::string target;  // and in the target schema
    std::size_t inserts = 0, updates = 0, deletes = 0, identical = 0;
    // Rows that differ by a kind of change switched off in the options: left as they are.
    std::size_t switched_off = 0;
    // The first PREVIEW_ROWS rows that differ (the preview's table; null when none differ), and the
    // first PREVIEW_ROWS rows of each side, in key order.
    Glib::RefPtr<model::data::TableModel> differences, source_rows, target_rows;
  };
  // One entry per compared table, in the source's order; empty before initialize().
  std::vector<TableSummary> summaries() const;

  // Target tables whose differences generate() and handle() leave alone, though compared.
  void set_excluded(std::set<std::string> targets) { m_excluded = std::move(targets); }
  // Kinds of change (row versions or'ed: ROW_DELETED, ROW_UPDATED, ROW_INSERTED) that generate()
  // and handle() leave out, per target table; the rows so left out are not counted as failures.
  void set_left_out(std::map<std::string, int> versions) { m_left_out = std::move(versions); }

  // Applies the differences of each table that has any, one counted step per table, all of them
  // announced at the start. Nothing compared (no table pair in common) is a failed run.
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
  struct Compared;
  struct Told;
  // Reads and compares one table pair.
  void compare(Compared& compared, const Connection& source_side);
  // Finds the compared tables that have triggers in the target.
  void find_target_triggers(const std::string& target_schema);
  // The kinds of change (row versions or'ed) that "OPTION|RESULT|DELETE", "|INSERT" and "|UPDATE"
  // switch off; an absent key leaves its kind on. With a table's left-out kinds too.
  int switched_off() const;
  int skipped_for(const Compared& compared) const;
  // Writes one table and reads it back; the failure that stopped it, or empty.
  std::string write_table(Compared& compared, Told& told, bool triggers_off, std::size_t& statement_bytes);
  // Compares a written table again and tells the rows that read back otherwise.
  void read_back(ReadBack& back, Compared& compared, Told& told);
  // The connection the source is read on: the source's own, or a session of its own when the target
  // is the same connection (two streams cannot share one).
  Connection source_reader();
  // Reports rows read or written while a table is worked on, at most a few times a second.
  void tell_activity(const std::string& text);
  void tell_pairs(const std::vector<Told>& told);

  std::shared_ptr<model::data::DataSetModel> m_dataset_source;
  std::shared_ptr<model::data::DataSetModel> m_dataset_target;
  std::set<std::string> m_excluded;
  std::map<std::string, int> m_left_out;
  // One per compared table pair, in the source's order; their differences in one temporary file.
  std::vector<std::unique_ptr<Compared>> m_compared;
  std::shared_ptr<DifferenceSpill> m_spill;
  Connection m_source_copy;
  std::int64_t m_told_at = 0;
  std::vector<std::pair<std::string, std::vector<std::string>>> m_target_triggers;
};

}  // namespace orvandel::vossa::transform
