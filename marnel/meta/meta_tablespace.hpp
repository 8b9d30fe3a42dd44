/*
 * Models a tablespace as a meta object that adds no property of its own; since its kind is not
 * TABLE, the patcher files its attribute differences under "attributes.".
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A tablespace; its engine-specific settings are attributes.
class MetaTablespace : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaTablespace> create();
  static std::shared_ptr<MetaTablespace> create_with_names(const std::string& database, const std::string& schema,
                                                           const std::string& name);

  DbObject character() const override { return DbObject::TABLESPACE; }
};

}  // namespace orvandel::model::meta
