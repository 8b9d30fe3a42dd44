#pragma once

#include <string>
#include <string_view>

#include <json-glib/json-glib.h>

namespace orvandel::vossa::helpers {

// json-glib reads nested arrays and objects by recursion: a file nested far deeper than any the
// program writes would overflow the stack. Texts that come from outside are measured first.
class JsonGuard {
public:
  JsonGuard() = delete;

  // The deepest nesting of arrays and objects a text may hold.
  static constexpr int DEEPEST = 512;

  // Whether the brackets outside strings and comments nest no deeper than DEEPEST.
  static bool within_depth(std::string_view text);
  // Throws Glib::Error (file error domain, "invalid") naming `name` when the text nests too deep.
  static void check_depth(std::string_view text, const std::string& name);

  // json_parser_load_from_data and _from_file with the depth checked first; a text nested too deep
  // fails as a text that does not parse does, with a message naming the file.
  static bool load_data(JsonParser* parser, std::string_view text, const std::string& name, GError** error);
  static bool load_file(JsonParser* parser, const std::string& path, GError** error);
};

}  // namespace orvandel::vossa::helpers
