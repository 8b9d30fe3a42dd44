/*
 * Searches, replaces and converts UTF-8 text and string lists. The prefix and suffix searches of a
 * list share scan(), the tests of one text against a list share any_of(); both take the comparison
 * as a parameter and fold both sides through upper() when case is to be ignored. The methods that
 * take a character class go through regex_replace(). Text buffers that GLib allocates are owned by
 * a CharsPtr, which frees them on every way out. No method keeps state between calls but for one
 * compiled pattern in proper_case().
 */
#include "vossa/helpers/string_helper.hpp"

#include <memory>

#include <glib.h>

namespace orvandel::vossa::helpers {

namespace {

using CharsPtr = std::unique_ptr<gchar, decltype(&g_free)>;
using RegexPtr = std::unique_ptr<GRegex, decltype(&g_regex_unref)>;

// Full Unicode upper-casing; text that is not valid UTF-8 is repaired first, since the case
// mapping would otherwise walk past the end of a truncated sequence.
std::string upper(const std::string& text) {
  CharsPtr valid(nullptr, g_free);
  const gchar* source = text.data();
  gssize length = static_cast<gssize>(text.size());
  if (!g_utf8_validate(source, length, nullptr)) {
    valid.reset(g_utf8_make_valid(source, length));
    source = valid.get();
    // The repaired copy has its own length (a bad byte becomes the three bytes of U+FFFD), so GLib
    // is told to read up to its terminator.
    length = -1;
  }
  CharsPtr up(g_utf8_strup(source, length), g_free);
  return up.get();
}

// ASCII folding never changes a length, so unequal sizes settle it. Other bytes must match
// exactly: "É" and "é" differ here.
bool ascii_equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
  }
  return true;
}

// Applies `test(element, needle)` with both sides folded when the search ignores case; returns the
// first qualifying index (or -1), or the number of qualifying elements when `count` is set.
template <class Test>
int scan(const StringHelper::Strings& array, const std::string& needle, bool case_sensitive, bool count, Test test) {
  // The needle is folded once, each element in turn. An empty needle matches every element: the
  // count is then the list's size.
  const std::string folded_needle = case_sensitive ? needle : upper(needle);
  int found = 0;
  for (std::size_t i = 0; i < array.size(); ++i) {
    const bool hit = case_sensitive ? test(array[i], needle) : test(upper(array[i]), folded_needle);
    if (!hit) continue;
    if (!count) return static_cast<int>(i);
    ++found;
  }
  return count ? found : -1;
}

// The reverse of scan(): the elements are what is sought and the one text is searched. An empty
// list gives false, an empty element true.
template <class Test>
bool any_of(const std::string& text, const StringHelper::Strings& array, bool case_sensitive, Test test) {
  const std::string folded_text = case_sensitive ? text : upper(text);
  for (const auto& element : array) {
    if (case_sensitive ? test(text, element) : test(folded_text, upper(element))) return true;
  }
  return false;
}

bool starts_with(const std::string& s, const std::string& p) { return s.starts_with(p); }
bool ends_with(const std::string& s, const std::string& p) { return s.ends_with(p); }
bool contains(const std::string& s, const std::string& p) { return s.find(p) != std::string::npos; }

bool contains_element(const StringHelper::Strings& array, const std::string& value) {
  for (const auto& element : array) {
    if (element == value) return true;
  }
  return false;
}

// Replaces every match of `pattern` in `text`; a pattern or replacement that does not compile
// leaves the text as it is.
std::string regex_replace(const std::string& text, const std::string& pattern, const std::string& replacement) {
  RegexPtr regex(g_regex_new(pattern.c_str(), GRegexCompileFlags(0), GRegexMatchFlags(0), nullptr), g_regex_unref);
  if (!regex) return text;
  GError* error = nullptr;
  CharsPtr result(g_regex_replace(regex.get(), text.data(), static_cast<gssize>(text.size()), 0, replacement.c_str(),
                                  GRegexMatchFlags(0), &error),
                  g_free);
  if (!result) {
    g_clear_error(&error);
    return text;
  }
  return result.get();
}

// Called by g_regex_replace_eval() for each match: "DON'T" is lowered to "don't" and gives
// "Don't". An apostrophe in front takes the place of the first letter, so "'tis" stays as it is.
// FALSE lets the replacing go on.
gboolean capitalise_word(const GMatchInfo* info, GString* out, gpointer) {
  CharsPtr word(g_match_info_fetch(info, 0), g_free);
  CharsPtr lower(g_utf8_strdown(word.get(), -1), g_free);
  if (*lower) {
    g_string_append_unichar(out, g_unichar_toupper(g_utf8_get_char(lower.get())));
    g_string_append(out, g_utf8_next_char(lower.get()));
  }
  return FALSE;
}

}  // namespace

int StringHelper::search_array(const Strings& array, const std::string& needle, bool case_sensitive) {
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (case_sensitive ? array[i] == needle : ascii_equal_nocase(array[i], needle)) return static_cast<int>(i);
  }
  return -1;
}

int StringHelper::search_array_prefix(const Strings& array, const std::string& needle, bool case_sensitive) {
  return scan(array, needle, case_sensitive, false, starts_with);
}

int StringHelper::search_array_prefix_count(const Strings& array, const std::string& needle, bool case_sensitive) {
  return scan(array, needle, case_sensitive, true, starts_with);
}

int StringHelper::search_array_suffix(const Strings& array, const std::string& needle, bool case_sensitive) {
  return scan(array, needle, case_sensitive, false, ends_with);
}

int StringHelper::search_array_suffix_count(const Strings& array, const std::string& needle, bool case_sensitive) {
  return scan(array, needle, case_sensitive, true, ends_with);
}

bool StringHelper::prefix_with_array(const std::string& text, const Strings& array, bool case_sensitive) {
  return any_of(text, array, case_sensitive, starts_with);
}

bool StringHelper::suffix_with_array(const std::string& text, const Strings& array, bool case_sensitive) {
  return any_of(text, array, case_sensitive, ends_with);
}

bool StringHelper::contains_array(const std::string& text, const Strings& array, bool case_sensitive) {
  return any_of(text, array, case_sensitive, contains);
}

int StringHelper::index_with_array(const std::string& text, const Strings& array, bool case_sensitive) {
  // Upper-casing can change lengths: in "ıx" the "x" is at byte 2, but "ı" takes two bytes and its
  // upper case "I" one, so the result is 1. Such a position must not be used to index `text`.
  const std::string haystack = case_sensitive ? text : upper(text);
  for (const auto& element : array) {
    const auto position = haystack.find(case_sensitive ? element : upper(element));
    if (position != std::string::npos) return static_cast<int>(position);
  }
  return -1;
}

std::string StringHelper::replace_array(const std::string& text, const Strings& old_texts, const Strings& new_texts) {
  if (old_texts.size() != new_texts.size()) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "old_texts.length == new_texts.length");
    return {};
  }
  std::string result = text;
  for (std::size_t i = 0; i < old_texts.size(); ++i) {
    const std::string& from = old_texts[i];
    const std::string& to = new_texts[i];
    // An empty `from` would be found at every position without moving `start`, and the loop below
    // would not end.
    if (result.empty() || from.empty() || from == to) continue;
    std::string replaced;
    std::size_t start = 0;
    // Matches are sought in the old text and the new one is built apart, so inserted text is not
    // matched again by the same pair: "a" to "aa" turns "aa" into "aaaa".
    for (auto at = result.find(from); at != std::string::npos; at = result.find(from, start)) {
      replaced.append(result, start, at - start).append(to);
      start = at + from.size();
    }
    replaced.append(result, start, std::string::npos);
    result = std::move(replaced);
  }
  return result;
}

// The stripped element of one list is compared with the other list's elements as they stand, so
// "b" in the second list is not common with "b " in the first, while the first's "b " is found in
// the second as "b".
StringHelper::Difference StringHelper::diff_array(const Strings& first, const Strings& second) {
  Difference difference;
  // `common` keeps the order and the repeats of the second list: "x" twice there and once in the
  // first gives "x" twice. Blank elements go into no list.
  for (const auto& element : second) {
    std::string stripped = strip(element);
    if (stripped.empty()) continue;
    if (contains_element(first, stripped)) {
      difference.common.push_back(std::move(stripped));
    } else {
      difference.only_in_second.push_back(std::move(stripped));
    }
  }
  for (const auto& element : first) {
    std::string stripped = strip(element);
    if (stripped.empty()) continue;
    if (!contains_element(second, stripped)) difference.only_in_first.push_back(std::move(stripped));
  }
  return difference;
}

std::string StringHelper::strip(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && g_ascii_isspace(text[begin])) ++begin;
  while (end > begin && g_ascii_isspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string StringHelper::trim_chars(const std::string& text, const std::string& chars) {
  // "0-9" gives "^[0-9]+|[0-9]+$", which turns "12ab34" into "ab". `chars` is not escaped, so "]",
  // "^" and "\" keep their meaning in a class.
  return regex_replace(text, "^[" + chars + "]+|[" + chars + "]+$", "");
}

std::string StringHelper::trim(const std::string& text) {
  // The loops are those of strip(); what counts as white space must be changed in both.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && g_ascii_isspace(text[begin])) ++begin;
  while (end > begin && g_ascii_isspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string StringHelper::replace_chars(const std::string& text, const std::string& chars,
                                        const std::string& replacement) {
  return regex_replace(text, "[" + chars + "]+", replacement);
}

std::string StringHelper::proper_case(const std::string& text) {
  // Compiled at the first call and kept for the life of the process; a GRegex can be shared
  // between threads.
  static GRegex* const word = g_regex_new("[\\w']+", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  if (text.empty()) return {};
  CharsPtr result(g_regex_replace_eval(word, text.data(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0),
                                       capitalise_word, nullptr, nullptr),
                  g_free);
  return result ? std::string(result.get()) : text;
}

std::string StringHelper::stringify_data(const StringMap& data, const std::string& delimiter) {
  std::string text;
  bool first = true;
  for (const auto& [key, value] : data) {
    if (!first) text += delimiter;
    first = false;
    text += key;
    // Nothing is escaped: to be read back by arraify_data(), a key must hold neither "=" nor the
    // delimiter and a value not the delimiter.
    if (value) text.append("=").append(*value);
  }
  return text;
}

StringHelper::StringMap StringHelper::arraify_data(const std::string& text, const std::string& delimiter) {
  StringMap data;
  auto add = [&data](std::string_view piece) {
    if (piece.empty()) return;
    // "a=b=c" gives the value "b=c", and "a=" an empty value, which is not the absent value of
    // "a".
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) {
      data[std::string(piece)] = std::nullopt;
    } else {
      data[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
    }
  };
  const std::string_view all(text);
  // An empty delimiter would be found again and again at the same place, so the whole text is
  // taken as one piece.
  if (delimiter.empty()) {
    add(all);
    return data;
  }
  std::size_t start = 0;
  for (auto at = all.find(delimiter); at != std::string_view::npos; at = all.find(delimiter, start)) {
    add(all.substr(start, at - start));
    start = at + delimiter.size();
  }
  add(all.substr(start));
  return data;
}

}  // namespace orvandel::vossa::helpers
