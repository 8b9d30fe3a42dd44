#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_constraint.hpp"

namespace orvandel::model::meta {

// A check constraint: its expression and whether the server enforces it (on by default, as a new
// check is).
class MetaCheck : public MetaConstraint {
  ORVANDEL_OBJECT_CLASS
public:
  MetaCheck();
  static std::shared_ptr<MetaCheck> create();
  static std::shared_ptr<MetaCheck> create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name, const std::string& check);

  DbObject character() const override { return DbObject::CHECK; }

  ORVANDEL_PROPERTY(std::string, check)
  ORVANDEL_PROPERTY(bool, enforced)
};

}  // namespace orvandel::model::meta
