/*
 * Declares a constraint that keeps its elements as a list of texts, one string per element, rather
 * than as one joined string like the column lists of MetaForeignKey.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_constraint.hpp"

namespace orvandel::model::meta {

// An exclusion constraint: one entry per element, as written ("room WITH =").
class MetaExclude : public MetaConstraint {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaExclude> create();
  static std::shared_ptr<MetaExclude> create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name);

  DbObject character() const override { return DbObject::EXCLUDE; }

  ORVANDEL_PROPERTY(std::vector<std::string>, columns)

public:
  // Lets a caller append to the list in place. As an overload of the property's getter, it obliges
  // the class description to say which of the two it means.
  std::vector<std::string>& get_columns() { return m_columns; }
};

}  // namespace orvandel::model::meta
