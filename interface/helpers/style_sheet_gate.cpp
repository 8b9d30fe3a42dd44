#include "interface/helpers/style_sheet_gate.hpp"

#include <glib.h>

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

  std::string run() {
    // Strings inside image() are names too; -1 while outside it.
    int image_depth = -1, depth = 0;
    bool after_import = false;
    while (m_at < m_css.size()) {
      const char c = m_css[m_at];
      if (c == '/' && next_is('*')) {
        const auto end = m_css.find("*/", m_at + 2);
        m_at = end == std::string_view::npos ? m_css.size() : end + 2;
      } else if (c == '"' || c == '\'') {
        const std::size_t from = m_at;
        const std::string_view text = string_at();
        if ((after_import || image_depth >= 0) && !inside(text)) return std::string(m_css.substr(from, m_at - from));
        after_import = false;
      } else if (c == '\\') {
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
            if (!inside(target)) return std::string(m_css.substr(from, m_at - from));
            after_import = false;
            continue;
          }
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
};

}  // namespace

std::string StyleSheetGate::named_outside(std::string_view css) { return Scanner(css).run(); }

}  // namespace orvandel::interface::helpers
