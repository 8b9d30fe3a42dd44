#pragma once

#include <memory>

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::model::core {
class ClassInfo;
}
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
  static std::shared_ptr<::orvandel::model::meta::MetaObject> read(JsonObject* json,
                                                                   const ::orvandel::model::core::ClassInfo& expected);
};

}  // namespace orvandel::interface::model
