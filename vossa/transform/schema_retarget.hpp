#pragma once

#include <string>
#include <string_view>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::transform {

// Moves loaded meta objects into another schema, so that the scripts built from them create the
// objects there: the object and every child whose database or schema is `from` get `to`, a foreign key
// that refers to `from` refers to `to`, and a view's query names `to` wherever it named `from` (the
// server writes a view's tables with their schema when the session's database is another one).
class SchemaRetarget {
public:
  SchemaRetarget() = delete;

  static void move(model::meta::MetaObject& object, const std::string& from, const std::string& to);

  // `sql` with every backquoted qualifier `from` (a `from` followed by ".") written as `to`, or
  // removed when `to` is empty. String literals are left as they are.
  static std::string requalify(std::string_view sql, std::string_view from, std::string_view to);
};

}  // namespace orvandel::vossa::transform
