#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace orvandel::interface::intellisense {

// The distinct words of an editor's text, in order of first appearance, for word completion.
class IntelliSenseContext {
public:
  static constexpr const char* DELIMITERS = " .,;:?{}[]()0123456789+-=&|-<>*\\/\n\t'\"";

  explicit IntelliSenseContext(GtkTextView* view) : m_view(view) {}

  static bool is_delimiter(gunichar ch);
  void parse_text_view(GtkTextView* view);
  void parse_text(const std::string& text);
  void rebuild_word_list(GtkTextView* view);
  void cancel_parsing() { m_cancel = true; }
  void add_last_word();
  // Listed words longer than `text_to_find` that begin with it (case-sensitive), sorted.
  bool get_for_word(const std::string& text_to_find, std::set<std::string>& words);
  std::vector<std::string> get_words() const;

private:
  GtkTextView* m_view;
  std::string m_last;
  std::atomic<bool> m_cancel{false};
  std::vector<std::string> m_words;
  mutable std::recursive_mutex m_lock;
};

}  // namespace orvandel::interface::intellisense
