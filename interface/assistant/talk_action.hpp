#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvandel::interface::assistant {

// One message of a conversation with an AI service: the user's own (empty id) or a piece of an
// answer (the id of the service's answer objects), which grows as the answer streams in. The
// timestamp is the monotonic clock at creation and only orders the conversation.
class TalkAction {
public:
  TalkAction(std::string role, std::string content, std::string id);
  static std::shared_ptr<TalkAction> create(const std::string& role, const std::string& content, const std::string& id);

  void append(const std::string& text) { m_content += text; }

  const std::string& get_id() const { return m_id; }
  std::int64_t get_timestamp() const { return m_timestamp; }
  const std::string& get_role() const { return m_role; }
  const std::string& get_content() const { return m_content; }

private:
  std::string m_id;
  std::int64_t m_timestamp;
  std::string m_role;
  std::string m_content;
};

using Conversation = std::vector<std::shared_ptr<TalkAction>>;

}  // namespace orvandel::interface::assistant
