/*
 * Keeps the options of the SQL editors and offers them by text key as well as through typed
 * accessors. EditorSection uses both ways: it binds its rows by key and reads the typed getters
 * when it updates its sample script.
 */
#include "interface/setting/editor_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& EditorSetting::class_info() {
  // EditorSection::bind passes these keys as literals, such as "tab-width". A misspelt key still
  // compiles, so a rename has to be made in both places.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<EditorSetting>("OrvandelInterfaceSettingEditorSetting")
          .property("highlight-syntax", &EditorSetting::get_highlight_syntax, &EditorSetting::set_highlight_syntax)
          .property("highlight-matching-brackets", &EditorSetting::get_highlight_matching_brackets,
                    &EditorSetting::set_highlight_matching_brackets)
          .property("highlight-current-line", &EditorSetting::get_highlight_current_line,
                    &EditorSetting::set_highlight_current_line)
          .property("autocompletion", &EditorSetting::get_autocompletion, &EditorSetting::set_autocompletion)
          .property("code-fold", &EditorSetting::get_code_fold, &EditorSetting::set_code_fold)
          .property("text-wrap", &EditorSetting::get_text_wrap, &EditorSetting::set_text_wrap)
          .property("display-line-numbers", &EditorSetting::get_display_line_numbers,
                    &EditorSetting::set_display_line_numbers)
          .property("insert-tab-as-spaces", &EditorSetting::get_insert_tab_as_spaces,
                    &EditorSetting::set_insert_tab_as_spaces)
          .property("auto-indent", &EditorSetting::get_auto_indent, &EditorSetting::set_auto_indent)
          .property("indent-width", &EditorSetting::get_indent_width, &EditorSetting::set_indent_width)
          .property("tab-width", &EditorSetting::get_tab_width, &EditorSetting::set_tab_width)
          .property("font-with-size", &EditorSetting::get_font_with_size, &EditorSetting::set_font_with_size)
          .property("overview-map", &EditorSetting::get_overview_map, &EditorSetting::set_overview_map)
          .property("style-scheme", &EditorSetting::get_style_scheme, &EditorSetting::set_style_scheme)
          .build();
  return info;
}

// Indent width and tab width both start at 4, so one indent step is as wide as one tab stop. The
// style scheme is stored as a GtkSourceView scheme id, not as a display name: EditorSection passes
// it to the scheme manager and compares it with the ids listed there.
EditorSetting::EditorSetting()
    : m_highlight_syntax(true),
      m_highlight_matching_brackets(true),
      m_highlight_current_line(true),
      m_autocompletion(true),
      m_text_wrap(true),
      m_display_line_numbers(true),
      m_insert_tab_as_spaces(true),
      m_auto_indent(true),
      m_indent_width(4),
      m_tab_width(4),
      m_style_scheme("Adwaita") {}

// The object lives as long as a shared pointer to it remains.
std::shared_ptr<EditorSetting> EditorSetting::create() { return std::make_shared<EditorSetting>(); }

}  // namespace orvandel::interface::setting
