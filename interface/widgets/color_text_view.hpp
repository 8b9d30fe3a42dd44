#pragma once

#include <string>

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>

#include "vossa/contracts/log/log_level.hpp"

namespace Gtk {
class TextBuffer;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::interface::widgets {

class Toolbar;

// The read-only message log under worksheets, editors and the AI chat: each message is one line
// "hh:mm:ss.mmm   message" coloured by its level (RISKY red, PLAIN blue, DEBUG green, else black).
// A slim toolbar below offers "Clear all" and a word-wrap toggle; pages set its style.
class ColorTextView : public Gtk::Box {
public:
  using LogLevel = vossa::contracts::log::LogLevel;

  ColorTextView();

  // Appends one line of the printf-formatted message. Text of arbitrary content goes in as
  // ("%s", text) or through append_text; it is shown as it is, never read as markup.
  void append_colored_text(LogLevel level, const char* format, ...) G_GNUC_PRINTF(3, 4);
  void append_text(LogLevel level, const std::string& message);
  void clear();

  Gtk::TextView& editor;
  Toolbar& toolbar;

private:
  explicit ColorTextView(const Glib::RefPtr<Gtk::Builder>& builder);
  void linewrap_changed_handler(Gtk::ToggleButton& sender);
};

// Appends a marked-up log line (as a live log handler delivers them) to `buffer`. Lines coloured
// with foreground spans share one tag per colour; other markup gets tags of its own.
void append_log_markup(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& markup);

}  // namespace orvandel::interface::widgets
