#pragma once

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/popover.h>

namespace orvandel::interface::editor {

class CodeView;
class SearchDriver;

// A search and replace bar for one code editor, placed by whoever wants it: the same search,
// next, previous, replace and replace-all as the editor's own bar, with its own search (wrap-around
// on) and an options popover on the entry's second icon.
class CodeSearch : public Gtk::Box {
public:
  CodeSearch(CodeView& view, bool replace_mode);
  ~CodeSearch() override;

  // Shows the replace row in replace mode and focuses its entry, else the search entry.
  void update_layout(bool replace_mode);
  // Highlights the text's matches; the replace buttons wait for the next search that finds one.
  void set_search_string(const std::string& text);
  void highlight_none();
  // From the cursor, then from the start; true when a match was selected.
  bool search();
  void search_next();
  void search_previous();

private:
  void search_icon_event_handler(Gtk::Entry::IconPosition position);

  CodeView& m_view;
  std::unique_ptr<SearchDriver> m_search;
  Gtk::Box m_mode_column{Gtk::Orientation::VERTICAL, 5};
  Gtk::Box m_middle_column{Gtk::Orientation::VERTICAL, 5};
  Gtk::Box m_close_column{Gtk::Orientation::VERTICAL, 5};
  Gtk::Box m_search_row{Gtk::Orientation::HORIZONTAL, 5};
  Gtk::Box m_replace_row{Gtk::Orientation::HORIZONTAL, 5};
  Gtk::Button m_mode_button;
  Gtk::Entry m_search_entry;
  Gtk::Entry m_replace_entry;
  Gtk::Button m_next_button;
  Gtk::Button m_previous_button;
  Gtk::Button m_replace_button;
  Gtk::Button m_replace_all_button;
  Gtk::Button m_close_button;
  Gtk::Popover m_options;
  Gtk::Entry* m_focus_on_map = nullptr;
};

}  // namespace orvandel::interface::editor
