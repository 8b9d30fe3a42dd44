#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/setting/section_json.hpp"
#include "marnel/core/object.hpp"

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::interface::setting {

// One model of an AI service. Requests carry only the name; the other fields are the user's notes
// edited on the preferences page.
class LanguageModel : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  LanguageModel();
  static std::shared_ptr<LanguageModel> create();

  // The JSON object of the model: its members into the object `builder` has open; read from one,
  // adding what could not be read to `problems`. Members it does not know go back as they came.
  void write_json(JsonBuilder* builder) const;
  static std::shared_ptr<LanguageModel> read_json(JsonObject* object, std::vector<std::string>* problems = nullptr);
  std::shared_ptr<LanguageModel> copy() const;

  ORVANDEL_PROPERTY(std::string, name)
  ORVANDEL_PROPERTY(std::string, version)
  ORVANDEL_PROPERTY(int, max_input_tokens)
  ORVANDEL_PROPERTY(int, max_output_tokens)
private:
  SectionJson::Members m_unknown;
};

}  // namespace orvandel::interface::setting
