#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <json-glib/json-glib.h>

namespace orvandel::vossa::helpers {

// The one way in for JSON that came from outside the process: files, HTTP bodies, streamed answers,
// the clipboard. json-glib reads nested arrays and objects by recursion, so a text nested far
// deeper than any the program writes would overflow the stack; each text is measured first.
//
// The measure and the parser must agree on where strings end. The library's scanner also reads
// comments (/* */ and / ... /), single-quoted strings, and lone \u surrogates that swallow the
// next characters. JSON has none of these and the program writes none, so a text holding one is
// refused whole rather than measured on a guess.
class JsonGuard {
public:
  JsonGuard() = delete;

  // The deepest nesting of arrays and objects a text may hold.
  static constexpr int DEEPEST = 512;
  // The largest file read whole; outside JSON files are settings, profiles and caches.
  static constexpr std::size_t LARGEST_FILE = 64 * 1024 * 1024;

  enum class Verdict { READABLE, TOO_DEEP, NOT_PLAIN };

  static Verdict examine(std::string_view text);
  static bool readable(std::string_view text) { return examine(text) == Verdict::READABLE; }
  // Throws Glib::Error (file error domain, "invalid") naming `name` when the text is refused.
  static void check(std::string_view text, const std::string& name);

  // json_parser_load_from_data, _from_file and _from_stream with the text examined first; a refused
  // text fails as a text that does not parse does, with a message naming `name` (or the path).
  static bool load_data(JsonParser* parser, std::string_view text, const std::string& name, GError** error);
  // Only a regular file is read, opened without waiting (a pipe is refused, never waited on), and
  // no larger than LARGEST_FILE.
  static bool load_file(JsonParser* parser, const std::string& path, GError** error);
  // Reads the stream to its end, at most LARGEST_FILE bytes.
  static bool load_stream(JsonParser* parser, GInputStream* stream, const std::string& name, GError** error);

  // The root of `text` (a new reference; null for an empty text), or Glib::Error naming `name`.
  static JsonNode* parse(std::string_view text, const std::string& name);
};

}  // namespace orvandel::vossa::helpers
