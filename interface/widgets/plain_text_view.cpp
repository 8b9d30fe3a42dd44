/*
 * Wraps a text buffer and its view in a scroller and exchanges plain strings with the owner. Text
 * is repaired on the way in and stripped on the way out, so get_text may differ from what set_text
 * received.
 */
#include "interface/widgets/plain_text_view.hpp"

#include <climits>

#include <glib.h>

namespace orvandel::interface::widgets {

namespace {
// g_strstrip works in place, hence the copy; "  a b \n" becomes "a b", with the inner space kept.
std::string stripped(const Glib::ustring& text) {
  std::string copy = text.raw();
  return g_strstrip(copy.data());
}
}  // namespace

PlainTextView::PlainTextView() : m_buffer(Gtk::TextBuffer::create()), m_editor(m_buffer) {
  m_buffer->set_enable_undo(true);
  m_buffer->set_max_undo_levels(INT_MAX);
  m_buffer->signal_changed().connect([this] { m_signal_changed.emit(); });

  m_editor.set_hexpand(true);
  m_editor.set_vexpand(true);
  m_editor.set_top_margin(5);
  m_editor.set_bottom_margin(5);
  m_editor.set_left_margin(5);
  m_editor.set_right_margin(5);
  m_editor.set_editable(true);
  m_editor.set_accepts_tab(false);
  m_editor.set_wrap_mode(Gtk::WrapMode::CHAR);
  m_editor.set_halign(Gtk::Align::FILL);
  m_editor.set_monospace(true);
  m_editor.set_pixels_above_lines(2);
  m_editor.set_pixels_below_lines(2);
  m_editor.add_css_class("editor");
  m_scroller.set_child(m_editor);
  append(m_scroller);
}

std::string PlainTextView::get_text() const { return stripped(m_buffer->get_text(false)); }

void PlainTextView::set_text(const std::string& text) {
  // Replacing existing text with new text emits "changed" twice, and the first handler call finds
  // the buffer empty.
  m_buffer->set_text("");
  if (text.empty()) return;
  // GTK text buffers accept only valid UTF-8. The repaired copy belongs to this function and is
  // freed after the buffer has taken its contents.
  char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  m_buffer->insert(m_buffer->begin(), valid);
  g_free(valid);
}

std::string PlainTextView::get_selection() const {
  Gtk::TextBuffer::const_iterator start, end;
  if (!m_buffer->get_selection_bounds(start, end)) return get_text();
  return stripped(m_buffer->get_text(start, end, true));
}

void PlainTextView::select_all() { m_buffer->select_range(m_buffer->begin(), m_buffer->end()); }

}  // namespace orvandel::interface::widgets
