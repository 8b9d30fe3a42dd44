/*
 * Creates the group nodes below a schema, each tagged with the kind of object it groups and the
 * schema's database and name. `factory` picks the proxy for a provider, and vendors extend
 * `build_classifier`, using the shared helper for routines where they need it.
 */
#include "interface/repository/database_proxy.hpp"

#include <glibmm/i18n.h>

#include "interface/repository/my_sql_proxy.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"

namespace orvandel::interface::repository {

using model::meta::DbObject;
using model::meta::MetaClassify;

namespace {
// Copies the pointers into a list of the base type. The objects themselves stay shared with the
// schema, so a change to one shows in both.
template <class T> model::meta::MetaList copy_of(const std::vector<std::shared_ptr<T>>& items) {
  return {items.begin(), items.end()};
}
}  // namespace

std::unique_ptr<DatabaseProxy> DatabaseProxy::factory(const std::string& provider) {
  if (provider == "MySQL") return std::make_unique<MySQLProxy>();
  return std::make_unique<DatabaseProxy>();
}

// Appends without clearing the list, so nodes the caller already put there stay in front. An
// override that calls this first keeps "Tables" and "Views" ahead of its own nodes.
void DatabaseProxy::build_classifier(const model::meta::MetaSchema& schema, model::meta::MetaList& list) {
  const auto& database = schema.get_database();
  const auto& name = schema.get_name();
  list.push_back(MetaClassify::create_with_array(DbObject::TABLE, database, name, _("Tables"), copy_of(schema.get_tables())));
  list.push_back(MetaClassify::create_with_array(DbObject::VIEW, database, name, _("Views"), copy_of(schema.get_views())));
}

void DatabaseProxy::append_functions_and_procedures(const model::meta::MetaSchema& schema, model::meta::MetaList& list) {
  // Both nodes start from the whole routine list; the classifier keeps the members of its kind.
  const auto routines = copy_of(schema.get_routines());
  list.push_back(MetaClassify::create_with_array(DbObject::FUNCTION, schema.get_database(), schema.get_name(),
                                                 _("Functions"), routines));
  list.push_back(MetaClassify::create_with_array(DbObject::PROCEDURE, schema.get_database(), schema.get_name(),
                                                 _("Procedures"), routines));
}

}  // namespace orvandel::interface::repository
