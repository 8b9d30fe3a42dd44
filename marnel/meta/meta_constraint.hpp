#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A table constraint. The table's constraint list holds foreign keys, checks, unique and exclusion
// constraints; a plain instance stands for a constraint of no more specific kind.
class MetaConstraint : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaConstraint> create();
  static std::shared_ptr<MetaConstraint> create_with_names(const std::string& database, const std::string& schema,
                                                           const std::string& name);

  DbObject character() const override { return DbObject::CONSTRAINT; }
};

}  // namespace orvandel::model::meta
