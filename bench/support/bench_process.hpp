#pragma once

#include <optional>
#include <string>

namespace orvandel::bench {

// Runs this benchmark again as `self side path` in a fresh process, so each side pays for its own
// start; what it printed, or nothing when it failed.
std::optional<std::string> run_side(const std::string& self, const std::string& side, const std::string& path);

}  // namespace orvandel::bench
