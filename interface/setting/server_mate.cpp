/*
 * Makes entries stamped with the local time of construction, either blank or filled with the given
 * uuid, provider and title.
 */
#include "interface/setting/server_mate.hpp"

namespace orvandel::interface::setting {

// The provider stays "UNKNOWN" until set; set_activated replaces the time for an entry read from a
// file.
ServerMate::ServerMate() : m_activated(Glib::DateTime::create_now_local()) {}

ServerMate::ServerMate(const std::string& uuid, const std::string& provider, const std::string& title)
    : m_uuid(uuid), m_provider(provider), m_title(title), m_activated(Glib::DateTime::create_now_local()) {}

std::shared_ptr<ServerMate> ServerMate::create() { return std::make_shared<ServerMate>(); }

std::shared_ptr<ServerMate> ServerMate::create_with_data(const std::string& uuid, const std::string& provider,
                                                         const std::string& title) {
  return std::make_shared<ServerMate>(uuid, provider, title);
}

}  // namespace orvandel::interface::setting
