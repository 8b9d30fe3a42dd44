/*
 * Makes groups on the heap and renders one as a single line from its name and its servers' titles.
 */
#include "interface/setting/server_group.hpp"

#include <glibmm/ustring.h>

#include "marnel/setting/server.hpp"

namespace orvandel::interface::setting {

std::shared_ptr<ServerGroup> ServerGroup::create(const std::string& name) {
  return std::make_shared<ServerGroup>(name);
}

std::string ServerGroup::to_string() const {
  std::string titles;
  for (const auto& server : m_servers) titles += server->get_title() + ", ";
  // Drops the separator left after the last title: "a, b, " becomes "a, b".
  if (!titles.empty()) titles.resize(titles.size() - 2);
  return Glib::ustring::compose("ServerGroup %1 => %2", m_name, titles);
}

}  // namespace orvandel::interface::setting
