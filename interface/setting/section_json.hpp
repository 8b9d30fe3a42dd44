#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonNode JsonNode;
typedef struct _JsonObject JsonObject;

namespace orvandel::model::core {
class Object;
}

namespace orvandel::interface::setting {

// The JSON form of a settings section: one member per property, in declaration order, named as
// the property; a property at its declared default is left out, except text, which is always
// written.
//
// Reading takes what it can and says what it could not: a member of the wrong JSON type, a number
// the property cannot hold, or a text longer than the limit leaves the property as it was and is
// named among the problems; a member that names no property is kept (another version may have
// written it) and goes back into the file with the section.
class SectionJson {
public:
  SectionJson() = delete;

  using Members = std::vector<std::pair<std::string, std::shared_ptr<JsonNode>>>;
  struct Reading {
    Members unknown;
    // "name: why", one per member left out.
    std::vector<std::string> problems;
  };

  // Texts longer than this (bytes) are not taken from a file.
  static constexpr std::size_t TEXT_LIMIT = 65536;

  // Appends the members to the object that `builder` has open.
  static void write(JsonBuilder* builder, const ::orvandel::model::core::Object& section);
  static Reading read(JsonObject* json, ::orvandel::model::core::Object& section, std::size_t text_limit = TEXT_LIMIT);
  // Appends members kept from a file to the object that `builder` has open.
  static void write_members(JsonBuilder* builder, const Members& members);
  // The members of `json` whose names `known` does not hold, copied.
  template <class Known> static Members unknown_members(JsonObject* json, Known known);

  // "a: why; b: why", for a notice.
  static std::string describe(const std::vector<std::string>& problems);

private:
  static Members copy_members(JsonObject* json, bool (*known)(const char*, const void*), const void* data);
};

template <class Known> SectionJson::Members SectionJson::unknown_members(JsonObject* json, Known known) {
  return copy_members(
      json, [](const char* name, const void* data) { return (*static_cast<const Known*>(data))(name); }, &known);
}

}  // namespace orvandel::interface::setting
