/*
 * Builds organizations and their one-line text form.
 */
#include "interface/setting/organization.hpp"

#include <glibmm/ustring.h>

#include "interface/setting/server_group.hpp"

namespace orvandel::interface::setting {

std::shared_ptr<Organization> Organization::create(const std::string& name) {
  return std::make_shared<Organization>(name);
}

std::string Organization::to_string() const {
  std::string names;
  for (const auto& group : m_groups) names += group->get_name() + ", ";
  // Cuts the last separator: "a, b, " becomes "a, b". Without the check, no groups would make 0 -
  // 2 wrap to a huge size.
  if (!names.empty()) names.resize(names.size() - 2);
  return Glib::ustring::compose("Organization %1 => %2", m_name, names);
}

}  // namespace orvandel::interface::setting
