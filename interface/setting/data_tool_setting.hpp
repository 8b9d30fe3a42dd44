#pragma once

#include <memory>
#include <string>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// The path of an external editor program.
class DataToolSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  DataToolSetting();
  static std::shared_ptr<DataToolSetting> create();

  ORVANDEL_PROPERTY(std::string, external_editor)
};

}  // namespace orvandel::interface::setting
