/*
 * Looks the assistant settings up afresh at each call and answers null both when there are no user
 * settings and when fetching them throws.
 */
#include "interface/assistant/assistable_editor.hpp"

#include "interface/helpers/service_helper.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::assistant {

std::shared_ptr<setting::AssistantSetting> AssistableEditor::get_setting() const {
  try {
    auto settings = helpers::ServiceHelper::setting();
    return settings ? settings->get_assistant() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace orvandel::interface::assistant
