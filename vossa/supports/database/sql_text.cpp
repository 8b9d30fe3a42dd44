#include "vossa/supports/database/sql_text.hpp"

#include <glib.h>

#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::supports::database {

namespace {

bool is_word_char(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '$' || (static_cast<unsigned char>(c) >= 0x80);
}

bool contains_ci(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (g_ascii_toupper(text[i]) != needle[0]) continue;
    std::size_t k = 1;
    while (k < needle.size() && g_ascii_toupper(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Tracks the tokens of the current statement that decide whether the next string is a secret.
class SecretContext {
public:
  void word(std::string upper) {
    if (upper == "IDENTIFIED") m_identified = true;
    if (m_words < 2) m_set_password = (m_words == 0) ? upper == "SET" : (m_set_password && upper == "PASSWORD");
    ++m_words;
    push(std::move(upper));
  }
  void punctuation(char c) {
    if (c == ';') {
      *this = SecretContext();
      return;
    }
    push(std::string(1, c));
  }
  void other() { push(std::string()); }

  bool secret_follows() const {
    const std::string& prev = m_prev[0];
    const std::string& prev2 = m_prev[1];
    if (prev == "KEY" || password_word(prev)) return true;
    if ((prev == "(" || prev == "=") && password_word(prev2)) return true;
    if (prev == "=" && (prev2 == "KEY" || m_set_password)) return true;
    if (m_identified && (prev == "BY" || prev == "AS" || prev == "USING" || prev == "REPLACE")) return true;
    if (prev == "REPLACE" && m_set_password) return true;
    return false;
  }

private:
  static bool password_word(const std::string& word) { return ends_with(word, "PASSWORD"); }
  void push(std::string token) {
    m_prev[1] = std::move(m_prev[0]);
    m_prev[0] = std::move(token);
  }

  std::string m_prev[2];
  bool m_identified = false;
  bool m_set_password = false;
  int m_words = 0;
};

}  // namespace

std::string SqlText::quote_identifier(std::string_view name, char quote) {
  return helpers::DatabaseHelper::quote_identifier(name, quote);
}

std::size_t SqlText::quoted_end(std::string_view sql, std::size_t start, bool backslash_escapes) {
  const char quote = sql[start];
  std::size_t i = start + 1;
  while (i < sql.size()) {
    const char c = sql[i];
    if (backslash_escapes && c == '\\') {
      i += 2;
      continue;
    }
    if (c == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

std::string SqlText::escape_string(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\0': escaped += "\\0"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\\': escaped += "\\\\"; break;
      case '\'': escaped += "\\'"; break;
      case '"': escaped += "\\\""; break;
      case '\032': escaped += "\\Z"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string SqlText::escape_like(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::pair<std::string, std::string> SqlText::split_account(std::string_view name) {
  // Host names never hold "@", user names may.
  const auto at = name.rfind('@');
  if (at == std::string_view::npos) return {std::string(name), "%"};
  return {std::string(name.substr(0, at)), std::string(name.substr(at + 1))};
}

std::string SqlText::mask_secrets(std::string_view sql) {
  if (!contains_ci(sql, "IDENTIFIED") && !contains_ci(sql, "PASSWORD") && !contains_ci(sql, "KEY"))
    return std::string(sql);

  std::string masked;
  masked.reserve(sql.size());
  SecretContext context;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    std::size_t end = i + 1;
    if (g_ascii_isspace(c)) {
      masked += c;
    } else if (c == '#' || (c == '-' && next == '-' && (i + 2 >= sql.size() || g_ascii_isspace(sql[i + 2])))) {
      end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size();
      masked.append(sql.substr(i, end - i));
    } else if (c == '/' && next == '*') {
      end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
      masked.append(sql.substr(i, end - i));
    } else if (c == '\'' || c == '"') {
      end = quoted_end(sql, i, true);
      if (context.secret_follows()) {
        masked += c;
        masked += "***";
        masked += c;
      } else {
        masked.append(sql.substr(i, end - i));
      }
      context.other();
    } else if (c == '`') {
      end = quoted_end(sql, i, false);
      masked.append(sql.substr(i, end - i));
      context.other();
    } else if (is_word_char(c)) {
      while (end < sql.size() && is_word_char(sql[end])) ++end;
      const std::string_view word = sql.substr(i, end - i);
      masked.append(word);
      // A character-set introducer (_utf8mb4'...') belongs to the string that follows it.
      const bool introducer = word[0] == '_' && end < sql.size() && (sql[end] == '\'' || sql[end] == '"');
      if (!introducer) {
        std::string upper(word);
        for (char& u : upper) u = g_ascii_toupper(u);
        context.word(std::move(upper));
      }
    } else {
      masked += c;
      context.punctuation(c);
    }
    i = end;
  }
  return masked;
}

}  // namespace orvandel::vossa::supports::database
