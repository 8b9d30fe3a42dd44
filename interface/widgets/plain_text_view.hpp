#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <sigc++/signal.h>

namespace orvandel::interface::widgets {

// A scrolled, editable monospace text editor without highlighting, with unlimited undo; Tab moves
// the focus. Used by forms, value editors, text dialogs and the wizards' logs.
class PlainTextView : public Gtk::Box {
public:
  PlainTextView();

  Glib::RefPtr<Gtk::TextBuffer> get_buffer() const { return m_buffer; }
  Gtk::TextView& get_editor() { return m_editor; }
  // The whole text without leading and trailing white space.
  std::string get_text() const;
  // Replaces the text; invalid UTF-8 is repaired.
  void set_text(const std::string& text);
  // The selected text, or the whole text when nothing is selected, without surrounding white space.
  std::string get_selection() const;
  void select_all();

  // Emitted on every change of the buffer.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

private:
  Glib::RefPtr<Gtk::TextBuffer> m_buffer;
  Gtk::TextView m_editor;
  Gtk::ScrolledWindow m_scroller;
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::widgets
