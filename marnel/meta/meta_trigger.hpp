#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A trigger on `target` (a table name as stored). `timing` is "BEFORE" or "AFTER", `event` the
// statement kind, `for_each` the row orientation; `order` ("FOLLOWS", "PRECEDES" or empty) places it
// relative to `order_trigger`. `body` is the bare statement, without BEGIN and END.
class MetaTrigger : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaTrigger> create();
  static std::shared_ptr<MetaTrigger> create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name);
  static std::shared_ptr<MetaTrigger> create_with_body(const std::string& database, const std::string& schema,
                                                       const std::string& name, const std::string& body);

  DbObject character() const override { return DbObject::TRIGGER; }

  ORVANDEL_PROPERTY(std::string, target)
  ORVANDEL_PROPERTY(std::string, definer)
  ORVANDEL_PROPERTY(std::string, timing)
  ORVANDEL_PROPERTY(std::string, event)
  ORVANDEL_PROPERTY(std::string, for_each)
  ORVANDEL_PROPERTY(std::string, order)
  ORVANDEL_PROPERTY(std::string, order_trigger)
  ORVANDEL_PROPERTY(std::string, body)
};

}  // namespace orvandel::model::meta
