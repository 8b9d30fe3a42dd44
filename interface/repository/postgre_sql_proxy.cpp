/*
 * Adds the PostgreSQL groups to the common ones, giving the order tables, views, materialized
 * views, functions, procedures.
 */
#include "interface/repository/postgre_sql_proxy.hpp"

#include <glibmm/i18n.h>

#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_view.hpp"

namespace orvandel::interface::repository {

void PostgreSQLProxy::build_classifier(const model::meta::MetaSchema& schema, model::meta::MetaList& list) {
  // The base call comes first because each step appends to the same list.
  DatabaseProxy::build_classifier(schema, list);
  // Materialized views have their own kind, which keeps this node apart from the plain "Views"
  // node.
  list.push_back(model::meta::MetaClassify::create_with_array(model::meta::DbObject::MATERIALIZED,
                                                              schema.get_database(), schema.get_name(),
                                                              _("Materialized views"),
                                                              {schema.get_miews().begin(), schema.get_miews().end()}));
  append_functions_and_procedures(schema, list);
}

}  // namespace orvandel::interface::repository
