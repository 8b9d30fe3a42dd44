#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

class MetaColumn;
class MetaConstraint;
class MetaIndex;
class MetaRule;
class MetaTrigger;

// A table. Its attributes are the table options ("ENGINE", "ROW_FORMAT", "COLLATE", ...); its lists
// keep insertion order: columns, indexes (the primary key lives in the columns' flags), constraints
// (foreign keys, checks, unique and exclusion constraints), triggers and rules.
class MetaTable : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaTable> create();
  // With a batch, the object is made in its block (a listing of many).
  static std::shared_ptr<MetaTable> create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name, const MetaBatch* batch = nullptr);

  DbObject character() const override { return DbObject::TABLE; }

  std::vector<std::shared_ptr<MetaColumn>>& get_columns() { return m_columns; }
  const std::vector<std::shared_ptr<MetaColumn>>& get_columns() const { return m_columns; }
  std::vector<std::shared_ptr<MetaIndex>>& get_indexes() { return m_indexes; }
  const std::vector<std::shared_ptr<MetaIndex>>& get_indexes() const { return m_indexes; }
  std::vector<std::shared_ptr<MetaConstraint>>& get_constraints() { return m_constraints; }
  const std::vector<std::shared_ptr<MetaConstraint>>& get_constraints() const { return m_constraints; }
  std::vector<std::shared_ptr<MetaTrigger>>& get_triggers() { return m_triggers; }
  const std::vector<std::shared_ptr<MetaTrigger>>& get_triggers() const { return m_triggers; }
  std::vector<std::shared_ptr<MetaRule>>& get_rules() { return m_rules; }
  const std::vector<std::shared_ptr<MetaRule>>& get_rules() const { return m_rules; }

  // Appends a column of this table's database and schema and returns it.
  std::shared_ptr<MetaColumn> new_column(const std::string& name, int data_type);
  // Removes the children of one kind only (the checks, say), from whichever list holds them.
  void reset_partial(DbObject kind);

  const std::vector<ChildList>& child_lists() const override;

private:
  std::vector<std::shared_ptr<MetaColumn>> m_columns;
  std::vector<std::shared_ptr<MetaIndex>> m_indexes;
  std::vector<std::shared_ptr<MetaConstraint>> m_constraints;
  std::vector<std::shared_ptr<MetaTrigger>> m_triggers;
  std::vector<std::shared_ptr<MetaRule>> m_rules;
};

}  // namespace orvandel::model::meta
