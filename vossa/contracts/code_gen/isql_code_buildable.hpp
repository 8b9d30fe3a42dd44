#pragma once

#include <string>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::contracts::code_gen {

// SQL statement templates for a database object. Part of the library's surface; nothing
// implements it yet.
class ISqlCodeBuildable {
public:
  virtual ~ISqlCodeBuildable() = default;

  virtual std::string build_table(const model::meta::MetaObject& object) = 0;
  virtual std::string build_select(const model::meta::MetaObject& object) = 0;
  virtual std::string build_update(const model::meta::MetaObject& object) = 0;
  virtual std::string build_delete(const model::meta::MetaObject& object) = 0;
  virtual std::string build_insert(const model::meta::MetaObject& object) = 0;
};

}  // namespace orvandel::vossa::contracts::code_gen
