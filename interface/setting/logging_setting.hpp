#pragma once

#include <memory>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// Log file options: the largest file in MiB (0 stands for 1) and the lowest level written.
class LoggingSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  LoggingSetting();
  static std::shared_ptr<LoggingSetting> create();

  ORVANDEL_PROPERTY(unsigned, file_size_max)
  ORVANDEL_PROPERTY(int, logger_level)
};

}  // namespace orvandel::interface::setting
