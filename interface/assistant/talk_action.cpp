/*
 * Builds conversation messages, each stamped with the monotonic clock in microseconds at
 * construction; create hands them out as shared pointers, so text appended to a streamed answer
 * reaches whoever holds it.
 */
#include "interface/assistant/talk_action.hpp"

#include <glib.h>

namespace orvandel::interface::assistant {

TalkAction::TalkAction(std::string role, std::string content, std::string id)
    : m_id(std::move(id)),
      m_timestamp(g_get_monotonic_time()),
      m_role(std::move(role)),
      m_content(std::move(content)) {}

std::shared_ptr<TalkAction> TalkAction::create(const std::string& role, const std::string& content,
                                               const std::string& id) {
  return std::make_shared<TalkAction>(role, content, id);
}

}  // namespace orvandel::interface::assistant
