#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "interface/setting/section_json.hpp"
#include "marnel/core/object.hpp"

typedef struct _JsonBuilder JsonBuilder;
typedef struct _JsonObject JsonObject;

namespace orvandel::interface::setting {

class LanguageProvider;

// The AI section of the settings: the AI services the user set up, in the order shown, and the
// provider and model a request uses when it names none.
class AssistantSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  using Providers = std::vector<std::shared_ptr<LanguageProvider>>;

  AssistantSetting() = default;
  static std::shared_ptr<AssistantSetting> create();

  // The JSON object of the section (the member "assistant" of the settings file, and the form of
  // the model catalogue): its members into the object `builder` has open; read from one, adding
  // what could not be read to `problems` ("providers[0].timeout-in-seconds: why"). Members it does
  // not know, its providers' and their models' included, go back as they came.
  void write_json(JsonBuilder* builder) const;
  static std::shared_ptr<AssistantSetting> read_json(JsonObject* object, std::vector<std::string>* problems = nullptr);

  // The first provider whose name (title) is exactly `name` (`title`); null when none is.
  std::shared_ptr<LanguageProvider> get_provider(const std::string& name) const;
  std::shared_ptr<LanguageProvider> get_provider_with_title(const std::string& title) const;

  ORVANDEL_PROPERTY(std::string, default_provider)
  ORVANDEL_PROPERTY(std::string, default_model)
public:
  // Read and changed in place.
  Providers& get_providers() { return m_providers; }
  const Providers& get_providers() const { return m_providers; }
  void set_providers(Providers providers);
  // The providers or models on offer changed (one added, removed or renamed where the user sets
  // them up): choosers elsewhere offer them again.
  sigc::signal<void()>& signal_offer_changed() { return m_signal_offer_changed; }

private:
  Providers m_providers;
  SectionJson::Members m_unknown;
  sigc::signal<void()> m_signal_offer_changed;
};

}  // namespace orvandel::interface::setting
