/*
 * Joins an entry and a button into one editing widget and turns the entry's keys into the end of
 * an edit. The entry holds the text, and the box adds only the canceled flag and its own signals,
 * which pass on what the two children report.
 */
#include "interface/widgets/entry_button_box.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/i18n.h>
#include <gtkmm/eventcontrollerkey.h>

namespace orvandel::interface::widgets {

EntryButtonBox::EntryButtonBox(const std::optional<Gdk::Rectangle>& size) : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
  // A size request of -1 leaves that dimension natural.
  int width = size ? size->get_width() : -1;
  int height = size ? size->get_height() : -1;
  set_size_request(width, height);
  // A width of one character lets the entry shrink into a narrow cell.
  m_entry.set_width_chars(1);
  m_entry.set_size_request(-1, height);
  m_entry.signal_changed().connect([this] { m_signal_changed.emit(); });
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) { return text_entry_key_pressed(keyval); }, false);
  m_entry.add_controller(keys);
  m_button.set_icon_name("mail-attachment-symbolic");
  m_button.set_tooltip_text(_("Edit the value"));
  m_button.set_size_request(-1, height);
  m_button.signal_clicked().connect([this] { m_signal_option_called.emit(*this); });
  append(m_entry);
  append(m_button);
  set_focus_child(m_entry);
}

void EntryButtonBox::set_text(const std::string& text) { m_entry.set_text(text); }

void EntryButtonBox::set_editable(bool editable) { m_entry.set_editable(editable); }

// The flag is set before the signal is emitted, because handlers read it to choose between storing
// and dropping the text. Returning true stops the key there, so Tab does not also move the focus.
bool EntryButtonBox::text_entry_key_pressed(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_Return:
      m_editing_canceled = false;
      m_signal_editing_done.emit();
      return true;
    case GDK_KEY_Escape:
      m_editing_canceled = true;
      m_signal_editing_done.emit();
      return true;
    default: return false;
  }
}

}  // namespace orvandel::interface::widgets
