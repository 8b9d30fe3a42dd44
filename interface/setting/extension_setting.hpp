#pragma once

#include <memory>
#include <string>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// Carried in the settings file for other versions; nothing reads it.
class ExtensionSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  ExtensionSetting();
  static std::shared_ptr<ExtensionSetting> create();

  ORVANDEL_PROPERTY(std::string, loaded_plugins)
};

}  // namespace orvandel::interface::setting
