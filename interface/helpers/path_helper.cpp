/*
 * Turns a name into one path component; separators are replaced before dots are stripped, so
 * "../a" becomes ".._a" and then "_a".
 */
#include "interface/helpers/path_helper.hpp"

namespace orvandel::interface::helpers {

std::string PathHelper::safe_component(const std::string& name) {
  std::string part;
  for (char c : name) part += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  const auto first = part.find_first_not_of('.');
  part.erase(0, first == std::string::npos ? part.size() : first);
  return part.empty() ? std::string("_") : part;
}

}  // namespace orvandel::interface::helpers
