#pragma once

#include <string>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::contracts::code_gen {

// Application code for a database object. Part of the library's surface; nothing implements it yet.
class IAppCodeBuildable {
public:
  virtual ~IAppCodeBuildable() = default;

  virtual std::string build_app_code(const model::meta::MetaObject& object) = 0;
};

}  // namespace orvandel::vossa::contracts::code_gen
