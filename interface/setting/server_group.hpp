/*
 * Pairs a name with a list of shared server objects that callers may edit in place, since the
 * non-const accessor returns the list itself.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::setting {

// A named group of saved profiles.
class ServerGroup {
public:
  using Servers = std::vector<std::shared_ptr<orvandel::model::setting::Server>>;

  ServerGroup() = default;
  explicit ServerGroup(const std::string& name) : m_name(name) {}
  static std::shared_ptr<ServerGroup> create(const std::string& name = {});

  const std::string& get_name() const { return m_name; }
  void set_name(const std::string& name) { m_name = name; }
  // A reference into the group, valid while the group lives; set_servers replaces the contents
  // seen through it.
  Servers& get_servers() { return m_servers; }
  const Servers& get_servers() const { return m_servers; }
  void set_servers(Servers servers) { m_servers = std::move(servers); }

  // "ServerGroup <name> => <title>, <title>, ..."
  std::string to_string() const;

private:
  std::string m_name;
  Servers m_servers;
};

}  // namespace orvandel::interface::setting
