#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/setting/section_json.hpp"
#include "marnel/core/object.hpp"

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::interface::setting {

class LanguageModel;

// One AI service: its base address, its bearer key, the time a request may wait for it and its
// models, in the order the user sees them. The name is the service's key ("ollama", "deepseek"
// change the request form); the title is what the user reads.
//
// The key is held in plain text in memory and stored encrypted in the settings file.
class LanguageProvider : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  using Models = std::vector<std::shared_ptr<LanguageModel>>;

  LanguageProvider();
  static std::shared_ptr<LanguageProvider> create();

  // The JSON object of the provider, models included; the key goes out in its stored form. Reading
  // adds what could not be read to `problems` ("models[1].name: why"); members it does not know go
  // back as they came.
  void write_json(JsonBuilder* builder) const;
  static std::shared_ptr<LanguageProvider> read_json(JsonObject* object, std::vector<std::string>* problems = nullptr);
  // An independent copy made through the JSON form.
  std::shared_ptr<LanguageProvider> copy() const;

  ORVANDEL_PROPERTY(std::string, name)
  ORVANDEL_PROPERTY(std::string, title)
  ORVANDEL_PROPERTY(std::string, api_url)
  ORVANDEL_PROPERTY(std::string, api_key)
  ORVANDEL_PROPERTY(std::string, locale)
  ORVANDEL_PROPERTY(int, timeout_in_seconds)
  // A file of CA certificates that a service with a certificate of its own is checked against;
  // empty: the system's. Written only when set.
  ORVANDEL_PROPERTY(std::string, ca_file)
public:
  // Read and changed in place.
  Models& get_models() { return m_models; }
  const Models& get_models() const { return m_models; }
  void set_models(Models models);

private:
  Models m_models;
  SectionJson::Members m_unknown;
};

}  // namespace orvandel::interface::setting
