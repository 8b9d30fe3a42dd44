/*
 * Looks options up with find, so asking for a missing key never inserts it.
 */
#include "vossa/contracts/data/option_map.hpp"

namespace orvandel::vossa::contracts::data {

std::string get_option(const OptionMap& options, const std::string& key, const std::string& fallback) {
  auto found = options.find(key);
  return found == options.end() ? fallback : found->second;
}

// With `absent` true, a present "TRUE" or empty text still gives false.
bool get_option_flag(const OptionMap& options, const std::string& key, bool absent) {
  auto found = options.find(key);
  return found == options.end() ? absent : found->second == "true";
}

}  // namespace orvandel::vossa::contracts::data
