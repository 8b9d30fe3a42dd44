#pragma once

#include "marnel/meta/db_object.hpp"

namespace orvandel::interface::contracts::ide {

// The object list of a workspace as the object tree sees it: which kind of object it lists now,
// whoever switched it there.
class IObjectList {
public:
  virtual ~IObjectList() = default;

  virtual orvandel::model::meta::DbObject get_kind() const = 0;
};

}  // namespace orvandel::interface::contracts::ide
