#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vossa/transform/isynchronize.hpp"
#include "vossa/transform/transform_engine.hpp"

namespace orvandel::model::meta {
class MetaObject;
class MetaSchema;
}  // namespace orvandel::model::meta
namespace orvandel::model::transform {
class Patcher;
}

namespace orvandel::vossa::transform {

// Brings the structure of a target schema in line with a source schema for the objects selected:
// tables only in the source are created, tables that differ altered, tables only in the target
// dropped; views, routines and events are created, replaced or dropped likewise.
//
// Keys read: "OPTION|SOURCE|DATABASE", "OPTION|SOURCE|SCHEMA", "OPTION|TARGET|DATABASE",
// "OPTION|TARGET|SCHEMA" (a schema defaults to its database), "OPTION|RESULT|CONTINUE", and one
// selection key "OPTION|<KIND>|<name>" per object (KIND: TABLE, VIEW, FUNCTION, PROCEDURE, EVENT),
// whose presence puts the object into the script.
//
// The comparison is written on the source schema (preview() hands it back on the target schema):
// its difference map holds, under "tables.<name>",
// "views.<name>", "routines.<name>" and "events.<name>", 2 for an object only in the target (to drop),
// 4 for one only in the source (to create) and 8 for one that differs (to alter or replace). Both
// schemas are compared as they would stand in the target schema: names of the source schema in views
// and foreign keys read as the target's, and table statistics (AUTO_INCREMENT, AVG_ROW_LENGTH) left
// out.
class StructureSynchronizer : public TransformEngine, public ISynchronize {
public:
  // Null (with a critical message) without an option map.
  static std::shared_ptr<StructureSynchronizer> create(std::shared_ptr<TransformOptions> options);
  ~StructureSynchronizer() override;

  // One object of a comparison, in either schema or both.
  struct Difference {
    std::string group;  // "tables", "views", "routines" or "events"
    std::string name;
    // 1 the same on both sides, 2 only in the target, 4 only in the source, 8 different.
    int state = 0;
    std::shared_ptr<model::meta::MetaObject> source;  // null when only in the target
    std::shared_ptr<model::meta::MetaObject> target;  // null when only in the source
  };

  // Makes both schemas and loads them, the source first; throws the first load failure.
  void initialize() override;
  // Compares both schemas, reloaded unless initialize() has just loaded them (made first when it has
  // not run); the target schema, whose difference map carries the state of each object as the
  // comparison found it.
  SyncPreview preview() override;
  // Reloads both schemas, compares them and builds the script: tables, then views, routines and
  // events; within a group the creates and alters in the source's order, then the drops.
  std::vector<std::string> generate() override;
  // Runs the script of a fresh generate(), one statement at a time. Foreign keys it adds to tables
  // that keep their rows are added with the checks off: each one that rows break (or that cannot
  // be checked) is then told as a warning, with the number of rows and a query that lists them.
  void handle() override;

  // Every object of the last comparison: the source's objects of each group in their order, then the
  // target's objects the source lacks; empty before one.
  std::vector<Difference> differences() const;
  // The statements that bring one object of the last comparison in line (empty when it is the same),
  // as generate() writes them for it.
  std::vector<std::string> script_of(const Difference& difference) const;

  // As last loaded; null before initialize().
  std::shared_ptr<model::meta::MetaSchema> get_schema_source() const { return m_schema_source; }
  std::shared_ptr<model::meta::MetaSchema> get_schema_target() const { return m_schema_target; }

protected:
  explicit StructureSynchronizer(std::shared_ptr<TransformOptions> options);

private:
  // One selected object of a comparison with the statements that bring it in line.
  struct Step {
    Difference difference;
    std::vector<std::string> statements;
  };
  // A foreign key the script adds to a table of the target schema.
  struct NewKey {
    std::string name;
    std::string schema;
    std::string table;
    std::vector<std::string> columns;
    std::string refer_schema;
    std::string refer_table;
    std::vector<std::string> refer_columns;
  };

  // Reloads both schemas, compares them and lists the selected objects that differ, in the order
  // generate() writes them.
  std::vector<Step> plan();
  std::vector<NewKey> new_keys(const Difference& difference) const;
  // SELECT `what` of the child rows whose columns are all set and match no parent row.
  std::string unmatched_rows(const NewKey& key, const std::string& what) const;
  // Warns of each key that rows break; how many did.
  std::size_t check_keys(const std::vector<NewKey>& keys);
  void load();
  int compare();
  int state_of(const std::string& group, const std::string& name) const;

  std::shared_ptr<model::transform::Patcher> m_patcher;
  std::shared_ptr<model::meta::MetaSchema> m_schema_source;
  std::shared_ptr<model::meta::MetaSchema> m_schema_target;
  bool m_fresh = false;  // loaded by initialize() and not compared since
};

}  // namespace orvandel::vossa::transform
