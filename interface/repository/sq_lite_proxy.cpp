/*
 * Leaves the building of the classifier nodes wholly to the shared DatabaseProxy code, adding none
 * for SQLite.
 */
#include "interface/repository/sq_lite_proxy.hpp"

#include "marnel/meta/meta_schema.hpp"

namespace orvandel::interface::repository {

void SQLiteProxy::build_classifier(const model::meta::MetaSchema& schema, model::meta::MetaList& list) {
  DatabaseProxy::build_classifier(schema, list);
}

}  // namespace orvandel::interface::repository
