/*
 * Checks the SQL syntax definitions by loading a snippet into a source buffer, highlighting it at
 * once and asking which context classes apply at a given character. Each test is a table of
 * snippet, token and expected class, and classes_at does the work for every row. The two dialects
 * are tested separately since they disagree on some tokens, above all on what double quotes
 * enclose.
 */
#include "interface/editor/highlight_languages.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtksourceview/gtksource.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::tests::editor::highlight_languages_gui_test {
namespace {

class HighlightLanguagesTest : public GuiTest {
protected:
  // The context classes at the first character of `token` (searched from `from`) in `text`.
  static std::vector<std::string> classes_at(const char* language_id, const std::string& text, const std::string& token,
                                             std::size_t from = 0) {
    // Comes before the lookup, because the language manager finds only definitions in folders on
    // its search path.
    interface::editor::HighlightLanguages::ensure_search_path();
    GtkSourceLanguage* language =
        gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), language_id);
    EXPECT_NE(language, nullptr) << language_id;
    GtkSourceBuffer* buffer = gtk_source_buffer_new_with_language(language);
    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(buffer), text.c_str(), -1);
    GtkTextIter start, end, at;
    gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(buffer), &start, &end);
    // GtkSourceView otherwise highlights lazily from the main loop, which does not turn here;
    // without this call the classes would be read before any were set.
    gtk_source_buffer_ensure_highlight(buffer, &start, &end);
    const auto byte = text.find(token, from);
    EXPECT_NE(byte, std::string::npos) << token;
    // `find` gives a byte position, while the iterator wants characters, so the characters before
    // that byte are counted. In "select t1" the token "1" is at byte 8 and offset 8; a multi-byte
    // character before it would make the two differ.
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(buffer), &at,
                                       static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(byte))));
    std::vector<std::string> result;
    // The no-spell-check class is dropped, as it says nothing about the kind of token. The array
    // is a copy owned by the caller.
    gchar** names = gtk_source_buffer_get_context_classes_at_iter(buffer, &at);
    for (gchar** name = names; name && *name; ++name)
      if (std::string(*name) != "no-spell-check") result.emplace_back(*name);
    g_strfreev(names);
    g_object_unref(buffer);
    return result;
  }
};

// Only the first character of `token`, at its first occurrence in `text`, is examined. A leading
// space is therefore deliberate: " select" in "# select" tests the space right after the hash
// sign.
struct Token {
  std::string text;
  std::string token;
  std::string expected;  // "" for none
};

// Several rows come in pairs that fix a boundary: `left` is a function only before a parenthesis,
// and "--" opens a comment only when whitespace follows. In 'a\'b' the b is a string only if the
// backslash escapes the quote. For 'a''b' the row at " x" also shows that the string has ended
// after the last quote.
TEST_F(HighlightLanguagesTest, MysqlHighlightsEveryKindOfToken) {
  const std::vector<Token> cases = {
      {"select 1", "select", "keyword"},
      {"SELECT 1", "SELECT", "keyword"},
      {"ALTER TABLE t", "TABLE", "keyword"},
      {"x int unsigned", "int", "type"},
      {"a VARCHAR(20)", "VARCHAR", "type"},
      {"select count(*)", "count", "function"},
      {"select GROUP_CONCAT (a)", "GROUP_CONCAT", "function"},
      {"select left(a, 2)", "left", "function"},
      {"a left join b", "left", ""},
      {"select 'a''b' x", "b'", "string"},
      {"select 'a\\'b' x", "b'", "string"},
      {"select 'a''b' x", " x", ""},
      {"select \"a\\\"b\" x", "b\"", "string"},
      {"select \"a\"\"b\" x", "b\"", "string"},
      {"select \"a\"\"b\" x", " x", ""},
      {"select `we``ird` x", "ird", "identifier"},
      {"select `a` from", "from", "keyword"},
      {"-- note select\nselect", "note", "comment"},
      {"--x", "x", ""},
      {"# select\nselect", " select", "comment"},
      {"/* select\n x */ select", " x", "comment"},
      {"/* a */ select", "select", "keyword"},
      {"select 12", "12", "number"},
      {"select 1.5e3", "1.5e3", "number"},
      {"select 0x1F", "0x1F", "number"},
      {"select t1", "1", ""},
      {"select @@sql_mode", "@@sql_mode", "variable"},
      {"select 'with -- dash'", "dash", "string"},
  };
  for (const auto& c : cases) {
    const auto classes = classes_at("mysql", c.text, c.token);
    // The comparison is with the whole list, so a second class at the same character fails the row
    // just as a wrong one does.
    if (c.expected.empty())
      EXPECT_TRUE(classes.empty()) << c.text << " at " << c.token << ": " << (classes.empty() ? "" : classes[0]);
    else EXPECT_EQ(classes, std::vector<std::string>{c.expected}) << c.text << " at " << c.token;
  }
}

// The same text "a""b" that the MySQL table expects to be a string is an identifier here. No row
// expects an empty result, so one comparison serves them all.
TEST_F(HighlightLanguagesTest, StandardSqlQuotesNamesWithDoubleQuotes) {
  const std::vector<Token> cases = {
      {"select \"Name\" from t", "Name", "identifier"},
      {"select \"a\"\"b\" x", "b\"", "identifier"},
      {"select 'it''s' x", "s'", "string"},
      {"select x from t", "from", "keyword"},
      {"a integer", "integer", "type"},
      {"select upper(a)", "upper", "function"},
      {"-- c\nselect", " c", "comment"},
      {"/* c */", " c", "comment"},
      {"select 42", "42", "number"},
  };
  for (const auto& c : cases) {
    const auto classes = classes_at("stdsql", c.text, c.token);
    EXPECT_EQ(classes, std::vector<std::string>{c.expected}) << c.text << " at " << c.token;
  }
}

}  // namespace
}  // namespace orvandel::tests::editor::highlight_languages_gui_test
