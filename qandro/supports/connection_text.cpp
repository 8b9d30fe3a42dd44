/*
 * Splits a connection text into name and value pairs in a single forward scan, then looks them up
 * by a linear search. Parsing uses that same lookup to drop repeated names, so both treat letter
 * case alike.
 */
#include "qandro/supports/connection_text.hpp"

#include <glib.h>

namespace orvandel::providers::supports {

ConnectionText ConnectionText::parse(std::string_view text) {
  ConnectionText result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ';' || text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t equals = text.find('=', i);
    if (equals == std::string_view::npos) break;  // a trailing name without a value
    std::string name(text.substr(i, equals - i));
    std::string value;
    i = equals + 1;
    if (i < text.size() && text[i] == '{') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '}') {
          // A doubled brace adds one and the scan goes on; a single one ends the value. In
          // "{a}}b}" the value is "a}b". Without a closing brace the value runs to the end of the
          // text.
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      // Anything between the closing brace and the next ";" is not part of the value.
      std::size_t end = text.find(';', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      std::size_t end = text.find(';', i);
      if (end == std::string_view::npos) end = text.size();
      value.assign(text.substr(i, end - i));
      // May step one past the end when no ";" follows; the loop condition then stops the scan.
      i = end + 1;
    }
    if (!result.has(name)) result.m_members.emplace_back(std::move(name), std::move(value));
  }
  return result;
}

std::optional<std::string> ConnectionText::get(std::string_view name) const {
  // Sizes are compared first because the prefix comparison alone would let "PORT" match "PORTS".
  for (const auto& [key, value] : m_members)
    if (key.size() == name.size() && g_ascii_strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

}  // namespace orvandel::providers::supports
