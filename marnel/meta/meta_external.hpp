#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_routine.hpp"

namespace orvandel::model::meta {

// A loadable function, implemented in a shared library on the server; its library and aggregate
// flag are the attributes "SONAME" and "AGGREGATE".
class MetaExternal : public MetaRoutine {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaExternal> create();
  static std::shared_ptr<MetaExternal> create_with_names(const std::string& database, const std::string& schema,
                                                         const std::string& name);

  DbObject character() const override { return DbObject::EXTERNAL; }
};

}  // namespace orvandel::model::meta
