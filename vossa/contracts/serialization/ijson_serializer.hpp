#pragma once

// json-glib's own typedefs, repeated so that this header needs none of json-glib.
typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::model::core {
class Object;
}

namespace orvandel::vossa::contracts::serialization {

// Writes an object's properties into JSON and reads them back. Implementers derive from
// model::core::Object; the defaults work on any object through its property table, so an
// implementer normally only adds its own extra members around them.
//
// The member names and value forms are part of saved file formats: one member per writable
// property, named as the property was declared ("line-width"); unsigned 64-bit values travel as
// their bits read as a signed number; date-times as ISO 8601 text.
class IJsonSerializer {
public:
  virtual ~IJsonSerializer() = default;

  // Appends one member per writable property of `object` to the object that `builder` has open;
  // it neither opens nor closes that object.
  virtual void serialize(JsonBuilder* builder, const model::core::Object& object);
  // Sets each writable property of `object` that a member of `json_object` names ("line_width"
  // and "line-width" alike); a member "class" and members without a property are ignored.
  virtual void deserialize(JsonObject* json_object, model::core::Object& object);

  // The default forms, also for objects that do not implement the interface.
  static void serialize_properties(JsonBuilder* builder, const model::core::Object& object);
  static void deserialize_properties(JsonObject* json_object, model::core::Object& object);
};

}  // namespace orvandel::vossa::contracts::serialization
