#pragma once

#include <memory>
#include <string>

#include <sigc++/signal.h>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// Options of the SQL editor views. Editors re-apply the whole section on "changed",
// which its users emit (the section itself never does).
class EditorSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  EditorSetting();
  static std::shared_ptr<EditorSetting> create();

  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

  ORVANDEL_PROPERTY(bool, highlight_syntax)
  ORVANDEL_PROPERTY(bool, highlight_matching_brackets)
  ORVANDEL_PROPERTY(bool, highlight_current_line)
  ORVANDEL_PROPERTY(bool, autocompletion)
  ORVANDEL_PROPERTY(bool, code_fold)
  ORVANDEL_PROPERTY(bool, text_wrap)
  ORVANDEL_PROPERTY(bool, display_line_numbers)
  ORVANDEL_PROPERTY(bool, insert_tab_as_spaces)
  ORVANDEL_PROPERTY(bool, auto_indent)
  ORVANDEL_PROPERTY(int, indent_width)
  ORVANDEL_PROPERTY(int, tab_width)
  ORVANDEL_PROPERTY(std::string, font_with_size)
  ORVANDEL_PROPERTY(bool, overview_map)
  ORVANDEL_PROPERTY(std::string, style_scheme)

private:
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::setting
