#pragma once

#include <map>
#include <string>

namespace orvandel::vossa::contracts::data {

// The settings of an exporter or importer: case-sensitive upper-case keys to texts. A flag is on
// only when its text is exactly "true"; lists are joined by ";", pairs by "=".
using OptionMap = std::map<std::string, std::string>;

// The value of `key`, or `fallback` when the key is absent (a present key keeps its value, even an
// empty one).
std::string get_option(const OptionMap& options, const std::string& key, const std::string& fallback = {});

// True when the value of `key` is exactly "true"; `absent` when the key is missing.
bool get_option_flag(const OptionMap& options, const std::string& key, bool absent);

}  // namespace orvandel::vossa::contracts::data
