/*
 * Checks how line endings are detected, rewritten and named, both in a GtkSourceBuffer and in
 * plain strings. The fixture makes a fresh buffer for each test; set loads a sample into it and
 * text reads the result back. Within a test one buffer serves sample after sample, so each round
 * begins by replacing its content. CR-LF has to count as a single terminator throughout, in the
 * strings as well as in the buffer's own line count.
 */
#include "interface/editor/code_utils.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::tests::editor::code_utils_gui_test {
namespace {

using interface::editor::CodeUtils;

class CodeUtilsTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The fixture owns this reference; TearDown drops it before the base class tears down, the
    // reverse of the order here.
    m_buffer = gtk_source_buffer_new(nullptr);
  }
  void TearDown() override {
    g_object_unref(m_buffer);
    GuiTest::TearDown();
  }
  void set(const std::string& text) { gtk_text_buffer_set_text(GTK_TEXT_BUFFER(m_buffer), text.c_str(), -1); }
  std::string text() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(m_buffer), &start, &end);
    gchar* raw = gtk_text_buffer_get_text(GTK_TEXT_BUFFER(m_buffer), &start, &end, TRUE);
    std::string result(raw);
    g_free(raw);
    return result;
  }
  // Terminators counted as the buffer counts them, CR-LF as one.
  static int lines_of(const std::string& text) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Steps onto the LF of a pair so that the check below counts it once: "a\r\nb" gives 2.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (text[i] == '\r' || text[i] == '\n') ++lines;
    }
    return lines;
  }
  GtkSourceBuffer* m_buffer = nullptr;
};

TEST_F(CodeUtilsTest, DetectionLooksAtTheFirstTerminatorOnly) {
  // Text without CR or LF falls back to LF, and later terminators have no say in mixed text. The
  // last sample is split into two literals because its hex escape would otherwise take the b as
  // one more digit.
  const std::vector<std::pair<std::string, GtkSourceNewlineType>> cases = {
      {"", GTK_SOURCE_NEWLINE_TYPE_LF},
      {"select 1", GTK_SOURCE_NEWLINE_TYPE_LF},
      {"a\nb\r\n", GTK_SOURCE_NEWLINE_TYPE_LF},
      {"a\r\nb\n", GTK_SOURCE_NEWLINE_TYPE_CR_LF},
      {"a\rb\n", GTK_SOURCE_NEWLINE_TYPE_CR},
      {"a\r", GTK_SOURCE_NEWLINE_TYPE_CR},
      {"\n", GTK_SOURCE_NEWLINE_TYPE_LF},
      {"a\xe2\x80\xa9"
       "b",
       GTK_SOURCE_NEWLINE_TYPE_LF},
  };
  for (const auto& [sample, expected] : cases) {
    set(sample);
    EXPECT_EQ(CodeUtils::get_line_ending(m_buffer), expected) << g_strescape(sample.c_str(), nullptr);
  }
}

TEST_F(CodeUtilsTest, BufferConversionRewritesEveryTerminatorAsOneUndoStep) {
  struct Case {
    std::string from;
    GtkSourceNewlineType to;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a\r\nb\nc", GTK_SOURCE_NEWLINE_TYPE_LF, "a\nb\nc"},
      {"a\r\nb\nc", GTK_SOURCE_NEWLINE_TYPE_CR_LF, "a\r\nb\r\nc"},
      {"a\r\nb\nc\rd", GTK_SOURCE_NEWLINE_TYPE_CR, "a\rb\rc\rd"},
      {"a\rb\r", GTK_SOURCE_NEWLINE_TYPE_CR_LF, "a\r\nb\r\n"},
      {"a\r\nb\r\n", GTK_SOURCE_NEWLINE_TYPE_LF, "a\nb\n"},  // the last terminator too
      {"a\nb\r", GTK_SOURCE_NEWLINE_TYPE_LF, "a\nb\n"},
      {"a\rb\n\n", GTK_SOURCE_NEWLINE_TYPE_LF, "a\nb\n\n"},
      {"é\nü\r\n", GTK_SOURCE_NEWLINE_TYPE_CR_LF, "é\r\nü\r\n"},
  };
  for (const auto& c : cases) {
    set(c.from);
    gtk_text_buffer_set_enable_undo(GTK_TEXT_BUFFER(m_buffer), true);
    CodeUtils::convert_buffer_line_ending(m_buffer, c.to);
    EXPECT_EQ(text(), c.expected) << g_strescape(c.from.c_str(), nullptr);
    // Equal text does not prove this: a CR and an LF put in separately could read back the same
    // and still leave an extra line. For "a\r\nb\r\n" the count must be 3.
    EXPECT_EQ(gtk_text_buffer_get_line_count(GTK_TEXT_BUFFER(m_buffer)), lines_of(c.expected))
        << "a CR-LF written as two line breaks " << g_strescape(c.from.c_str(), nullptr);
    // Every sample differs from its expected text, so there is a change to take back; a conversion
    // spread over several undo steps would be restored only in part.
    gtk_text_buffer_undo(GTK_TEXT_BUFFER(m_buffer));
    EXPECT_EQ(text(), c.from) << "one undo restores " << g_strescape(c.from.c_str(), nullptr);
  }
}

TEST_F(CodeUtilsTest, StringConversionTreatsCrLfAsOneTerminator) {
  // LF followed by CR is not a pair, so "d\n\re" yields two terminators with an empty line between
  // them.
  EXPECT_EQ(CodeUtils::convert_string_line_ending("a\rb\nc\r\nd\n\re", GTK_SOURCE_NEWLINE_TYPE_CR_LF),
            "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(CodeUtils::convert_string_line_ending("a\r\nb\r", GTK_SOURCE_NEWLINE_TYPE_LF), "a\nb\n");
  EXPECT_EQ(CodeUtils::convert_string_line_ending("a\r\nb\n", GTK_SOURCE_NEWLINE_TYPE_CR), "a\rb\r");
  EXPECT_EQ(CodeUtils::convert_string_line_ending("日本\n語", GTK_SOURCE_NEWLINE_TYPE_CR_LF), "日本\r\n語");
  EXPECT_EQ(CodeUtils::convert_string_line_ending("", GTK_SOURCE_NEWLINE_TYPE_LF), "");
}

TEST_F(CodeUtilsTest, NamesOfTheLineEndings) {
  EXPECT_STREQ(CodeUtils::get_short_label(GTK_SOURCE_NEWLINE_TYPE_CR_LF), "CRLF");
  EXPECT_STREQ(CodeUtils::get_menu_label(GTK_SOURCE_NEWLINE_TYPE_CR), "macOS(CR)");
  EXPECT_STREQ(CodeUtils::get_config_value(GTK_SOURCE_NEWLINE_TYPE_LF), "lf");
}

}  // namespace
}  // namespace orvandel::tests::editor::code_utils_gui_test
