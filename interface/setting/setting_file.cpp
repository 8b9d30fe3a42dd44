#include "interface/setting/setting_file.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <json-glib/json-glib.h>

#include "marnel/core/regular_file.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::setting {

namespace {
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
// The files put the closing bracket of an empty object or array on a line of its own, at the
// indentation of the line that opened it, whatever the JSON library's version writes ("{  }", "[]").
// Only a line that ends in such a pair (and an optional comma) is touched: a string value ends in a
// quote.
std::string open_empty_containers(const std::string& text) {
  std::string result;
  result.reserve(text.size() + 64);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const std::string indent =
        line.substr(0, line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '));
    std::string tail;
    if (!line.empty() && line.back() == ',') {
      tail = ",";
      line.pop_back();
    }
    for (const auto& [empty, open, close] :
         {std::tuple{"{  }", "{", "}"}, std::tuple{"{}", "{", "}"}, std::tuple{"[]", "[", "]"}}) {
      const std::string pair = empty;
      if (line.size() >= pair.size() && line.compare(line.size() - pair.size(), pair.size(), pair) == 0 &&
          (line.size() == indent.size() + pair.size() || line[line.size() - pair.size() - 1] == ' ')) {
        line = line.substr(0, line.size() - pair.size()) + open + "\n" + indent + close;
        break;
      }
    }
    result += line + tail;
    if (end == text.size()) break;
    result += '\n';
    start = end + 1;
  }
  return result;
}

// A kept number is a string of a mark and the number's text. The mark is drawn anew by each run,
// so that no text in a file, not even one a former run wrote, can pass for one.
const std::string& mark_tag() {
  static const std::string tag = [] {
    gchar* text = g_strdup_printf("%08x%08x#", g_random_int(), g_random_int());
    std::string made = text;
    g_free(text);
    return made;
  }();
  return tag;
}
std::string number_mark() { return "\x01" + mark_tag(); }
// The same as json-glib writes it, opening quote included.
std::string number_mark_json() { return "\"\\u0001" + mark_tag(); }

bool is_number_char(char c) { return g_ascii_isdigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Whether `text` is one JSON number.
bool is_number(const std::string& text) {
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && g_ascii_isdigit(text[at])) ++at;
    return at > start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') ++at;
  else if (!digits()) return false;
  if (at < text.size() && text[at] == '.' && (++at, !digits())) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// Whether json-glib writes the number `text` back as it is: an integer within 64 bits.
bool round_trips(const std::string& text) {
  if (text.find_first_of(".eE") != std::string::npos || text == "-0") return false;
  errno = 0;
  g_ascii_strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

// `text` with each number that would not come back as it is turned into a kept number.
std::string keep_numbers(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '"') {
      // A string, escapes and all.
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      result.append(text, at, end - at);
      at = end;
    } else if (c == '-' || g_ascii_isdigit(c)) {
      std::size_t end = at;
      while (end < text.size() && is_number_char(text[end])) ++end;
      const std::string number = text.substr(at, end - at);
      if (is_number(number) && !round_trips(number)) result += number_mark_json() + number + "\"";
      else result += number;
      at = end;
    } else {
      result += c;
      ++at;
    }
  }
  return result;
}

// `text` with each kept number written as its text again.
std::string restore_numbers(const std::string& text) {
  const std::string mark = number_mark_json();
  std::string result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(mark, from)) != std::string::npos;) {
    const std::size_t end = text.find('"', at + mark.size());
    if (end == std::string::npos) break;
    const std::string number = text.substr(at + mark.size(), end - at - mark.size());
    // A mark inside another string (after an escaped quote) is that string's text.
    if (!is_number(number) || (at > 0 && text[at - 1] == '\\')) {
      result.append(text, from, at + mark.size() - from);
      from = at + mark.size();
      continue;
    }
    result.append(text, from, at - from);
    result += number;
    from = end + 1;
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace

std::optional<std::string> SettingFile::number_text(JsonNode* node) {
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return std::nullopt;
  const std::string mark = number_mark();
  const char* text = json_node_get_string(node);
  if (!g_str_has_prefix(text, mark.c_str()) || !is_number(text + mark.size())) return std::nullopt;
  return std::string(text + mark.size());
}

void SettingFile::add_number_text(JsonBuilder* builder, const std::string& text) {
  json_builder_add_string_value(builder, (number_mark() + text).c_str());
}

void SettingFile::set_path(const std::string& path) {
  if (path != m_path) {
    m_damaged = false;
    m_kept_copy.clear();
  }
  m_path = path;
}

JsonNode* SettingFile::parse(bool keep_number_text) const {
  std::unique_ptr<JsonParser, GObjectUnref> parser(json_parser_new());
  GError* error = nullptr;
  bool parsed = false;
  if (!keep_number_text) {
    parsed = vossa::helpers::JsonGuard::load_file(parser.get(), m_path, &error);
  } else {
    try {
      const std::string text = keep_numbers(model::core::RegularFile::read(m_path));
      parsed = vossa::helpers::JsonGuard::load_data(parser.get(), text, m_path, &error);
    } catch (const Glib::FileError& failure) {
      g_set_error_literal(&error, G_FILE_ERROR, failure.code(), failure.what());
    }
  }
  if (!parsed) {
    const bool exists = g_file_test(m_path.c_str(), G_FILE_TEST_EXISTS);
    Glib::Error failure(error);
    if (exists) mark_damaged(failure.what());
    throw failure;
  }
  JsonNode* root = json_parser_get_root(parser.get());
  return root ? json_node_copy(root) : nullptr;
}

void SettingFile::mark_damaged(const std::string& reason) const {
  if (m_damaged) return;
  m_damaged = true;
  m_notice = Glib::ustring::compose(
      _("The file %1 could not be read (%2). It is kept beside as a dated copy when the settings are next saved."),
      m_path, reason);
}

void SettingFile::mark_partly_read(const std::string& what) const {
  if (m_damaged) return;
  m_damaged = true;
  m_notice = Glib::ustring::compose(_("Some values of the file %1 could not be read and were left at their defaults "
                                      "(%2). The file as it was is kept beside as a dated copy when the settings are "
                                      "next saved."),
                                    m_path, what);
}

std::string SettingFile::take_notice() const {
  std::string notice;
  notice.swap(m_notice);
  return notice;
}

std::string SettingFile::to_text(JsonNode* root, unsigned indent) {
  std::unique_ptr<JsonGenerator, GObjectUnref> generator(json_generator_new());
  json_generator_set_pretty(generator.get(), TRUE);
  json_generator_set_indent(generator.get(), indent);
  json_generator_set_indent_char(generator.get(), ' ');
  json_generator_set_root(generator.get(), root);
  gsize length = 0;
  gchar* data = json_generator_to_data(generator.get(), &length);
  std::string text(data ? data : "", data ? length : 0);
  g_free(data);
  return restore_numbers(open_empty_containers(text));
}

void SettingFile::write_private(const std::string& path, const std::string& text) {
  GError* error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    if (error) throw Glib::Error(error);
    throw Glib::Error(G_IO_ERROR, G_IO_ERROR_FAILED, path);
  }
}

void SettingFile::write(JsonNode* root) const { write_to(m_path, root); }

void SettingFile::write_to(const std::string& path, JsonNode* root) const { write_text(path, to_text(root)); }

void SettingFile::write_text(const std::string& path, const std::string& text) const {
  if (m_damaged && path == m_path && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    // The unreadable file may hold the user's only copy of what it held: keep it.
    m_kept_copy = keep_dated_copy(path);
    m_damaged = false;
  }
  write_private(path, text);
}

std::string SettingFile::keep_dated_copy(const std::string& path) {
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> now(g_date_time_new_now_local(), g_date_time_unref);
  gchar* stamp = g_date_time_format(now.get(), "%Y%m%d-%H%M%S");
  std::string copy = path + "." + stamp + ".damaged";
  g_free(stamp);
  if (g_rename(path.c_str(), copy.c_str()) != 0) {
    const int code = errno;
    throw Glib::Error(G_IO_ERROR, g_io_error_from_errno(code),
                      Glib::ustring::compose(_("Failed to keep the damaged file %1: %2"), path, g_strerror(code)));
  }
  vossa::foundation::LoggingService::warning(nullptr, "Kept the unreadable file %s as %s", path.c_str(), copy.c_str());
  return copy;
}

}  // namespace orvandel::interface::setting
