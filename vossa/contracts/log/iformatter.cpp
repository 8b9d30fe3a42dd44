/*
 * Stamps a line with the current wall-clock time and leaves its layout to the subclass's
 * format_at.
 */
#include "vossa/contracts/log/iformatter.hpp"

#include <glib.h>

namespace orvandel::vossa::contracts::log {

std::string IFormatter::format(LogLevel level, std::string_view server, std::string_view name,
                               std::string_view message) const {
  std::string line;
  // format_at appends, so the line must start empty.
  format_at(line, g_get_real_time(), level, server, name, message);
  return line;
}

}  // namespace orvandel::vossa::contracts::log
