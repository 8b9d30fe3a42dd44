/*
 * Describes a user account as a relation, which is what lets the patcher reach its privilege map
 * and compare it under "privileges." next to the attributes.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_relation.hpp"

namespace orvandel::model::meta {

// A user account.
class MetaUser : public MetaRelation {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaUser> create();
  static std::shared_ptr<MetaUser> create_with_names(const std::string& database, const std::string& schema,
                                                     const std::string& name);

  DbObject character() const override { return DbObject::USER; }
};

}  // namespace orvandel::model::meta
