#pragma once

#include <memory>

#include "marnel/core/object.hpp"

typedef struct _JsonObject JsonObject;

namespace orvandel::interface::setting {

// The AI section of the settings. Until the assistant's own record lands, the section keeps the
// members it was loaded with and writes them back unchanged, so no setting is lost on a save.
class AssistantSetting : public model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  AssistantSetting() = default;
  ~AssistantSetting() override;
  AssistantSetting(const AssistantSetting&) = delete;
  AssistantSetting& operator=(const AssistantSetting&) = delete;
  static std::shared_ptr<AssistantSetting> create();

  // The members as read (borrowed; null when none were read).
  JsonObject* get_members() const { return m_members; }
  // Keeps a reference to `members` (may be null).
  void set_members(JsonObject* members);

private:
  JsonObject* m_members = nullptr;
};

}  // namespace orvandel::interface::setting
