/*
 * Turns a log level into text: a name, a number or a colour, for example PLAIN into "plain", "1"
 * and "blue".
 */
#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {

std::string to_string(LogLevel level) {
  switch (level) {
    case LogLevel::RISKY: return "risky";
    case LogLevel::PLAIN: return "plain";
    case LogLevel::DEBUG: return "debug";
  }
  // Reached only by a value cast from outside the three enumerators, such as 7.
  return {};
}

std::string to_number(LogLevel level) { return std::to_string(static_cast<int>(level)); }

std::string to_color(LogLevel level) {
  switch (level) {
    case LogLevel::RISKY: return "red";
    case LogLevel::PLAIN: return "blue";
    case LogLevel::DEBUG: return "green";
  }
  return "black";
}

}  // namespace orvandel::vossa::contracts::log
