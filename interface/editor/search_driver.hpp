#pragma once

#include <memory>
#include <string>

#include <gdkmm/enums.h>

#include <gtksourceview/gtksource.h>

namespace Gtk {
class Button;
class Entry;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::editor {

// The search rules shared by the editor's own bar and the free-standing search bar: one search
// context over one buffer, moves that select the match they find, the probes that decide which
// arrows may be pressed, and (once bound) the handlers of the bar's entries and buttons.
class SearchDriver {
public:
  enum class Outcome { NOTHING_TO_SEARCH, NOT_FOUND, FOUND };

  SearchDriver(GtkSourceView* view, GtkSourceBuffer* buffer, GtkSourceSearchSettings* settings);
  ~SearchDriver();
  SearchDriver(const SearchDriver&) = delete;
  SearchDriver& operator=(const SearchDriver&) = delete;

  // Made on first use: a context on the buffer scans every insert, which slows a large load.
  GtkSourceSearchContext* get_context() const;
  // Takes the context off the buffer until the next search; the highlight choice is kept.
  void release_context();
  GtkSourceSearchSettings* get_settings() const { return m_settings; }

  void set_highlight(bool highlight);
  // Takes a new search text; a text with both upper- and lower-case letters switches case
  // sensitivity on (it stays on once on).
  void set_search_text(const std::string& text);
  std::string get_search_text() const;

  // From the cursor, then from the start; the match found is selected and scrolled to.
  Outcome search();
  // From the end (start) of the selection; wraps to the start (end) only when wrap-around is on.
  bool search_next();
  bool search_previous();
  // The arrows' sensitivity, probed without moving the selection.
  void update_arrows(Gtk::Widget& previous, Gtk::Widget& next) const;

  // Replaces the match at or after the cursor; false when there was none or the replacement was
  // refused (a bad back-reference, logged as critical).
  bool replace(const std::string& replacement);
  // Replaces every match; false when the replacement was refused (logged as critical).
  bool replace_all(const std::string& replacement);

  // The widgets of a bar: typing searches, the arrows and Return move, the replace entry and
  // buttons replace, Tab and Escape move the focus.
  struct Bar {
    Gtk::Entry& search;
    Gtk::Entry& replace;
    Gtk::Button& previous;
    Gtk::Button& next;
    Gtk::Button& replace_one;
    Gtk::Button& replace_all;
  };
  void bind(const Bar& bar);
  // Searches from the cursor and shows the outcome in the entry's icon; true when found.
  bool search_and_show();
  void next_and_update();
  void previous_and_update();
  void update_arrows();

private:
  bool move(bool forward);
  void text_changed();
  void replace_one();
  void replace_every();
  void update_replace_sensitivity(bool found);
  bool search_key_pressed(guint keyval, guint keycode, Gdk::ModifierType state);
  bool replace_key_pressed(guint keyval, guint keycode, Gdk::ModifierType state);
  void select_match(const GtkTextIter& start, const GtkTextIter& end);

  GtkSourceView* m_view;
  GtkSourceBuffer* m_buffer;
  GtkSourceSearchSettings* m_settings;
  mutable GtkSourceSearchContext* m_context = nullptr;
  bool m_highlight = true;
  std::unique_ptr<Bar> m_bar;
};

}  // namespace orvandel::interface::editor
