/*
 * Publishes the two folder paths under the property names that the storage page binds its rows to.
 */
#include "interface/setting/storage_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& StorageSetting::class_info() {
  // Built on the first call and kept for the process, so the returned reference stays valid.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<StorageSetting>("OrvandelInterfaceSettingStorageSetting")
          .property("user-data", &StorageSetting::get_user_data, &StorageSetting::set_user_data)
          .property("user-logs", &StorageSetting::get_user_logs, &StorageSetting::set_user_logs)
          .build();
  return info;
}

StorageSetting::StorageSetting() = default;

std::shared_ptr<StorageSetting> StorageSetting::create() { return std::make_shared<StorageSetting>(); }

}  // namespace orvandel::interface::setting
