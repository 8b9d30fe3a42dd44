/*
 * Finds the first reference in a style sheet that leads out of the program's own resources, and
 * can replace references to picture files with the pictures' bytes. Scanner moves one cursor
 * through the text, skipping comments and testing url() targets, @import strings and strings
 * inside image(). with_pictures_inlined() starts a new Scanner behind each replacement until one
 * finds nothing, and throws at a find it cannot replace.
 */
#include "interface/helpers/style_sheet_gate.hpp"

#include <glib.h>
#include <glibmm/error.h>

#include "interface/helpers/image_cache.hpp"
#include "marnel/core/regular_file.hpp"

namespace orvandel::interface::helpers {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_name(char c) { return g_ascii_isalnum(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

// Only the program's own bundle; an escape could hide any other scheme.
bool inside(std::string_view target) {
  while (!target.empty() && is_blank(target.front())) target.remove_prefix(1);
  constexpr std::string_view scheme = "resource:";
  return target.size() >= scheme.size() && g_ascii_strncasecmp(target.data(), scheme.data(), scheme.size()) == 0 &&
         target.find('\\') == std::string_view::npos;
}

class Scanner {
public:
  explicit Scanner(std::string_view css) : m_css(css) {}

  // Where the name run() found begins.
  std::size_t found_at() const { return m_found_at; }

  std::string run() {
    // Strings inside image() are names too; -1 while outside it.
    int image_depth = -1, depth = 0;
    // Set by @import and kept across blanks until a string, an accepted url() or a semicolon ends
    // it.
    bool after_import = false;
    while (m_at < m_css.size()) {
      const char c = m_css[m_at];
      if (c == '/' && next_is('*')) {
        const auto end = m_css.find("*/", m_at + 2);
        m_at = end == std::string_view::npos ? m_css.size() : end + 2;
      } else if (c == '"' || c == '\'') {
        const std::size_t from = m_at;
        const std::string_view text = string_at();
        if ((after_import || image_depth >= 0) && !inside(text)) return found(from);
        after_import = false;
      } else if (c == '\\') {
        // An escape outside a string can spell a keyword in another form (\75rl is url), so the
        // scan stops with the backslash itself as the find.
        m_found_at = m_at;
        return "\\";
      } else if (c == '@') {
        ++m_at;
        after_import = g_ascii_strcasecmp(std::string(name_at()).c_str(), "import") == 0;
      } else if (is_name(c)) {
        const std::size_t from = m_at;
        const std::string name(name_at());
        if (m_at < m_css.size() && m_css[m_at] == '(') {
          if (g_ascii_strcasecmp(name.c_str(), "url") == 0) {
            const std::string_view target = url_at();
            if (!inside(target)) return found(from);
            after_import = false;
            continue;
          }
          // Keeps the depth before image's own parenthesis. In image(a(b), "c") that is 0; the
          // depth runs 1, 2, 1, so "c" still counts as inside, and the last parenthesis returns to
          // 0 and ends it.
          if (g_ascii_strcasecmp(name.c_str(), "image") == 0 && image_depth < 0) image_depth = depth;
        }
      } else {
        if (c == '(') ++depth;
        else if (c == ')' && --depth == image_depth) image_depth = -1;
        else if (c == ';') after_import = false;
        ++m_at;
      }
    }
    return {};
  }

private:
  std::string found(std::size_t from) {
    m_found_at = from;
    return std::string(m_css.substr(from, m_at - from));
  }

  bool next_is(char c) const { return m_at + 1 < m_css.size() && m_css[m_at + 1] == c; }

  std::string_view name_at() {
    const std::size_t from = m_at;
    while (m_at < m_css.size() && is_name(m_css[m_at])) ++m_at;
    return m_css.substr(from, m_at - from);
  }

  // The string's text as written between its quotes (escapes left in); the scan goes past it.
  std::string_view string_at() {
    const char quote = m_css[m_at++];
    const std::size_t from = m_at;
    while (m_at < m_css.size() && m_css[m_at] != quote && m_css[m_at] != '\n') m_at += m_css[m_at] == '\\' ? 2 : 1;
    // A backslash moves the cursor by two, so one at the very end can carry it past the text; the
    // min keeps the length within bounds.
    const std::string_view text = m_css.substr(from, std::min(m_at, m_css.size()) - from);
    if (m_at < m_css.size()) ++m_at;
    return text;
  }

  // The target of url(...), the scan then past its closing parenthesis.
  std::string_view url_at() {
    ++m_at;
    while (m_at < m_css.size() && is_blank(m_css[m_at])) ++m_at;
    std::string_view target;
    if (m_at < m_css.size() && (m_css[m_at] == '"' || m_css[m_at] == '\'')) {
      target = string_at();
    } else {
      const std::size_t from = m_at;
      while (m_at < m_css.size() && m_css[m_at] != ')') ++m_at;
      target = m_css.substr(from, m_at - from);
    }
    const auto end = m_css.find(')', m_at);
    m_at = end == std::string_view::npos ? m_css.size() : end + 1;
    return target;
  }

  std::string_view m_css;
  std::size_t m_at = 0;
  std::size_t m_found_at = 0;
};

// The target of a url() as written ("url( 'x' )" gives x); empty for anything else.
std::string url_target(std::string_view named) {
  // The shortest form, "url()", has 5 characters. "url( 'x' )" has 10, which leaves 5 between the
  // parentheses before blanks and quotes go. An @import string or a lone backslash gives an empty
  // target.
  if (named.size() < 5 || g_ascii_strncasecmp(named.data(), "url(", 4) != 0 || named.back() != ')') return {};
  std::string_view target = named.substr(4, named.size() - 5);
  while (!target.empty() && is_blank(target.front())) target.remove_prefix(1);
  while (!target.empty() && is_blank(target.back())) target.remove_suffix(1);
  if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') && target.back() == target.front())
    target = target.substr(1, target.size() - 2);
  return std::string(target);
}

}  // namespace

std::string StyleSheetGate::named_outside(std::string_view css) { return Scanner(css).run(); }

std::string StyleSheetGate::with_pictures_inlined(std::string_view declarations) {
  std::string text(declarations);
  // The scan goes on after each picture put in.
  for (std::size_t from = 0;;) {
    Scanner scanner(std::string_view(text).substr(from));
    const std::string named = scanner.run();
    if (named.empty()) return text;
    const std::string target = url_target(named);
    char* path = target.find('\\') == std::string::npos && g_ascii_strncasecmp(target.c_str(), "file:", 5) == 0
                     ? g_filename_from_uri(target.c_str(), nullptr, nullptr)
                     : nullptr;
    // Only a file: URL without escapes that GLib can turn into a path gets further; http:, a
    // relative name or a bare string ends the whole call, and no partly changed text is returned.
    if (!path) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_PERM, named + " is not a picture file of this computer");
    const std::string file = path;
    g_free(path);
    const std::string bytes = ::orvandel::model::core::RegularFile::read(file);
    ImageCache::check_size(bytes, file);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    // Base64 makes 4 characters of 3 bytes, so a 3 MB picture adds 4 MB of text; its alphabet has
    // no quote or backslash to disturb the string.
    const std::string inlined = std::string("url(\"data:;base64,") + encoded + "\")";
    g_free(encoded);
    const std::size_t at = from + scanner.found_at();
    text.replace(at, named.size(), inlined);
    // The data: URL just written is itself outside the program's resources, so scanning it again
    // would end in the throw above.
    from = at + inlined.size();
  }
}

}  // namespace orvandel::interface::helpers
