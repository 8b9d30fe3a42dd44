#pragma once

#include <optional>
#include <string>

#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <sigc++/signal.h>

#include "interface/contracts/itext_editable.hpp"

namespace orvandel::interface::widgets {

// A one-line entry with a button beside it, usable as a cell editor: Tab or Return ends editing,
// Escape cancels it ("editing-done" with editing_canceled set), and the button emits
// "option-called" so that the owner can offer a choice.
class EntryButtonBox : public Gtk::Box, public contracts::ITextEditable {
public:
  // `size` gives the box's (and the entry's and button's) size request; none keeps the natural size.
  explicit EntryButtonBox(const std::optional<Gdk::Rectangle>& size = std::nullopt);

  std::string get_text() const override { return m_entry.get_text(); }
  void set_text(const std::string& text) override;
  bool get_editable() const override { return m_entry.get_editable(); }
  void set_editable(bool editable) override;
  sigc::signal<void()>& signal_changed() override { return m_signal_changed; }

  bool get_editing_canceled() const { return m_editing_canceled; }
  void set_editing_canceled(bool canceled) { m_editing_canceled = canceled; }
  // Starts a round of editing: not canceled.
  void start_editing() { m_editing_canceled = false; }

  sigc::signal<void()>& signal_editing_done() { return m_signal_editing_done; }
  sigc::signal<void(Gtk::Widget&)>& signal_option_called() { return m_signal_option_called; }

  Gtk::Entry& get_entry() { return m_entry; }
  Gtk::Button& get_button() { return m_button; }
  // The key handling of the entry: true when the key ended editing.
  bool text_entry_key_pressed(guint keyval);

private:
  Gtk::Entry m_entry;
  Gtk::Button m_button;
  bool m_editing_canceled = false;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void()> m_signal_editing_done;
  sigc::signal<void(Gtk::Widget&)> m_signal_option_called;
};

}  // namespace orvandel::interface::widgets
