/*
 * Overrides how DatabaseProxy fills a schema's classifier list, so that callers holding the base
 * type get SQL Server's nodes.
 */
#pragma once

#include "interface/repository/database_proxy.hpp"

namespace orvandel::interface::repository {

// Tables, views, functions and procedures.
class SQLServerProxy : public DatabaseProxy {
public:
  void build_classifier(const orvandel::model::meta::MetaSchema& schema,
                        orvandel::model::meta::MetaList& list) override;
};

}  // namespace orvandel::interface::repository
