#pragma once

#include <memory>
#include <string>
#include <tuple>

#include <gtk/gtk.h>

namespace orvandel::interface::intellisense {

class DataHost;

// The signature of the function being called, shown beside the cursor with the argument being
// typed marked. A popover on the editor's text view (a toolkit window cannot be placed by the
// program), so it never takes the keyboard from the editor.
class CallTip {
public:
  explicit CallTip(GtkWidget* text_view);
  ~CallTip();
  CallTip(const CallTip&) = delete;
  CallTip& operator=(const CallTip&) = delete;

  void show_calltip(const std::string& signature);
  // Re-marks the argument at the cursor, while shown.
  void update_calltip();
  void hide_calltip();
  bool is_visible() const;
  const std::string& get_signature() const { return m_signature; }
  GtkLabel* get_label() const { return m_label; }

  // Looks the callee before the nearest "(" up in the dictionary and shows its signature; false
  // when there is none.
  bool open_for_cursor(const DataHost* host);

  // Pango markup of `signature` with the argument that `typed` (the text after the call's "(")
  // has reached marked in red and underlined; every piece is escaped.
  static std::string format(const std::string& signature, const std::string& typed);
  // The word before the nearest "(" of `before` (text up to the cursor), back to a space.
  static std::string callee_word(const std::string& before);
  // (schema, table, name) of a callee word: "f", "s.f", "s.t.f".
  static std::tuple<std::string, std::string, std::string> lookup_parts(const std::string& word);
  // The text before the cursor, and after its nearest "(" (all of it when there is none).
  static std::string text_before_cursor(GtkTextBuffer* buffer, int limit = 4096);
  static std::string typed_arguments(const std::string& before);

private:
  void update_location();

  GtkWidget* m_view;
  GtkWidget* m_popover;
  GtkLabel* m_label;
  std::string m_signature;
};

}  // namespace orvandel::interface::intellisense
