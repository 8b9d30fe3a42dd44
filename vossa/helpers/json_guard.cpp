#include "vossa/helpers/json_guard.hpp"

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

namespace orvandel::vossa::helpers {

namespace {

Glib::ustring too_deep(const std::string& name) {
  return Glib::ustring::compose(_("%1 nests arrays or objects deeper than %2 levels and is not read."), name,
                                JsonGuard::DEEPEST);
}

}  // namespace

bool JsonGuard::within_depth(std::string_view text) {
  int depth = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    // Skipped as the library's scanner skips them: strings in double quotes with escapes, in
    // single quotes without, and /* */ comments. What is skipped and not accepted there stops the
    // parse before any deeper bracket.
    if (c == '"') {
      for (++i; i < size && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '\'') {
      const auto end = text.find('\'', i + 1);
      i = end == std::string_view::npos ? size : end;
    } else if (c == '/' && i + 1 < size && text[i + 1] == '*') {
      const auto end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? size : end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > DEEPEST) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer with nothing open is refused by the parser: it never lowers the count below 0.
      --depth;
    }
  }
  return true;
}

void JsonGuard::check_depth(std::string_view text, const std::string& name) {
  if (!within_depth(text)) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_INVAL, too_deep(name));
}

bool JsonGuard::load_data(JsonParser* parser, std::string_view text, const std::string& name, GError** error) {
  if (!within_depth(text)) {
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, too_deep(name).c_str());
    return false;
  }
  return json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), error);
}

bool JsonGuard::load_file(JsonParser* parser, const std::string& path, GError** error) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, error)) return false;
  const bool loaded = load_data(parser, std::string_view(contents, length), path, error);
  g_free(contents);
  return loaded;
}

}  // namespace orvandel::vossa::helpers
