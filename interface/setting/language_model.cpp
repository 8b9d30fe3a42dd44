/*
 * Describes one AI model as named properties and moves them to and from JSON through SectionJson.
 * Members that reading does not recognise are kept in m_unknown and written after the known ones,
 * so they outlast a load and a save.
 */
#include "interface/setting/language_model.hpp"

#include "interface/setting/section_json.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& LanguageModel::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<LanguageModel>("OrvandelInterfaceSettingLanguageModel")
          .property("name", &LanguageModel::get_name, &LanguageModel::set_name)
          .property("version", &LanguageModel::get_version, &LanguageModel::set_version)
          .property("max-input-tokens", &LanguageModel::get_max_input_tokens, &LanguageModel::set_max_input_tokens)
          .property("max-output-tokens", &LanguageModel::get_max_output_tokens, &LanguageModel::set_max_output_tokens)
          .build();
  return info;
}

LanguageModel::LanguageModel() : m_max_input_tokens(128000), m_max_output_tokens(128000) {}

std::shared_ptr<LanguageModel> LanguageModel::create() { return std::make_shared<LanguageModel>(); }

void LanguageModel::write_json(JsonBuilder* builder) const {
  SectionJson::write(builder, *this);
  SectionJson::write_members(builder, m_unknown);
}

std::shared_ptr<LanguageModel> LanguageModel::read_json(JsonObject* object, std::vector<std::string>* problems) {
  auto model = create();
  auto reading = SectionJson::read(object, *model);
  model->m_unknown = std::move(reading.unknown);
  // The caller's list is added to, not replaced, so the problems of several reads can gather in
  // one; null drops them.
  if (problems) problems->insert(problems->end(), reading.problems.begin(), reading.problems.end());
  return model;
}

std::shared_ptr<LanguageModel> LanguageModel::copy() const {
  auto model = create();
  // A property added to class_info() is copied with no change here; m_unknown is no property and
  // needs its own line.
  for (const auto* property : class_info().properties())
    if (property->writable()) property->set(*model, property->get(*this));
  model->m_unknown = m_unknown;
  return model;
}

}  // namespace orvandel::interface::setting
