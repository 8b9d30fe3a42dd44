/*
 * Makes the external editor path available through typed accessors and under the text key
 * "external-editor".
 */
#include "interface/setting/data_tool_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& DataToolSetting::class_info() {
  // Built once, on the first call; later calls return the same object.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<DataToolSetting>("OrvandelInterfaceSettingDataToolSetting")
          .property("external-editor", &DataToolSetting::get_external_editor, &DataToolSetting::set_external_editor)
          .build();
  return info;
}

DataToolSetting::DataToolSetting() = default;

std::shared_ptr<DataToolSetting> DataToolSetting::create() { return std::make_shared<DataToolSetting>(); }

}  // namespace orvandel::interface::setting
