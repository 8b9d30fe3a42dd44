/*
 * Holds the look and paging options of the data grids as named properties on a generic object. The
 * constructor fills in starting values, and class_info ties text keys to the typed getters and
 * setters, so code that knows only a key reaches the same fields as code that calls the accessors.
 */
#include "interface/setting/data_grid_setting.hpp"

namespace orvandel::interface::setting {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and later calls give the same object. C++ guards that first construction when several threads
// arrive together.
const model::core::ClassInfo& DataGridSetting::class_info() {
  // The compiler does not compare these keys with the texts used to look them up, so renaming a
  // key means changing its users too.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<DataGridSetting>("OrvandelInterfaceSettingDataGridSetting")
          .property("submit-mode", &DataGridSetting::get_submit_mode, &DataGridSetting::set_submit_mode)
          .property("records-limit", &DataGridSetting::get_records_limit, &DataGridSetting::set_records_limit)
          .property("font-with-size", &DataGridSetting::get_font_with_size, &DataGridSetting::set_font_with_size)
          .property("color-bg-dark", &DataGridSetting::get_color_bg_dark, &DataGridSetting::set_color_bg_dark)
          .property("color-bg-light", &DataGridSetting::get_color_bg_light, &DataGridSetting::set_color_bg_light)
          .property("color-bg-dirty", &DataGridSetting::get_color_bg_dirty, &DataGridSetting::set_color_bg_dirty)
          .property("color-text", &DataGridSetting::get_color_text, &DataGridSetting::set_color_text)
          .property("color-integer", &DataGridSetting::get_color_integer, &DataGridSetting::set_color_integer)
          .property("color-float", &DataGridSetting::get_color_float, &DataGridSetting::set_color_float)
          .property("color-datetime", &DataGridSetting::get_color_datetime, &DataGridSetting::set_color_datetime)
          .property("color-binary", &DataGridSetting::get_color_binary, &DataGridSetting::set_color_binary)
          .property("color-spatial", &DataGridSetting::get_color_spatial, &DataGridSetting::set_color_spatial)
          .property("color-compute", &DataGridSetting::get_color_compute, &DataGridSetting::set_color_compute)
          .property("color-others", &DataGridSetting::get_color_others, &DataGridSetting::set_color_others)
          .property("color-dbnull", &DataGridSetting::get_color_dbnull, &DataGridSetting::set_color_dbnull)
          .property("color-current", &DataGridSetting::get_color_current, &DataGridSetting::set_color_current)
          .build();
  return info;
}

// The dark and light backgrounds are only 5 percent opaque and the dirty one 30 percent, so what
// lies behind them still shows through. The text colours all start as opaque black, so values of
// different types look alike until one colour is changed.
DataGridSetting::DataGridSetting()
    : m_records_limit(1000),
      m_font_with_size("monospace 10"),
      m_color_bg_dark("rgba(0, 0, 0, 0.05)"),
      m_color_bg_light("rgba(255, 255, 255, 0.05)"),
      m_color_bg_dirty("rgba(245, 108, 108, 0.3)"),
      m_color_text("rgba(0, 0, 0, 1.0)"),
      m_color_integer("rgba(0, 0, 0, 1.0)"),
      m_color_float("rgba(0, 0, 0, 1.0)"),
      m_color_datetime("rgba(0, 0, 0, 1.0)"),
      m_color_binary("rgba(0, 0, 0, 1.0)"),
      m_color_spatial("rgba(0, 0, 0, 1.0)"),
      m_color_compute("rgba(0, 0, 0, 1.0)"),
      m_color_others("rgba(0, 0, 0, 1.0)"),
      m_color_dbnull("rgba(0, 0, 0, 1.0)"),
      m_color_current("rgba(204, 204, 204, 0.8)") {}

std::shared_ptr<DataGridSetting> DataGridSetting::create() { return std::make_shared<DataGridSetting>(); }

}  // namespace orvandel::interface::setting
