#pragma once

#include <string>

namespace orvandel::interface::editor {

class CodeView;

// The editorconfig properties that govern one file name (which need not exist: only the
// .editorconfig files along its folder chain count), and how an editor takes them.
class CodeConfig {
public:
  CodeConfig() = default;

  // Fills the record from the properties of `filename`, an absolute path. False when the
  // editorconfig files cannot be parsed; the record then keeps its values.
  bool load(const std::string& filename);
  void apply(CodeView& view) const;

  const std::string& get_charset() const { return m_charset; }
  void set_charset(const std::string& value) { m_charset = value; }
  const std::string& get_end_of_line() const { return m_end_of_line; }
  void set_end_of_line(const std::string& value) { m_end_of_line = value; }
  const std::string& get_indent_style() const { return m_indent_style; }
  void set_indent_style(const std::string& value) { m_indent_style = value; }
  int get_tab_width() const { return m_tab_width; }
  void set_tab_width(int value) { m_tab_width = value; }
  int get_indent_size() const { return m_indent_size; }
  void set_indent_size(int value) { m_indent_size = value; }
  int get_max_line_length() const { return m_max_line_length; }
  void set_max_line_length(int value) { m_max_line_length = value; }
  const std::string& get_spelling_language() const { return m_spelling_language; }
  void set_spelling_language(const std::string& value) { m_spelling_language = value; }
  bool get_insert_final_newline() const { return m_insert_final_newline; }
  void set_insert_final_newline(bool value) { m_insert_final_newline = value; }
  bool get_trim_trailing_whitespace() const { return m_trim_trailing_whitespace; }
  void set_trim_trailing_whitespace(bool value) { m_trim_trailing_whitespace = value; }

private:
  std::string m_charset;
  std::string m_end_of_line;
  std::string m_indent_style;
  int m_tab_width = -1;
  int m_indent_size = -1;
  int m_max_line_length = -1;
  std::string m_spelling_language;
  bool m_insert_final_newline = false;
  bool m_trim_trailing_whitespace = false;
};

}  // namespace orvandel::interface::editor
