/*
 * Holds a name and a list of shared groups, with plain access to both.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvandel::interface::setting {

// Enough for a vector of shared pointers; code that uses a group's members has to include its
// header itself.
class ServerGroup;

// A named set of groups of saved profiles.
class Organization {
public:
  using Groups = std::vector<std::shared_ptr<ServerGroup>>;

  Organization() = default;
  explicit Organization(const std::string& name) : m_name(name) {}
  static std::shared_ptr<Organization> create(const std::string& name = {});

  const std::string& get_name() const { return m_name; }
  void set_name(const std::string& name) { m_name = name; }
  // Lets callers edit the list in place; a copy of the organization would share the same group
  // objects.
  Groups& get_groups() { return m_groups; }
  const Groups& get_groups() const { return m_groups; }
  void set_groups(Groups groups) { m_groups = std::move(groups); }

  // "Organization <name> => <group>, <group>, ..."
  std::string to_string() const;

private:
  std::string m_name;
  Groups m_groups;
};

}  // namespace orvandel::interface::setting
