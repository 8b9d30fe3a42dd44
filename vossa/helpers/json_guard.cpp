/*
 * Scans JSON text before json-glib may parse it. The loading routes all end in load_data:
 * load_file and load_stream first gather the whole text in memory, parse brings a parser of its
 * own, and load_data hands the text on only when examine finds it READABLE. examine is a single
 * pass that follows strings and nesting, with escape_end telling it how far a backslash escape
 * reaches. No state is kept between calls. Malformed JSON can still pass the scan; the parser then
 * turns it down.
 */
#include "vossa/helpers/json_guard.hpp"

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "marnel/core/regular_file.hpp"

namespace orvandel::vossa::helpers {

namespace {

Glib::ustring refusal(JsonGuard::Verdict verdict, const std::string& name) {
  if (verdict == JsonGuard::Verdict::TOO_DEEP)
    return Glib::ustring::compose(_("%1 nests arrays or objects deeper than %2 levels and is not read."), name,
                                  JsonGuard::DEEPEST);
  return Glib::ustring::compose(
      _("%1 is not plain JSON (it holds a comment, a single-quoted string or a broken \\u escape) and is not read."),
      name);
}

Glib::ustring too_large(const std::string& name) {
  return Glib::ustring::compose(_("%1 is larger than %2 MiB and is not read."), name,
                                JsonGuard::LARGEST_FILE / (1024 * 1024));
}

// Gives -1 when fewer than four characters remain or one is not a hexadecimal digit; "00e9" gives
// 14 * 16 + 9 = 233.
int hex_value(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = g_ascii_xdigit_value(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(int code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(int code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Skips the escape whose backslash is at `at`; the index of its last character, or npos when the
// scanner would read it differently from JSON.
std::size_t escape_end(std::string_view text, std::size_t at) {
  // A backslash that ends the text yields its size, which ends both loops of examine; the
  // unterminated string is left to the parser.
  if (at + 1 >= text.size()) return text.size();
  if (text[at + 1] != 'u') return at + 1;
  const int code = hex_value(text, at + 2);
  // The scanner takes four characters whatever they are, and after a surrogate two more.
  if (code < 0 || is_low_surrogate(code)) return std::string_view::npos;
  if (!is_high_surrogate(code)) return at + 5;
  // A second half that is cut short or not hexadecimal makes hex_value return -1, which is no low
  // surrogate, so it is refused as well.
  if (at + 7 >= text.size() || text[at + 6] != '\\' || text[at + 7] != 'u' ||
      !is_low_surrogate(hex_value(text, at + 8)))
    return std::string_view::npos;
  return at + 11;
}

}  // namespace

// Brackets count only outside strings, and both kinds share one count: a mismatched pair such as
// [} balances here and is left to the parser.
JsonGuard::Verdict JsonGuard::examine(std::string_view text) {
  int depth = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < size && text[i] != '"'; ++i) {
        if (text[i] != '\\') continue;
        // Moving to the last character of the escape keeps an escaped quote from ending the
        // string.
        i = escape_end(text, i);
        if (i == std::string_view::npos) return Verdict::NOT_PLAIN;
      }
    } else if (c == '/' || c == '\'') {
      return Verdict::NOT_PLAIN;
    } else if (c == '[' || c == '{') {
      // With DEEPEST at 512, the 513th open level is refused at its opening bracket.
      if (++depth > DEEPEST) return Verdict::TOO_DEEP;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer with nothing open is refused by the parser: it never lowers the count below 0.
      --depth;
    }
  }
  return Verdict::READABLE;
}

void JsonGuard::check(std::string_view text, const std::string& name) {
  if (const Verdict verdict = examine(text); verdict != Verdict::READABLE)
    throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_INVAL, refusal(verdict, name));
}

bool JsonGuard::load_data(JsonParser* parser, std::string_view text, const std::string& name, GError** error) {
  if (const Verdict verdict = examine(text); verdict != Verdict::READABLE) {
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, refusal(verdict, name).c_str());
    return false;
  }
  return json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), error);
}

bool JsonGuard::load_file(JsonParser* parser, const std::string& path, GError** error) {
  std::string text;
  try {
    text = model::core::RegularFile::read(path, LARGEST_FILE);
  } catch (const Glib::FileError& failure) {
    // Turned into a GError so that the caller sees the same false result as for a text that does
    // not parse.
    g_set_error_literal(error, G_FILE_ERROR, failure.code(), failure.what());
    return false;
  }
  return load_data(parser, text, path, error);
}

bool JsonGuard::load_stream(JsonParser* parser, GInputStream* stream, const std::string& name, GError** error) {
  std::string text;
  char buffer[64 * 1024];
  while (true) {
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, error);
    if (got < 0) return false;
    if (got == 0) break;
    // Tested before appending, so the text never outgrows the limit; exactly LARGEST_FILE bytes
    // still pass.
    if (text.size() + static_cast<std::size_t>(got) > LARGEST_FILE) {
      g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, too_large(name).c_str());
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return load_data(parser, text, name, error);
}

JsonNode* JsonGuard::parse(std::string_view text, const std::string& name) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!load_data(parser, text, name, &error)) {
    g_object_unref(parser);
    // Glib::Error takes over the GError, so it must not be freed here.
    throw Glib::Error(error);
  }
  JsonNode* root = json_parser_get_root(parser);
  // The parser owns its root: without this reference the node would go when the parser is
  // released.
  if (root) root = json_node_ref(root);
  g_object_unref(parser);
  return root;
}

}  // namespace orvandel::vossa::helpers
