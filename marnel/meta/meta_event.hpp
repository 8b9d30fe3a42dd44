#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A scheduled event. `schedule` is one text in the server's syntax ("AT '...'" or
// "EVERY 1 DAY STARTS '...'"); `kind` the event type ("ONE TIME", "RECURRING"); `state` and
// `completion` as the server writes them.
class MetaEvent : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaEvent> create();
  static std::shared_ptr<MetaEvent> create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name);

  DbObject character() const override { return DbObject::EVENT; }

  ORVANDEL_PROPERTY(std::string, definer)
  ORVANDEL_PROPERTY(std::string, kind)
  ORVANDEL_PROPERTY(std::string, schedule)
  ORVANDEL_PROPERTY(std::string, state)
  ORVANDEL_PROPERTY(std::string, completion)
  ORVANDEL_PROPERTY(std::string, body)
};

}  // namespace orvandel::model::meta
