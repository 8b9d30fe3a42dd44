#pragma once

#include <memory>
#include <string>

#include <glibmm/datetime.h>

namespace orvandel::interface::setting {

// One recent or favourite entry: the uuid, provider and title of a profile as they were when the
// entry was made, and when that was.
class ServerMate {
public:
  ServerMate();
  ServerMate(const std::string& uuid, const std::string& provider, const std::string& title);
  static std::shared_ptr<ServerMate> create();
  static std::shared_ptr<ServerMate> create_with_data(const std::string& uuid, const std::string& provider,
                                                      const std::string& title);

  const std::string& get_uuid() const { return m_uuid; }
  void set_uuid(const std::string& uuid) { m_uuid = uuid; }
  const std::string& get_provider() const { return m_provider; }
  void set_provider(const std::string& provider) { m_provider = provider; }
  const std::string& get_title() const { return m_title; }
  void set_title(const std::string& title) { m_title = title; }
  const Glib::DateTime& get_activated() const { return m_activated; }
  void set_activated(const Glib::DateTime& activated) { m_activated = activated; }

private:
  std::string m_uuid;
  std::string m_provider = "UNKNOWN";
  std::string m_title;
  Glib::DateTime m_activated;
};

}  // namespace orvandel::interface::setting
