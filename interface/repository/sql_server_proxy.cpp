/*
 * Builds the classifier nodes of a SQL Server schema: the common DatabaseProxy ones first, then
 * functions and procedures appended.
 */
#include "interface/repository/sql_server_proxy.hpp"

#include "marnel/meta/meta_schema.hpp"

namespace orvandel::interface::repository {

void SQLServerProxy::build_classifier(const model::meta::MetaSchema& schema, model::meta::MetaList& list) {
  DatabaseProxy::build_classifier(schema, list);
  append_functions_and_procedures(schema, list);
}

}  // namespace orvandel::interface::repository
