#pragma once

#include <string>

namespace orvandel::vossa::contracts::log {

// How verbose a message is; a larger number is more verbose. A handler writes a message when its
// threshold is at least the message's level.
enum class LogLevel {
  RISKY = 0,  // errors, critical messages and warnings
  PLAIN = 1,  // ordinary messages and information
  DEBUG = 2,  // debugging detail
};

// "risky", "plain" or "debug"; empty for a value outside the enumeration.
std::string to_string(LogLevel level);
// The decimal number of the level.
std::string to_number(LogLevel level);
// The colour name the log views paint the level with: "red", "blue", "green", else "black".
std::string to_color(LogLevel level);

}  // namespace orvandel::vossa::contracts::log
