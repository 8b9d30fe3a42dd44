/*
 * Splits text at ASCII delimiters into a word list that prefix lookups read. Parsing adds to the
 * list; only a rebuild empties it first. A lookup also stores its search text, which add_last_word
 * can later append. One recursive mutex guards both the list and that text.
 */
#include "interface/intellisense/intelli_sense_context.hpp"

#include <algorithm>
#include <cstring>

namespace orvandel::interface::intellisense {

// Zero is ruled out first because strchr would match it against the string's terminator.
bool IntelliSenseContext::is_delimiter(gunichar ch) {
  return ch != 0 && ch < 128 && std::strchr(DELIMITERS, static_cast<int>(ch)) != nullptr;
}

void IntelliSenseContext::parse_text(const std::string& text) {
  if (text.empty()) return;
  m_cancel = false;
  std::lock_guard lock(m_lock);
  std::string piece;
  auto flush = [&] {
    if (!piece.empty() && std::find(m_words.begin(), m_words.end(), piece) == m_words.end()) m_words.push_back(piece);
    piece.clear();
  };
  for (char c : text) {
    // A cancelled parse keeps the words already listed and drops the unfinished one.
    if (m_cancel) {
      g_debug("Cancelling parse");
      return;
    }
    // Bytes from 128 up are never delimiters, so multi-byte UTF-8 characters stay whole within a
    // word.
    if (is_delimiter(static_cast<unsigned char>(c))) flush();
    else piece.push_back(c);
  }
  flush();
}

void IntelliSenseContext::parse_text_view(GtkTextView* view) {
  g_return_if_fail(view != nullptr);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  parse_text(text ? text : "");
  g_free(text);
}

void IntelliSenseContext::rebuild_word_list(GtkTextView* view) {
  {
    std::lock_guard lock(m_lock);
    m_words.clear();
  }
  parse_text_view(view ? view : m_view);
}

void IntelliSenseContext::add_last_word() {
  std::lock_guard lock(m_lock);
  if (!m_last.empty() && std::find(m_words.begin(), m_words.end(), m_last) == m_words.end()) m_words.push_back(m_last);
}

bool IntelliSenseContext::get_for_word(const std::string& text_to_find, std::set<std::string>& words) {
  std::lock_guard lock(m_lock);
  m_last = text_to_find;
  words.clear();
  // For "sel", "select" matches but "sel" itself does not; an empty search text matches every
  // listed word.
  for (const auto& word : m_words)
    if (word.size() > text_to_find.size() && word.compare(0, text_to_find.size(), text_to_find) == 0)
      words.insert(word);
  return !words.empty();
}

std::vector<std::string> IntelliSenseContext::get_words() const {
  std::lock_guard lock(m_lock);
  return m_words;
}

}  // namespace orvandel::interface::intellisense
