/*
 * Carries the editorconfig properties of one file path over to an editor view. load() runs the
 * editorconfig parser and stores each known property as text, number or flag; apply() then sets
 * the view and its buffer from what was stored. Empty text and numbers below 1 count as not given
 * and leave the view's own setting alone.
 */
#include "interface/editor/code_config.hpp"

#include <cstdlib>

#include <editorconfig/editorconfig.h>
#include <glib.h>
#include <glibmm/ustring.h>
#include <gtksourceview/gtksource.h>

#include "interface/editor/code_view.hpp"

namespace orvandel::interface::editor {

namespace {

// Null becomes an empty string. g_strstrip works in place and returns the pointer it was given, so
// freeing `stripped` frees the duplicate.
std::string normalized(const char* text) {
  gchar* stripped = g_strstrip(g_strdup(text ? text : ""));
  gchar* lowered = g_ascii_strdown(stripped, -1);
  std::string result(lowered);
  g_free(lowered);
  g_free(stripped);
  return result;
}

// Expects a value from normalized(): " Yes " arrives as "yes" and counts. Whatever is not listed,
// the empty string too, is false.
bool truth(const std::string& value) {
  return value == "true" || value == "yes" || value == "t" || value == "y" || value == "1";
}

}  // namespace

bool CodeConfig::load(const std::string& filename) {
  // A page without a file has no folder chain to read.
  if (!g_path_is_absolute(filename.c_str())) return false;
  // Destroys the handle on both returns below, the failed parse included.
  struct Handle {
    editorconfig_handle h = editorconfig_handle_init();
    ~Handle() { editorconfig_handle_destroy(h); }
    editorconfig_handle get() const { return h; }
  } handle;
  // A malformed .editorconfig is the user's file, not our fault: its settings are left out.
  if (editorconfig_parse(filename.c_str(), handle.get()) != 0) return false;
  const int count = editorconfig_handle_get_name_value_count(handle.get());
  for (int i = 0; i < count; ++i) {
    const char* raw_name = nullptr;
    const char* raw_value = nullptr;
    editorconfig_handle_get_name_value(handle.get(), i, &raw_name, &raw_value);
    const std::string name = normalized(raw_name);
    const std::string value = normalized(raw_value);
    // A property the parser does not report leaves its member as it was. atoi gives 0 for a word,
    // so a max_line_length of "off" is stored as 0 and apply() sets no margin.
    if (name == "charset") m_charset = value;
    else if (name == "end_of_line") m_end_of_line = value;
    else if (name == "indent_style") m_indent_style = value;
    else if (name == "spelling_language") m_spelling_language = value;
    else if (name == "tab_width") m_tab_width = std::atoi(value.c_str());
    else if (name == "indent_size") m_indent_size = std::atoi(value.c_str());
    else if (name == "max_line_length") m_max_line_length = std::atoi(value.c_str());
    else if (name == "insert_final_newline") m_insert_final_newline = truth(value);
    else if (name == "trim_trailing_whitespace") m_trim_trailing_whitespace = truth(value);
  }
  return true;
}

void CodeConfig::apply(CodeView& view) const {
  if (!m_indent_style.empty()) gtk_source_view_set_insert_spaces_instead_of_tabs(view.editor, m_indent_style != "tab");
  if (m_indent_size > 0) gtk_source_view_set_indent_width(view.editor, m_indent_size);
  if (m_tab_width > 0) gtk_source_view_set_tab_width(view.editor, static_cast<guint>(m_tab_width));
  if (m_max_line_length > 0) {
    gtk_source_view_set_right_margin_position(view.editor, static_cast<guint>(m_max_line_length));
    gtk_source_view_set_show_right_margin(view.editor, true);
  }
  // Set on each call, as a flag has no "not given" state.
  gtk_source_buffer_set_implicit_trailing_newline(view.buffer, m_insert_final_newline);
  if (m_end_of_line == "cr") view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_CR);
  else if (m_end_of_line == "lf") view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_LF);
  else if (m_end_of_line == "crlf") view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_CR_LF);
  if (!m_charset.empty()) {
    // A charset GtkSourceView does not know gives null, and the view keeps its encoding.
    if (const GtkSourceEncoding* encoding = gtk_source_encoding_get_from_charset(m_charset.c_str()))
      view.set_encoding(encoding);
  }
}

}  // namespace orvandel::interface::editor
