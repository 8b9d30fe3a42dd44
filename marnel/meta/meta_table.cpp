/*
 * Models a table as five child lists that clone, reset and reset_partial all reach through
 * child_lists; a list left out there would be neither copied nor cleared. Each list is also
 * registered as a container property under the same name.
 */
#include "marnel/meta/meta_table.hpp"

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_constraint.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_rule.hpp"
#include "marnel/meta/meta_support.hpp"
#include "marnel/meta/meta_trigger.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaTable::class_info() {
  static const ClassInfo info = ClassBuilder<MetaTable, MetaObject>("OrvandelModelMetaMetaTable")
                                    .container("columns", &MetaTable::m_columns)
                                    .container("indexes", &MetaTable::m_indexes)
                                    .container("constraints", &MetaTable::m_constraints)
                                    .container("triggers", &MetaTable::m_triggers)
                                    .container("rules", &MetaTable::m_rules)
                                    .build();
  return info;
}

std::shared_ptr<MetaTable> MetaTable::create() { return std::make_shared<MetaTable>(); }

std::shared_ptr<MetaTable> MetaTable::create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name, const MetaBatch* batch) {
  // Without a batch, the object gets its own make_shared allocation.
  return make_named<MetaTable>(database, schema, name, batch);
}

std::shared_ptr<MetaColumn> MetaTable::new_column(const std::string& name, int data_type) {
  auto column = MetaColumn::create_with_type(name, data_type, {});
  column->set_database(get_database());
  column->set_schema(get_schema());
  // The table and the caller share this one column, so later edits through the returned pointer
  // show in the list. A second call with the same name appends another column.
  m_columns.push_back(column);
  return column;
}

void MetaTable::reset_partial(DbObject kind) {
  for (const ChildList& list : child_lists()) {
    MetaList kept;
    // Keeps the survivors in their old order: from a foreign key, a check and a unique constraint,
    // removing the check's kind leaves the other two. Null entries go too, and the FILLED mark
    // stays.
    for (const auto& child : list.items(*this))
      if (child && child->character() != kind) kept.push_back(child);
    list.assign(*this, kept);
  }
}

const std::vector<ChildList>& MetaTable::child_lists() const {
  static const std::vector<ChildList> lists = {
      child_list("columns", &MetaTable::m_columns),
      child_list("indexes", &MetaTable::m_indexes),
      child_list("constraints", &MetaTable::m_constraints),
      child_list("triggers", &MetaTable::m_triggers),
      child_list("rules", &MetaTable::m_rules),
  };
  return lists;
}

}  // namespace orvandel::model::meta
