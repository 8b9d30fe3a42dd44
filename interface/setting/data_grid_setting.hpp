/*
 * Declares the option object of the data grids, with typed accessors for direct callers and
 * class_info for access by text key.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// Look and paging of the data grids; colours are CSS colour texts.
class DataGridSetting : public orvandel::model::core::Object {
  // Brings in the declaration of class_info, which the .cpp file defines.
  ORVANDEL_OBJECT_CLASS
public:
  DataGridSetting();
  static std::shared_ptr<DataGridSetting> create();

  // Each line supplies an m_ field with its get_ and set_ methods. A new property also needs an
  // entry in class_info before it can be reached by key.
  ORVANDEL_PROPERTY(unsigned, submit_mode)
  ORVANDEL_PROPERTY(int, records_limit)
  ORVANDEL_PROPERTY(std::string, font_with_size)
  ORVANDEL_PROPERTY(std::string, color_bg_dark)
  ORVANDEL_PROPERTY(std::string, color_bg_light)
  ORVANDEL_PROPERTY(std::string, color_bg_dirty)
  ORVANDEL_PROPERTY(std::string, color_text)
  ORVANDEL_PROPERTY(std::string, color_integer)
  ORVANDEL_PROPERTY(std::string, color_float)
  ORVANDEL_PROPERTY(std::string, color_datetime)
  ORVANDEL_PROPERTY(std::string, color_binary)
  ORVANDEL_PROPERTY(std::string, color_spatial)
  ORVANDEL_PROPERTY(std::string, color_compute)
  ORVANDEL_PROPERTY(std::string, color_others)
  ORVANDEL_PROPERTY(std::string, color_dbnull)
  ORVANDEL_PROPERTY(std::string, color_current)
};

}  // namespace orvandel::interface::setting
