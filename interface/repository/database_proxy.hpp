#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {
class MetaSchema;
}

namespace orvandel::interface::repository {

// Builds the classifier nodes ("Tables", "Views", ...) that stand under a schema in the object
// tree. Each node holds a snapshot of the schema's members of its kind; the proxy keeps nothing.
class DatabaseProxy {
public:
  DatabaseProxy() = default;
  virtual ~DatabaseProxy() = default;
  static std::unique_ptr<DatabaseProxy> create() { return std::make_unique<DatabaseProxy>(); }

  // The proxy for a connection profile's provider: the MySQL one for exactly "MySQL", the plain
  // one for any other (or none).
  static std::unique_ptr<DatabaseProxy> factory(const std::string& provider);

  // Appends "Tables" and "Views", then whatever the vendor adds.
  virtual void build_classifier(const orvandel::model::meta::MetaSchema& schema, orvandel::model::meta::MetaList& list);

protected:
  static void append_functions_and_procedures(const orvandel::model::meta::MetaSchema& schema,
                                              orvandel::model::meta::MetaList& list);
};

}  // namespace orvandel::interface::repository
