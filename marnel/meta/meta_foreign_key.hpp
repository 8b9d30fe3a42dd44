/*
 * Declares a foreign key as a MetaConstraint that holds both sides of the reference as text. The
 * referred table is given by schema and table name, with no pointer to a table object.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_constraint.hpp"

namespace orvandel::model::meta {

// A foreign key. Column lists are names joined by ",".
class MetaForeignKey : public MetaConstraint {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaForeignKey> create();
  static std::shared_ptr<MetaForeignKey> create_with_names(const std::string& database, const std::string& schema,
                                                           const std::string& name);

  DbObject character() const override { return DbObject::FOREIGN_KEY; }

  // As in SQL, the two column lists pair up by position: "a,b" with refer_columns "x,y" means a
  // refers to x and b to y, so reordering one list means reordering the other.
  ORVANDEL_PROPERTY(std::string, local_columns)
  ORVANDEL_PROPERTY(std::string, refer_schema)
  ORVANDEL_PROPERTY(std::string, refer_table)
  ORVANDEL_PROPERTY(std::string, refer_columns)
  ORVANDEL_PROPERTY(std::string, match_method)
  ORVANDEL_PROPERTY(std::string, update_action)
  ORVANDEL_PROPERTY(std::string, delete_action)
};

}  // namespace orvandel::model::meta
