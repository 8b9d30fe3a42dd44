#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A rewrite rule of a table: the event it answers and its definition, as written.
class MetaRule : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaRule> create();
  static std::shared_ptr<MetaRule> create_with_names(const std::string& database, const std::string& schema,
                                                     const std::string& name);

  DbObject character() const override { return DbObject::RULE; }

  ORVANDEL_PROPERTY(std::string, event)
  ORVANDEL_PROPERTY(std::string, definition)
};

}  // namespace orvandel::model::meta
