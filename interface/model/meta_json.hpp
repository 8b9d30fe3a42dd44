#pragma once

#include <memory>

#include "interface/model/content_tree.hpp"

typedef struct _JsonBuilder JsonBuilder;

namespace orvandel::model::core {
class ClassInfo;
class Object;
}  // namespace orvandel::model::core
namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::model {

// The JSON form in which a model file keeps the table or view behind an entity: the object's
// properties, and each of its ordered child lists (columns, indexes, constraints, ...) as an array
// of child objects, each naming its class in "class".
class MetaJson {
public:
  MetaJson() = delete;

  // Writes `object` as one JSON object where the builder expects a value.
  static void write(JsonBuilder* builder, const ::orvandel::model::meta::MetaObject& object);
  // A new object of class `expected` (or of the subclass the member "class" names) read from
  // `json`; children of classes that cannot be made are left out.
  static std::shared_ptr<::orvandel::model::meta::MetaObject> read(ContentValue json,
                                                                   const ::orvandel::model::core::ClassInfo& expected);
  // Sets the properties of `object` its class has from the members of `json` of the same names,
  // in the order they come, as the serialisation contract reads them ("class" is no property).
  static void read_properties(ContentValue json, ::orvandel::model::core::Object& object);
};

}  // namespace orvandel::interface::model
