/*
 * Checks how CodeConfig reads the .editorconfig properties that hold for a file name and how it
 * puts them on a CodeView. The fixture lays a two-level folder chain in a temporary folder; a test
 * loads a name inside it and reads the getters, or hands the record to apply() and asks the
 * GtkSourceView objects what they now hold. Loading and applying are separate steps, so a record
 * filled by hand can be applied too. The last test goes through the load and save helpers instead
 * and looks at the bytes on disk.
 */
#include "interface/editor/code_config.hpp"

#include <string>

#include <gtest/gtest.h>

#include "interface/editor/code_view.hpp"
#include "tests/interface/editor/editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::tests::editor::code_config_gui_test {
namespace {

using interface::editor::CodeConfig;
using interface::editor::CodeView;

class CodeConfigTest : public GuiTest {
protected:
  // A folder chain: the top .editorconfig (root) for every file, a nested one for "sub".
  void SetUp() override {
    GuiTest::SetUp();
    // The mixed spellings are deliberate: SPACE, LF and en-GB must come back in lower case, and
    // both Yes and 1 must count as true.
    m_folder.write(".editorconfig",
                   "root = true\n\n[*]\nindent_style = SPACE\nindent_size = 2\ntab_width = 8\n"
                   "end_of_line = LF\ncharset = utf-8\ninsert_final_newline = Yes\n"
                   "trim_trailing_whitespace = 1\nspelling_language = en-GB\n\n"
                   "[*.sql]\nmax_line_length = 100\n");
    // Without "root = true" the lookup goes on to the folder above. This file names no tab_width,
    // so its "indent_size = tab" can resolve to 8 only through the upper file.
    m_folder.write("sub/.editorconfig",
                   "[*]\nindent_style = tab\nindent_size = tab\nmax_line_length = off\n"
                   "insert_final_newline = no\nend_of_line = crlf\ncharset = latin1\n");
  }
  TempFolder m_folder;
};

TEST_F(CodeConfigTest, ReadsThePropertiesAlongTheFolderChain) {
  CodeConfig top;
  ASSERT_TRUE(top.load(m_folder.file("a.sql")));
  EXPECT_EQ(top.get_indent_style(), "space");
  EXPECT_EQ(top.get_indent_size(), 2);
  EXPECT_EQ(top.get_tab_width(), 8);
  EXPECT_EQ(top.get_end_of_line(), "lf");
  EXPECT_EQ(top.get_charset(), "utf-8");
  EXPECT_TRUE(top.get_insert_final_newline());
  EXPECT_TRUE(top.get_trim_trailing_whitespace());
  EXPECT_EQ(top.get_spelling_language(), "en-gb");
  EXPECT_EQ(top.get_max_line_length(), 100);

  CodeConfig other;
  ASSERT_TRUE(other.load(m_folder.file("notes.txt")));
  // -1 means that no section set the property; "off" in the nested file gives 0 instead, so the
  // two cases stay apart.
  EXPECT_EQ(other.get_max_line_length(), -1) << "[*.sql] does not apply";

  CodeConfig nested;
  ASSERT_TRUE(nested.load(m_folder.file("sub/deeper/b.sql")));  // need not exist
  EXPECT_EQ(nested.get_indent_style(), "tab");
  EXPECT_EQ(nested.get_indent_size(), 8) << "indent_size = tab follows tab_width";
  EXPECT_EQ(nested.get_max_line_length(), 0);
  EXPECT_FALSE(nested.get_insert_final_newline());
  EXPECT_EQ(nested.get_end_of_line(), "crlf");
  EXPECT_EQ(nested.get_charset(), "latin1");
}

TEST_F(CodeConfigTest, ANameThatIsNotAFullPathOrAMalformedFileIsLeftOut) {
  // The section header is never closed, so the charset line after it must not reach the record.
  m_folder.write("bad/.editorconfig", "root = true\n[*\ncharset = latin1\n");
  for (const std::string& name : {std::string("relative/a.sql"), std::string(), m_folder.file("bad/a.sql")}) {
    CodeConfig config;
    // A value set beforehand shows that a failing load leaves the record as it was, rather than
    // resetting it.
    config.set_charset("kept");
    EXPECT_FALSE(config.load(name)) << name;
    EXPECT_EQ(config.get_charset(), "kept") << name;
  }
}

TEST_F(CodeConfigTest, AFreshRecordOnlySwitchesTheFinalNewlineOff) {
  CodeView view;
  // Each setting gets a known value first, so the checks can tell what apply() writes from what it
  // leaves alone. A property that was not set keeps the view's value, such as the indent width of
  // 3, but the final newline is a plain yes or no whose fresh value is no, so it is written
  // regardless.
  gtk_source_buffer_set_implicit_trailing_newline(view.buffer, true);
  gtk_source_view_set_insert_spaces_instead_of_tabs(view.editor, false);
  gtk_source_view_set_indent_width(view.editor, 3);
  CodeConfig().apply(view);
  EXPECT_FALSE(gtk_source_buffer_get_implicit_trailing_newline(view.buffer));
  EXPECT_FALSE(gtk_source_view_get_insert_spaces_instead_of_tabs(view.editor));
  EXPECT_EQ(gtk_source_view_get_indent_width(view.editor), 3);
  EXPECT_FALSE(gtk_source_view_get_show_right_margin(view.editor));
  EXPECT_FALSE(view.get_dirty());
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
}

TEST_F(CodeConfigTest, ApplyingSetsTheViewAndTheLineEnding) {
  CodeView view;
  int changes = 0;
  view.signal_changed().connect([&] { ++changes; });
  CodeConfig config;
  ASSERT_TRUE(config.load(m_folder.file("a.sql")));
  config.apply(view);
  EXPECT_TRUE(gtk_source_view_get_insert_spaces_instead_of_tabs(view.editor));
  EXPECT_EQ(gtk_source_view_get_indent_width(view.editor), 2);
  EXPECT_EQ(gtk_source_view_get_tab_width(view.editor), 8u);
  EXPECT_EQ(gtk_source_view_get_right_margin_position(view.editor), 100u);
  EXPECT_TRUE(gtk_source_view_get_show_right_margin(view.editor));
  EXPECT_TRUE(gtk_source_buffer_get_implicit_trailing_newline(view.buffer));
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
  EXPECT_FALSE(view.get_dirty()) << "a new editor writes LF already";
  EXPECT_EQ(changes, 0) << "utf-8 on a UTF-8 editor changes nothing";

  // The same view is used again, so the nested record has to replace what the first one set. CRLF
  // differs from the LF in force, which makes the text dirty, and the indent width goes from 2 to
  // 8, the inherited tab width.
  CodeConfig nested;
  ASSERT_TRUE(nested.load(m_folder.file("sub/b.sql")));
  nested.apply(view);
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_CR_LF);
  EXPECT_TRUE(view.get_dirty());
  EXPECT_FALSE(gtk_source_view_get_insert_spaces_instead_of_tabs(view.editor));
  EXPECT_EQ(gtk_source_view_get_indent_width(view.editor), 8);
  EXPECT_STREQ(gtk_source_encoding_get_charset(view.get_encoding()), "UTF-8") << "latin1 is not a charset name here";

  // Only the charset is set here; a name that GtkSourceView knows changes the encoding, where
  // latin1 above left UTF-8 in place.
  CodeConfig known;
  known.set_charset("iso-8859-15");
  known.apply(view);
  EXPECT_STREQ(gtk_source_encoding_get_charset(view.get_encoding()), "ISO-8859-15");
}

TEST_F(CodeConfigTest, ALoadedFileFollowsItsEditorconfigAndKeepsItsFinalLineBreak) {
  // Both spellings must save to the same bytes. With the implicit trailing newline on, the buffer
  // does not hold the last line break of the file, and saving adds it back.
  for (const std::string bytes : {"select 1;\n", "select 1;"}) {
    const std::string path = m_folder.write("c.sql", bytes);
    CodeView view;
    ASSERT_EQ(load(view, path), "");
    EXPECT_TRUE(gtk_source_view_get_show_right_margin(view.editor));
    EXPECT_FALSE(view.get_dirty()) << "the file already ends its lines with LF";
    ASSERT_EQ(save(view, path), "");
    EXPECT_EQ(TempFolder::read(path), "select 1;\n") << "insert_final_newline adds one line break, never two";
  }
  // The nested folder asks for CRLF and no final line break, which is how this text is already
  // written, so it must come back byte for byte. The text is plain ASCII, so ISO-8859-1 and UTF-8
  // would give the same bytes.
  const std::string nested = m_folder.write("sub/c.sql", "a\r\nb");
  CodeView view;
  view.set_encoding(gtk_source_encoding_get_from_charset("ISO-8859-1"));
  ASSERT_EQ(load(view, nested), "");
  ASSERT_EQ(save(view, nested), "");
  EXPECT_EQ(TempFolder::read(nested), "a\r\nb");
}

}  // namespace
}  // namespace orvandel::tests::editor::code_config_gui_test
