/*
 * Keeps one AI service's options and converts them to and from JSON. The properties named in
 * class_info() go through SectionJson, while the CA file and the models are not among them and are
 * written and read by hand. The key is encrypted on writing and decrypted on reading. copy() takes
 * the same path, so a field that write_json() and read_json() do not both handle is missing from a
 * copy.
 */
#include "interface/setting/language_provider.hpp"

#include <json-glib/json-glib.h>

#include "interface/setting/language_model.hpp"
#include "interface/setting/section_json.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::setting {

using vossa::helpers::PasswordHelper;

const model::core::ClassInfo& LanguageProvider::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<LanguageProvider>("OrvandelInterfaceSettingLanguageProvider")
          .property("name", &LanguageProvider::get_name, &LanguageProvider::set_name)
          .property("title", &LanguageProvider::get_title, &LanguageProvider::set_title)
          .property("api-url", &LanguageProvider::get_api_url, &LanguageProvider::set_api_url)
          .property("api-key", &LanguageProvider::get_api_key, &LanguageProvider::set_api_key)
          .property("locale", &LanguageProvider::get_locale, &LanguageProvider::set_locale)
          .property("timeout-in-seconds", &LanguageProvider::get_timeout_in_seconds,
                    &LanguageProvider::set_timeout_in_seconds)
          .build();
  return info;
}

LanguageProvider::LanguageProvider() : m_timeout_in_seconds(120) {}

std::shared_ptr<LanguageProvider> LanguageProvider::create() { return std::make_shared<LanguageProvider>(); }

void LanguageProvider::set_models(Models models) {
  // Pointers are compared, not contents: setting the same model objects in the same order is
  // silent, and a model edited in place through get_models() sends no notification from here.
  if (models == m_models) return;
  m_models = std::move(models);
  signal_notify().emit("models");
}

void LanguageProvider::write_json(JsonBuilder* builder) const {
  // The members in property order, the key in its stored form.
  auto stored = std::make_shared<LanguageProvider>();
  for (const auto* property : class_info().properties())
    if (property->writable()) property->set(*stored, property->get(*this));
  // The encrypted key goes into the scratch object alone, so this provider keeps its plain text
  // key while being written.
  stored->m_api_key = PasswordHelper::encrypt_text(m_api_key);
  SectionJson::write(builder, *stored);
  if (!m_ca_file.empty()) {
    json_builder_set_member_name(builder, "ca-file");
    json_builder_add_string_value(builder, m_ca_file.c_str());
  }
  json_builder_set_member_name(builder, "models");
  json_builder_begin_array(builder);
  for (const auto& model : m_models) {
    json_builder_begin_object(builder);
    model->write_json(builder);
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  SectionJson::write_members(builder, m_unknown);
}

std::shared_ptr<LanguageProvider> LanguageProvider::read_json(JsonObject* object, std::vector<std::string>* problems) {
  auto provider = create();
  auto reading = SectionJson::read(object, *provider);
  // Both are read by hand below. Left among the unknown members, they would be written a second
  // time by write_members().
  std::erase_if(reading.unknown,
                [](const auto& member) { return member.first == "models" || member.first == "ca-file"; });
  provider->m_unknown = std::move(reading.unknown);
  if (problems) problems->insert(problems->end(), reading.problems.begin(), reading.problems.end());
  // A key that an older file holds in the clear stays as it is and is encrypted at the next save.
  provider->m_api_key = PasswordHelper::decrypt_text(provider->m_api_key);
  if (JsonNode* node = json_object_get_member(object, "ca-file");
      node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
    provider->m_ca_file = json_node_get_string(node);
  if (JsonNode* node = json_object_get_member(object, "models"); node && JSON_NODE_HOLDS_ARRAY(node)) {
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
      std::vector<std::string> found;
      provider->m_models.push_back(LanguageModel::read_json(json_node_get_object(element), &found));
      // The index counts array elements, skipped ones included: if element 0 is a number and
      // element 1 a model with a bad name, the problem starts with "models[1]" though that model
      // is stored first.
      if (problems)
        for (const auto& problem : found) problems->push_back("models[" + std::to_string(i) + "]." + problem);
    }
  }
  return provider;
}

std::shared_ptr<LanguageProvider> LanguageProvider::copy() const {
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  write_json(builder);
  json_builder_end_object(builder);
  JsonNode* root = json_builder_get_root(builder);
  // The result must be read before the root is released, since the object belongs to the node.
  auto result = read_json(json_node_get_object(root));
  json_node_unref(root);
  g_object_unref(builder);
  return result;
}

}  // namespace orvandel::interface::setting
