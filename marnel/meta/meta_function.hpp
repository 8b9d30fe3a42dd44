/*
 * Declares the routine whose character() is FUNCTION; MetaClassify compares that value when it
 * picks the functions out of a mixed routine list.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_routine.hpp"

namespace orvandel::model::meta {

// A stored function.
class MetaFunction : public MetaRoutine {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaFunction> create();
  static std::shared_ptr<MetaFunction> create_with_names(const std::string& database, const std::string& schema,
                                                         const std::string& name);

  DbObject character() const override { return DbObject::FUNCTION; }
};

}  // namespace orvandel::model::meta
