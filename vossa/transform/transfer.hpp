#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vossa/transform/transform_engine.hpp"

namespace orvandel::model::meta {
class MetaDatabase;
class MetaObject;
class MetaSchema;
class MetaTable;
class MetaTrigger;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::transform {

// Copies the selected schemas, tables and views of the source database, with their rows, to the
// target: loads the source's metadata, keeps and renames what the option map selects, optionally
// drops those objects on the target, creates them, copies the rows and creates the tables' triggers
// last, so that no trigger acts on the rows copied.
//
// Keys read ("<KIND>|<source name>|<WORD>", KIND being SCHEMA, TABLE or VIEW):
//   OPTION|SOURCE|DATABASE        the source database
//   OPTION|RESULT|CONTINUE        "true": a failed step is reported and the run goes on
//   OPTION|RESULT|DROP_OBJECT     "true": the selected objects are dropped on the target first
//   <KIND>|<name>|MODE            present: selected; "true": the object's other keys apply
//   SCHEMA|<name>|NAME            the schema's name on the target (with MODE "true")
//   OPTION|TARGET|SCHEMA, OPTION|TARGET|DATABASE   the target schema of every other selected schema
//   TABLE|<name>|NAME, VIEW|<name>|NAME   the object's name on the target
//   TABLE|<name>|FIELDS           "ALL" or "source=target;..." pairs: the columns kept, renamed
//   TABLE|<name>|BATCH            rows per page and per progress step (1000; below 1 means 1000)
//   TABLE|<name>|RECORDS          row conditions joined by ";", each copied on its own; empty: all
//   VIEW|<name>|VIEW2TABLE        "true": the view becomes a table of its rows on the target
//   VIEW|<name>|FIELDS            the columns of that table, as for a table
//
// Counted steps: each metadata load, each table or view tidied, each drop or create statement, each
// page of rows, each table at its end. Every statement of DDL runs on its own.
class Transfer : public TransformEngine {
public:
  // Null (with a critical message) without an option map.
  static std::shared_ptr<Transfer> create(std::shared_ptr<TransformOptions> options);

  // Nothing to prepare.
  void initialize() override;
  void handle() override;

  // The table's column names in order, joined by ", ".
  static std::string collect_columns_all(const model::meta::MetaTable& table);
  // The source (`left`) or target sides of a field mapping, joined by ", ".
  static std::string collect_columns_customize(const std::string& mapping, bool left);

protected:
  explicit Transfer(std::shared_ptr<TransformOptions> options);

private:
  struct Run;
  // A table (or a view copied as a table) whose rows go to the target, and how far they got.
  struct TableCopy {
    enum class State { NOT_STARTED, PARTIAL, COMPLETE };
    const model::meta::MetaSchema* schema = nullptr;
    const model::meta::MetaObject* object = nullptr;
    std::string kind;
    std::string target_schema;
    std::string target_table;
    State state = State::NOT_STARTED;
    std::uint64_t rows = 0;
  };

  // The schema of the target that the source schema `name` is copied into.
  std::string target_schema_of(const std::string& name) const;

  std::shared_ptr<model::meta::MetaDatabase> load_meta_data(Run& run);
  void do_restructure(Run& run, model::meta::MetaDatabase& database);
  void trim_tables(model::meta::MetaSchema& schema);
  void trim_views(Run& run, model::meta::MetaSchema& schema, const std::string& source_schema);
  // A view's columns as a table of the source schema (the server lists them like a table's).
  std::shared_ptr<model::meta::MetaTable> view_as_table(const std::string& schema, const std::string& view);
  void transfer_structure(Run& run, model::meta::MetaDatabase& database);
  // The tables whose rows the run copies, in the order it copies them.
  std::vector<TableCopy> planned_tables(const model::meta::MetaDatabase& source) const;
  void transfer_user_data(Run& run);
  void transfer_table(Run& run, TableCopy& table);
  // Lines that say, per target table, whether it is complete, partly written or not started.
  void report_tables(const Run& run);
  // The rows a partly copied table holds on the target.
  std::string written_rows(const TableCopy& table);
  void create_triggers(Run& run);
  // Runs one DDL statement; a failure is a counted step, a success one when `told`. False when the
  // run must stop.
  bool run_statement(Run& run, const std::string& sql, const char* what, bool told = true);
  // Runs a builder's statements as one step (one line) of an object; when the run stops at one, the
  // session settings the statements before it changed are put back.
  bool run_statements(Run& run, const std::vector<std::string>& statements, const char* what);
};

}  // namespace orvandel::vossa::transform
