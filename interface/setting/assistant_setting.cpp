#include "interface/setting/assistant_setting.hpp"

#include <json-glib/json-glib.h>

namespace orvandel::interface::setting {

const model::core::ClassInfo& AssistantSetting::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<AssistantSetting>("OrvandelInterfaceSettingAssistantSetting").build();
  return info;
}

AssistantSetting::~AssistantSetting() {
  if (m_members) json_object_unref(m_members);
}

std::shared_ptr<AssistantSetting> AssistantSetting::create() { return std::make_shared<AssistantSetting>(); }

void AssistantSetting::set_members(JsonObject* members) {
  if (members) json_object_ref(members);
  if (m_members) json_object_unref(m_members);
  m_members = members;
}

}  // namespace orvandel::interface::setting
