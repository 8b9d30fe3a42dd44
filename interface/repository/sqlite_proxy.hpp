/*
 * Overrides the step in which DatabaseProxy fills a schema's classifier list, giving SQLite a
 * variant of its own.
 */
#pragma once

#include "interface/repository/database_proxy.hpp"

namespace orvandel::interface::repository {

// Tables and views only.
class SQLiteProxy : public DatabaseProxy {
public:
  void build_classifier(const orvandel::model::meta::MetaSchema& schema,
                        orvandel::model::meta::MetaList& list) override;
};

}  // namespace orvandel::interface::repository
