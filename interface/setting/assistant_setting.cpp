/*
 * Keeps the list of language providers with the default provider and model, and turns them into
 * JSON and back. The two defaults are registered properties that SectionJson handles; the provider
 * list is not one, so it is written, read and announced by hand here. Members that reading does
 * not know are kept in m_unknown and written out again last.
 */
#include "interface/setting/assistant_setting.hpp"

#include <json-glib/json-glib.h>

#include "interface/setting/language_provider.hpp"
#include "interface/setting/section_json.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& AssistantSetting::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<AssistantSetting>("OrvandelInterfaceSettingAssistantSetting")
          .property("default-provider", &AssistantSetting::get_default_provider,
                    &AssistantSetting::set_default_provider)
          .property("default-model", &AssistantSetting::get_default_model, &AssistantSetting::set_default_model)
          .build();
  return info;
}

std::shared_ptr<AssistantSetting> AssistantSetting::create() { return std::make_shared<AssistantSetting>(); }

// Compares pointers, not contents: a list of new but equal objects counts as a change, while a
// provider edited in place and set again gives no notification.
void AssistantSetting::set_providers(Providers providers) {
  if (providers == m_providers) return;
  m_providers = std::move(providers);
  signal_notify().emit("providers");
}

void AssistantSetting::write_json(JsonBuilder* builder) const {
  SectionJson::write(builder, *this);
  json_builder_set_member_name(builder, "providers");
  json_builder_begin_array(builder);
  for (const auto& provider : m_providers) {
    json_builder_begin_object(builder);
    provider->write_json(builder);
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  SectionJson::write_members(builder, m_unknown);
}

std::shared_ptr<AssistantSetting> AssistantSetting::read_json(JsonObject* object, std::vector<std::string>* problems) {
  auto setting = create();
  auto reading = SectionJson::read(object, *setting);
  // SectionJson knows the registered properties alone, so it can report "providers" as unknown.
  // Kept there, the member would be written twice by write_json.
  std::erase_if(reading.unknown, [](const auto& member) { return member.first == "providers"; });
  setting->m_unknown = std::move(reading.unknown);
  if (problems) problems->insert(problems->end(), reading.problems.begin(), reading.problems.end());
  // A missing "providers", or one that is not an array, leaves the list empty and adds no problem.
  if (JsonNode* node = json_object_get_member(object, "providers"); node && JSON_NODE_HOLDS_ARRAY(node)) {
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      // Skipped elements still count in the index: in [7, {...}] the object becomes the first
      // provider, yet its problems are reported under "providers[1].".
      if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
      std::vector<std::string> found;
      setting->m_providers.push_back(LanguageProvider::read_json(json_node_get_object(element), &found));
      if (problems)
        for (const auto& problem : found) problems->push_back("providers[" + std::to_string(i) + "]." + problem);
    }
  }
  return setting;
}

std::shared_ptr<LanguageProvider> AssistantSetting::get_provider(const std::string& name) const {
  for (const auto& provider : m_providers)
    if (provider->get_name() == name) return provider;
  return nullptr;
}

std::shared_ptr<LanguageProvider> AssistantSetting::get_provider_with_title(const std::string& title) const {
  for (const auto& provider : m_providers)
    if (provider->get_title() == title) return provider;
  return nullptr;
}

}  // namespace orvandel::interface::setting
