/*
 * Describes a unique constraint whose column list can be read, replaced through its property
 * setter or edited in place through a mutable reference.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_constraint.hpp"

namespace orvandel::model::meta {

// A unique constraint over `columns` (names, in key order).
class MetaUnique : public MetaConstraint {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaUnique> create();
  static std::shared_ptr<MetaUnique> create_with_names(const std::string& database, const std::string& schema,
                                                       const std::string& name);

  DbObject character() const override { return DbObject::UNIQUE; }

  ORVANDEL_PROPERTY(std::vector<std::string>, columns)

public:
  // Edits made through this reference bypass set_columns. The overload also makes a plain
  // &get_columns ambiguous, hence the const_getter in the class registration.
  std::vector<std::string>& get_columns() { return m_columns; }
};

}  // namespace orvandel::model::meta
