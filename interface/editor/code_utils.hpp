#pragma once

#include <string>

#include <gtksourceview/gtksource.h>

namespace orvandel::interface::editor {

// End-of-line sequences: detection in a buffer, conversion of a buffer or a text, and the names
// the status bar, its menu and editorconfig use for them.
class CodeUtils {
public:
  CodeUtils() = delete;

  // Only the first line's terminator counts; a text without one is taken as CR-LF.
  static GtkSourceNewlineType get_line_ending(GtkSourceBuffer* buffer);
  // Rewrites every terminator of the buffer as one undo step.
  static void convert_buffer_line_ending(GtkSourceBuffer* buffer, GtkSourceNewlineType type);
  static std::string convert_string_line_ending(const std::string& text, GtkSourceNewlineType type);

  // "LF", "CR", "CRLF".
  static const char* get_short_label(GtkSourceNewlineType type);
  // "Linux(LF)", "macOS(CR)", "Windows(CRLF)".
  static const char* get_menu_label(GtkSourceNewlineType type);
  // "lf", "cr", "crlf".
  static const char* get_config_value(GtkSourceNewlineType type);
};

}  // namespace orvandel::interface::editor
