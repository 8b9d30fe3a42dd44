#pragma once

#include <memory>
#include <string>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// The user data folder and the folder of the main log files.
class StorageSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  StorageSetting();
  static std::shared_ptr<StorageSetting> create();

  ORVANDEL_PROPERTY(std::string, user_data)
  ORVANDEL_PROPERTY(std::string, user_logs)
};

}  // namespace orvandel::interface::setting
