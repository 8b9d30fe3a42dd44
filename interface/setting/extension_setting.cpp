/*
 * Gives the loaded plugins text a typed accessor pair and the key "loaded-plugins", so it can be
 * carried along by key.
 */
#include "interface/setting/extension_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& ExtensionSetting::class_info() {
  // One description serves all objects of the class; it is built on first use.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<ExtensionSetting>("OrvandelInterfaceSettingExtensionSetting")
          .property("loaded-plugins", &ExtensionSetting::get_loaded_plugins, &ExtensionSetting::set_loaded_plugins)
          .build();
  return info;
}

ExtensionSetting::ExtensionSetting() = default;

std::shared_ptr<ExtensionSetting> ExtensionSetting::create() { return std::make_shared<ExtensionSetting>(); }

}  // namespace orvandel::interface::setting
