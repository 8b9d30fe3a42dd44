#pragma once

#include <memory>
#include <string>

#include "interface/assistant/iassistantable.hpp"
#include "interface/assistant/open_ai_message.hpp"

namespace orvandel::interface::assistant {

// The AI side of an editor whose definition is SQL (a routine, a view): its conversation with the
// answers still streaming and their body builder, the text attached to its questions, and the
// "AI actions" in the definition editor's context menu. The editor gives its connection, its
// definition editor and its message view; the answers of the in-place commands go to those two.
class AssistableEditor : public IAssistantable {
public:
  // The AI settings of the user settings, as they are now.
  std::shared_ptr<setting::AssistantSetting> get_setting() const override;
  Conversation& get_pending() override { return m_pending; }
  Conversation& get_conversation() override { return m_conversation; }
  OpenAIMessage& get_openai_message() override { return m_openai_message; }

  const std::string& get_introduction() const { return m_introduction; }
  void set_introduction(const std::string& introduction) { m_introduction = introduction; }

protected:
  AssistableEditor() = default;

private:
  std::string m_introduction;
  Conversation m_conversation;
  Conversation m_pending;
  OpenAIMessage m_openai_message{m_conversation};
};

}  // namespace orvandel::interface::assistant
