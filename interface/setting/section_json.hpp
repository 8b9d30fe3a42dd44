#pragma once

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::model::core {
class Object;
}

namespace orvandel::interface::setting {

// The JSON form of a settings section: one member per property, in declaration order, named as
// the property; a property at its declared default is left out, except text, which is always
// written. On reading, a member of the wrong JSON type is skipped and the property keeps its value.
class SectionJson {
public:
  SectionJson() = delete;

  // Appends the members to the object that `builder` has open.
  static void write(JsonBuilder* builder, const model::core::Object& section);
  static void read(JsonObject* json, model::core::Object& section);
};

}  // namespace orvandel::interface::setting
