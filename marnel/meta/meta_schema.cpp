/*
 * Models a schema as five child lists, each described twice: as a container property in the class
 * info and as an entry of child_lists. Clone and reset walk the second description, so a new list
 * has to appear in both.
 */
#include "marnel/meta/meta_schema.hpp"

#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_support.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaSchema::class_info() {
  static const ClassInfo info = ClassBuilder<MetaSchema, MetaObject>("OrvandelModelMetaMetaSchema")
                                    .container("tables", &MetaSchema::m_tables)
                                    .container("views", &MetaSchema::m_views)
                                    .container("miews", &MetaSchema::m_miews)
                                    .container("routines", &MetaSchema::m_routines)
                                    .container("events", &MetaSchema::m_events)
                                    .build();
  return info;
}

std::shared_ptr<MetaSchema> MetaSchema::create() { return std::make_shared<MetaSchema>(); }

std::shared_ptr<MetaSchema> MetaSchema::create_with_names(const std::string& database, const std::string& name) {
  // A schema's name also fills its schema field: database main and name shop give main, shop,
  // shop.
  return make_named<MetaSchema>(database, name, name);
}

const std::vector<ChildList>& MetaSchema::child_lists() const {
  // One table serves every schema, as its entries hold member pointers, not objects.
  static const std::vector<ChildList> lists = {
      child_list("tables", &MetaSchema::m_tables), child_list("views", &MetaSchema::m_views),
      child_list("miews", &MetaSchema::m_miews),   child_list("routines", &MetaSchema::m_routines),
      child_list("events", &MetaSchema::m_events),
  };
  return lists;
}

}  // namespace orvandel::model::meta
