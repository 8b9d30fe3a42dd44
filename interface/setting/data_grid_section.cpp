/*
 * Ties the widgets of the data grid preferences page to the properties of the user's data grid
 * settings object.
 */
#include "interface/setting/data_grid_section.hpp"

#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::setting {

// Only hands over the template path; no widget is tied to a setting until bind() runs.
DataGridSection::DataGridSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/datagrid.ui") {}

// Needs settings that already hold a data grid object, as the pointer is dereferenced at once. A
// colour string such as "color-text" is passed as both widget id and property name, so rename it
// in template and settings together.
void DataGridSection::bind(UserSetting& settings) {
  auto& grid = *settings.get_datagrid();
  bind_combo("combo_submit_mode", grid, "submit-mode");
  bind_spin("spin_page_limit", grid, "records-limit");
  bind_font("btn_font_datagrid", grid, "font-with-size");
  // The colour buttons are named after the options they edit.
  for (const char* property : {"color-bg-dark", "color-bg-light", "color-bg-dirty", "color-text", "color-integer",
                               "color-float", "color-datetime", "color-binary", "color-spatial", "color-compute",
                               "color-others", "color-dbnull", "color-current"})
    bind_color(property, grid, property);
}

}  // namespace orvandel::interface::setting
