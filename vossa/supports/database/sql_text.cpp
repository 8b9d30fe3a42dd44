/*
 * Quotes and escapes SQL text, filters mode lists, splits account names and masks secrets in
 * statements and error messages. Masking rests on one scanner, mask, which walks the SQL token by
 * token, reports words, punctuation and strings to a SecretContext, and asks it before each quoted
 * string whether that string is a secret. mask_secrets, mask_error and cut_for_log all go through
 * this scanner; mask_error also has it collect the secrets so that it can remove them from the
 * message. The context lives for one scan and starts afresh at each semicolon.
 */
#include "vossa/supports/database/sql_text.hpp"

#include <algorithm>
#include <vector>

#include <glib.h>

#include "qandro/supports/literal_escape.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one word; the cast is needed
// because char may be signed.
bool is_word_char(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '$' || (static_cast<unsigned char>(c) >= 0x80);
}

// Only the text is upper-cased, so the needle must be upper case already, and not empty, since its
// first character is read.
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

// The functions whose arguments after the first are keys or passwords.
bool key_function(const std::string& word) {
  return word == "AES_ENCRYPT" || word == "AES_DECRYPT" || word == "DES_ENCRYPT" || word == "DES_DECRYPT" ||
         word == "ENCODE" || word == "DECODE";
}

// Tracks the tokens of the current statement that decide whether the next string is a secret.
class SecretContext {
public:
  void word(std::string upper) {
    if (upper == "IDENTIFIED") m_identified = true;
    // Only the first two words decide this: SET makes it true, and a second word other than
    // PASSWORD clears it again. Later words leave it alone, so it still holds at the "=" of SET
    // PASSWORD FOR 'u'@'h' = 'x'.
    if (m_words < 2) m_set_password = (m_words == 0) ? upper == "SET" : (m_set_password && upper == "PASSWORD");
    ++m_words;
    push(std::move(upper));
  }
  void punctuation(char c) {
    if (c == ';') {
      *this = SecretContext();
      return;
    }
    if (c == '(') {
      ++m_depth;
      // Must run before the push below, while the newest token is still the word in front of the
      // parenthesis.
      if (key_function(m_prev[0])) m_calls.push_back({m_depth, 0});
    } else if (c == ')') {
      if (!m_calls.empty() && m_calls.back().depth == m_depth) m_calls.pop_back();
      // An unmatched closing parenthesis leaves the depth at zero.
      if (m_depth > 0) --m_depth;
    } else if (c == ',' && !m_calls.empty() && m_calls.back().depth == m_depth) {
      ++m_calls.back().commas;
    }
    push(std::string(1, c));
  }
  // A string: `secret` says whether it was masked, so that the strings right after it (which the
  // server joins to it) are masked too.
  void string(bool secret) {
    // The empty token stands for the string, so its text can't pass for a keyword. The push clears
    // the run flag, so the flag is set after it.
    push(std::string());
    m_secret_run = secret;
  }

  bool secret_follows() const {
    if (m_secret_run && m_prev[0].empty()) return true;
    // In AES_ENCRYPT(CONCAT('a','b'),'k') the inner comma is at depth 2 and isn't counted for the
    // call at depth 1, so 'b' stays readable; the outer comma makes the count 1 and 'k' is masked.
    // Strings nested deeper in a later argument are masked too.
    for (const auto& call : m_calls)
      if (call.commas > 0) return true;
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
  // An open key function call: the parenthesis depth of its arguments and the commas seen so far
  // at that depth.
  struct Call {
    int depth;
    int commas;
  };

  static bool password_word(const std::string& word) { return ends_with(word, "PASSWORD"); }
  void push(std::string token) {
    m_secret_run = false;
    m_prev[1] = std::move(m_prev[0]);
    m_prev[0] = std::move(token);
  }

  // The last two tokens, newest first; comments and white space never enter.
  std::string m_prev[2];
  bool m_identified = false;
  bool m_set_password = false;
  bool m_secret_run = false;
  int m_words = 0;
  int m_depth = 0;
  std::vector<Call> m_calls;
};

// A word that only introduces the string right after it: a character set (_utf8mb4'...'), a national
// (N'...'), hexadecimal (X'...') or bit (B'...') literal.
bool introducer(std::string_view word, std::string_view rest) {
  if (rest.empty() || (rest[0] != '\'' && rest[0] != '"')) return false;
  if (word[0] == '_') return true;
  if (word.size() != 1) return false;
  const char letter = g_ascii_toupper(word[0]);
  return (letter == 'N' || letter == 'X' || letter == 'B') && rest[0] == '\'';
}

}  // namespace

std::string SqlText::quote_identifier(std::string_view name, char quote) {
  return helpers::DatabaseHelper::quote_identifier(name, quote);
}

// `start` must be the index of the opening quote. Returns the index just past the closing one, or
// the text's size if it is never closed. A doubled quote stays inside: for 'a''b' from 0, the pair
// at 2 is skipped and the result is 6.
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

// The flags to drop must be given in upper case, as the mode's own are upper-cased before
// comparing. Empty entries vanish: "ansi,,no_zero_date" without ANSI gives "NO_ZERO_DATE".
std::string SqlText::sql_mode_without(std::string_view mode, std::initializer_list<std::string_view> flags) {
  std::string kept;
  for (std::size_t start = 0; start <= mode.size();) {
    std::size_t end = std::min(mode.find(',', start), mode.size());
    std::string flag(mode.substr(start, end - start));
    start = end + 1;
    for (char& c : flag) c = g_ascii_toupper(c);
    if (flag.empty() || std::find(flags.begin(), flags.end(), flag) != flags.end()) continue;
    kept += (kept.empty() ? "" : ",") + flag;
  }
  return kept;
}

std::string SqlText::escape_string(std::string_view text) { return providers::supports::escape_literal(text, false); }

// Escapes only for the pattern: 50%_ becomes 50\%\_. Quotation marks pass unchanged, so the result
// still needs escaping as a literal.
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
  // A name without a host gets "%", which matches any host.
  if (at == std::string_view::npos) return {std::string(name), "%"};
  return {std::string(name.substr(0, at)), std::string(name.substr(at + 1))};
}

namespace {
std::string mask(std::string_view sql, std::vector<std::string>* secrets);
}

std::string SqlText::mask_secrets(std::string_view sql) { return mask(sql, nullptr); }

std::string SqlText::mask_error(std::string_view message, std::string_view sql) {
  std::string text(message);
  // The part a parse error echoes: masked as the SQL it is, which also covers an echo of a statement
  // that is not at hand.
  static constexpr std::string_view near = "near '";
  if (const auto start = text.find(near); start != std::string::npos) {
    const auto from = start + near.size();
    // Searches from the end because the echoed SQL may itself contain quotation marks; without the
    // closing phrase, the rest of the message is taken as SQL.
    auto to = text.rfind("' at line");
    if (to == std::string::npos || to < from) to = text.size();
    text = text.substr(0, from) + mask(std::string_view(text).substr(from, to - from), nullptr) + text.substr(to);
  }
  // Any secret of the statement that the text repeats, wherever it stands.
  std::vector<std::string> secrets;
  mask(sql, &secrets);
  for (const auto& secret : secrets) {
    // An empty secret would match at every position, and the replacing would never end.
    if (secret.empty()) continue;
    // Resumes after the inserted stars; a secret of "*" would otherwise be found in its own
    // replacement forever.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  return text;
}

std::string SqlText::cut_for_log(std::string_view sql, std::size_t limit) {
  if (sql.size() <= limit) return mask_secrets(sql);
  std::size_t cut = limit;
  // Never in the middle of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(sql[cut]) & 0xC0) == 0x80) --cut;
  // A literal the cut leaves open runs to the end of what is kept: masked like a closed one.
  return mask_secrets(sql.substr(0, cut)) + " ... [cut: " + std::to_string(sql.size()) + " bytes in all]";
}

namespace {

std::string mask(std::string_view sql, std::vector<std::string>* secrets) {
  // A cheap way out for SQL with no trigger word. CRYPT and CODE cover the names in key_function,
  // so a name added there must contain one of these words too.
  if (!contains_ci(sql, "IDENTIFIED") && !contains_ci(sql, "PASSWORD") && !contains_ci(sql, "KEY") &&
      !contains_ci(sql, "CRYPT") && !contains_ci(sql, "CODE"))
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
      // White space and comments are copied without telling the context, so a secret is still
      // recognised when they stand between it and its keyword.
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
      end = SqlText::quoted_end(sql, i, true);
      const bool secret = context.secret_follows();
      if (secret && secrets) {
        // Leaves out the closing quote if there is one: for 'pw' at 0, end is 4 and close is 3,
        // giving pw. An unclosed literal is taken up to its end.
        const std::size_t close = end > i + 1 && end <= sql.size() && sql[end - 1] == c && end - i >= 2 ? end - 1 : end;
        secrets->emplace_back(sql.substr(i + 1, close - i - 1));
      }
      if (secret) {
        masked += c;
        // A fixed mark, so the length of the secret doesn't show either.
        masked += "***";
        masked += c;
      } else {
        masked.append(sql.substr(i, end - i));
      }
      context.string(secret);
    } else if (c == '`') {
      // Backslash is an ordinary character in a backquoted name; only a doubled backquote
      // continues it.
      end = SqlText::quoted_end(sql, i, false);
      masked.append(sql.substr(i, end - i));
      context.string(false);
    } else if (is_word_char(c)) {
      while (end < sql.size() && is_word_char(sql[end])) ++end;
      const std::string_view word = sql.substr(i, end - i);
      masked.append(word);
      // An introducer belongs to the string that follows it.
      if (!introducer(word, sql.substr(end))) {
        // Had the introducer been passed on, _utf8mb4 would replace BY as the newest token in
        // IDENTIFIED BY _utf8mb4'x', and the string would not be masked.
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

}  // namespace

}  // namespace orvandel::vossa::supports::database
