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
namespace orvandel::model::transform {
class Patcher;
}

namespace orvandel::vossa::transform {

// Brings the rows of the target schema's tables in line with the source schema's: rows only in the
// target are deleted, rows that differ updated, rows only in the source inserted.
//
// initialize() reads, for each table of the source schema that the target schema has too, the columns
// both tables have, in the target's column order, from both servers (each side in one consistent
// snapshot). Rows pair by the target's primary key, or by all their columns when it has none, in
// which case a changed row is deleted and inserted again. When the option map holds selection keys
// "OPTION|TABLE|<name>", only those tables are compared, each with the target table the key's value
// names (the table of the same name when the value is empty).
//
// Keys read: "OPTION|SOURCE|DATABASE", "OPTION|SOURCE|SCHEMA", "OPTION|TARGET|DATABASE",
// "OPTION|TARGET|SCHEMA" (a schema defaults to its database), "OPTION|TABLE|<name>",
// "OPTION|RESULT|CONTINUE".
//
// The patch of a table is its DELETE statements, then its UPDATE statements (one row each, found by
// the key), then multi-row INSERT statements; a statement that changes another number of rows than
// it is meant to fails the table. handle() sizes the INSERTs under the target's packet limit and
// sends the rows of a failed one again row by row, so that the row that failed is the one reported.
//
// The target's triggers may change the rows the patch writes: initialize() finds the compared
// tables that have triggers, and handle() says so before the first patch. After its patch a table
// is read back and compared again; rows that still differ from the source fail the table, counted
// as differences, not as done.
class UserdataSynchronizer : public TransformEngine, public ISynchronize {
public:
  // Rows of one INSERT statement of the generated script are added up to this many bytes of SQL.
  static constexpr std::size_t INSERT_BYTES = 1 << 20;

  // Null (with a critical message) without an option map.
  static std::shared_ptr<UserdataSynchronizer> create(std::shared_ptr<TransformOptions> options);
  ~UserdataSynchronizer() override;

  // Makes both data sets and reads them; throws the first read failure.
  void initialize() override;
  // The rows that differ, per table, with their versions (2 delete, 8 update, 4 insert); the data
  // sets are compared as they were read.
  SyncPreview preview() override;
  std::vector<std::string> generate() override;

  // What the comparison found for one compared table.
  struct TableSummary {
    std::string source;  // the table's name in the source schema
    std::string target;  // and in the target schema
    std::size_t inserts = 0, updates = 0, deletes = 0, identical = 0;
    // The rows that differ (the preview's table; null when none differ) and both sides as read.
    Glib::RefPtr<model::data::TableModel> differences, source_rows, target_rows;
  };
  // One entry per compared table, in the source's order; empty before initialize().
  std::vector<TableSummary> summaries() const;

  // Target tables whose differences generate() and handle() leave alone, though compared.
  void set_excluded(std::set<std::string> targets) { m_excluded = std::move(targets); }
  // Kinds of change (row versions or'ed: ROW_DELETED, ROW_UPDATED, ROW_INSERTED) that generate()
  // and handle() leave out, per target table; the rows so left out are not counted as failures.
  void set_left_out(std::map<std::string, int> versions) { m_left_out = std::move(versions); }

  // Applies the patch of each table that differs, one counted step per table.
  void handle() override;

  // The compared target tables that have triggers, each with its triggers' names, in name order.
  const std::vector<std::pair<std::string, std::vector<std::string>>>& get_target_triggers() const {
    return m_target_triggers;
  }

  std::shared_ptr<model::data::DataSetModel> get_dataset_source() const { return m_dataset_source; }
  std::shared_ptr<model::data::DataSetModel> get_dataset_target() const { return m_dataset_target; }

protected:
  explicit UserdataSynchronizer(std::shared_ptr<TransformOptions> options);

private:
  struct Patch;
  std::vector<Patch> build_patches() const;
  // The rows of the target table that still differ from the source's, read back after its patch.
  std::size_t count_differences(const std::string& table);

  std::shared_ptr<model::transform::Patcher> m_patcher;
  std::shared_ptr<model::data::DataSetModel> m_dataset_source;
  std::shared_ptr<model::data::DataSetModel> m_dataset_target;
  // The columns compared of each table, as the reading query lists them.
  std::map<std::string, std::string> m_columns;
  // The source table read for each target table.
  std::map<std::string, std::string> m_source_names;
  std::set<std::string> m_excluded;
  std::map<std::string, int> m_left_out;
  std::vector<std::pair<std::string, std::vector<std::string>>> m_target_triggers;
};

}  // namespace orvandel::vossa::transform
