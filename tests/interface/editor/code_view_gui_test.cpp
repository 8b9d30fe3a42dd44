/*
 * Exercises CodeView as a whole: text, selection and cursor, line ending and encoding, loading and
 * saving, languages, and the settings that shape its look. Most tests build a view without a
 * window and compare its own accessors with the state of the GTK buffer underneath. File tests
 * work in a TempFolder through load and save, whose result is an empty string on success and the
 * error text otherwise. Some work finishes only in the main loop, so those tests iterate it until
 * a condition holds. The dirty flag and the changed signal are followed through many of these
 * steps.
 */
#include "interface/editor/code_view.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/editor/editor_test_support.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests::editor::code_view_gui_test {
namespace {

using interface::editor::CodeView;

class CodeViewTest : public GuiTest {};

// Returns the first source map found depth first, root included, or null when the tree has none.
GtkSourceMap* find_map(GtkWidget* root) {
  if (GTK_SOURCE_IS_MAP(root)) return GTK_SOURCE_MAP(root);
  for (GtkWidget* each = gtk_widget_get_first_child(root); each; each = gtk_widget_get_next_sibling(each))
    if (GtkSourceMap* found = find_map(each)) return found;
  return nullptr;
}

TEST_F(CodeViewTest, StartsCleanWithLfUtf8AndStandardSql) {
  CodeView view;
  EXPECT_FALSE(view.get_dirty());
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
  EXPECT_STREQ(gtk_source_encoding_get_charset(view.get_encoding()), "UTF-8");
  EXPECT_EQ(view.get_language_id(), "stdsql") << "the bundle's stdsql language was not found";
  EXPECT_EQ(view.get_selection(), "");
}

TEST_F(CodeViewTest, InsertSelectsExactlyWhatItInserted) {
  CodeView view;
  view.set_text("abcdef");
  // Column 4 is offset 3. The inserted text has five characters but seven bytes, so an end of 8
  // shows that the selection is counted in characters.
  view.set_cursor_position(1, 4);
  view.insert("xé1ü2");
  EXPECT_EQ(view.get_text(), "abcxé1ü2def");
  EXPECT_EQ(selection_offsets(view.buffer), std::make_pair(3, 8));
  // The cursor sits at the start of the selection, not behind the inserted text.
  EXPECT_EQ(cursor_offset(view.buffer), 3);
  EXPECT_EQ(view.get_selection(), "xé1ü2");
}

TEST_F(CodeViewTest, UpdateSelectionReplacesOrInsertsAndLeavesNothingSelected) {
  CodeView view;
  view.set_text("select 1");
  // Column 8 lies before the "1", so without a selection the "42" goes in ahead of it and gives
  // "select 421".
  view.set_cursor_position(1, 8);
  view.update_selection("42");
  EXPECT_EQ(view.get_text(), "select 421");
  // A first offset of -1 is how the helper reports that nothing is selected.
  EXPECT_EQ(selection_offsets(view.buffer).first, -1);

  view.select_all();
  EXPECT_EQ(view.get_selection(), "select 421");
  view.update_selection("show tables");
  EXPECT_EQ(view.get_text(), "show tables");
  EXPECT_EQ(view.get_selection(), "");
}

TEST_F(CodeViewTest, SetTextTakesTheLineEndingOfItsFirstLineAndRepairsBadBytes) {
  CodeView view;
  int changes = 0;
  view.signal_changed().connect([&] { ++changes; });
  view.set_text("a\nb\r\n");
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
  EXPECT_TRUE(view.get_dirty());
  // Only the fact of a signal is checked, since one set_text may emit it more than once.
  EXPECT_GT(changes, 0);
  view.set_text("a\r\nb");
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_CR_LF);
  // A text without a line break has none to keep: new lines get LF.
  view.set_text("");
  EXPECT_EQ(view.get_text(), "");
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_LF);
  view.set_text("x\ry\n");
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_CR);
  // 0xff cannot occur in UTF-8, and a GTK text buffer takes only valid UTF-8. The test asks for a
  // valid result that keeps the good bytes before it and leaves open what replaces the bad one.
  view.set_text(std::string("ab\xff", 3));
  EXPECT_TRUE(g_utf8_validate(view.get_text().c_str(), -1, nullptr));
  EXPECT_EQ(view.get_text().substr(0, 2), "ab");
}

TEST_F(CodeViewTest, AppendAddsAtTheEndAndKeepsTheSelection) {
  CodeView view;
  view.set_text("one two");
  view.set_cursor_position(1, 1);
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(view.buffer), &start, 0);
  gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(view.buffer), &end, 3);
  // The insertion mark goes to 0 and the selection bound to 3, so "one" is selected far from where
  // append writes.
  gtk_text_buffer_select_range(GTK_TEXT_BUFFER(view.buffer), &start, &end);
  view.append("\nthree");
  EXPECT_EQ(view.get_text(), "one two\nthree");
  EXPECT_EQ(selection_offsets(view.buffer), std::make_pair(0, 3));
}

TEST_F(CodeViewTest, PositionsReadAndMoveTheCursor) {
  CodeView view;
  gtk_source_view_set_tab_width(view.editor, 4);
  view.set_text("l1\n\tx\nl3\nl4\nl5\nl6\n    seven\nl8");
  // Cursor after a tab at the start of line 2.
  GtkTextIter iter;
  // Line and offset count from 0 here, so this is the place right after the tab. With a tab width
  // of 4 the reported column is 5: reading a position counts the tab by its visual width.
  gtk_text_buffer_get_iter_at_line_offset(GTK_TEXT_BUFFER(view.buffer), &iter, 1, 1);
  gtk_text_buffer_place_cursor(GTK_TEXT_BUFFER(view.buffer), &iter);
  EXPECT_EQ(view.get_position(), "2:5");

  struct Case {
    std::string text;
    int line;
    int offset_in_line;
  };
  const std::vector<Case> cases = {
      {"7", 7, 4},        // first non-blank of line 7
      {"7:3", 7, 2},      // character offset 2 even when blank
      {"nothing", 1, 0},  // no number: line 1, column 1
      {"3:99", 3, 2},     // columns beyond the end are clamped
      {"0", 1, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notified;
    // Connected anew for each case and cut right after the move, so the list holds just that
    // move's notifications. Exactly one "position" is expected, as a second one would mean the
    // cursor was announced twice.
    auto connection =
        view.signal_property_changed().connect([&](const std::string& name) { notified.push_back(name); });
    view.set_position(c.text);
    connection.disconnect();
    gtk_text_buffer_get_iter_at_mark(GTK_TEXT_BUFFER(view.buffer), &iter,
                                     gtk_text_buffer_get_insert(GTK_TEXT_BUFFER(view.buffer)));
    EXPECT_EQ(gtk_text_iter_get_line(&iter) + 1, c.line) << c.text;
    EXPECT_EQ(gtk_text_iter_get_line_offset(&iter), c.offset_in_line) << c.text;
    EXPECT_EQ(notified, std::vector<std::string>{"position"}) << c.text;
    EXPECT_EQ(selection_offsets(view.buffer).first, -1) << c.text;
  }

  const int before = cursor_offset(view.buffer);
  bool notified = false;
  view.signal_property_changed().connect([&](const std::string&) { notified = true; });
  // Empty text is ignored altogether, unlike "nothing" above, which moves to the start.
  view.set_position("");
  EXPECT_EQ(cursor_offset(view.buffer), before);
  EXPECT_FALSE(notified);
}

TEST_F(CodeViewTest, LineEndingAndEncodingChangesFollowTheDirtyRules) {
  CodeView view;
  int changes = 0;
  view.signal_changed().connect([&] { ++changes; });
  // Setting the value already in force must neither mark the editor dirty nor emit changed; the
  // same goes for UTF-8 below.
  view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_LF);
  EXPECT_FALSE(view.get_dirty());
  EXPECT_EQ(changes, 0);
  view.set_encoding(gtk_source_encoding_get_utf8());
  EXPECT_FALSE(view.get_dirty());
  // A new encoding on a clean editor without file is a change to save.
  view.set_encoding(gtk_source_encoding_get_from_charset("ISO-8859-1"));
  EXPECT_TRUE(view.get_dirty());
  EXPECT_EQ(changes, 1);
  // The editor is dirty already, yet a real change of line ending still has to emit changed once
  // more.
  view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_CR_LF);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(view.get_line_ending(), GTK_SOURCE_NEWLINE_TYPE_CR_LF);
}

// ---- files ------------------------------------------------------------------------------------

struct RoundTrip {
  const char* name;
  const char* charset;
  // Raw file content in the given charset; the saved copy has to equal it to the last byte.
  std::string bytes;
  GtkSourceNewlineType line_ending;
  std::string text;  // as the editor shows it
};

TEST_F(CodeViewTest, FilesLoadAndSaveByteForByteInTheirEncodingAndLineEnding) {
  // Each line ending is covered with and without a final terminator only in part: "a\r\nb" must
  // not gain one at the end. The UTF-16 sample passes its length of 10 because its zero bytes
  // would otherwise end the string after the first character.
  const std::vector<RoundTrip> cases = {
      {"utf8-lf", "UTF-8", "select 'é';\nselect 2;\n", GTK_SOURCE_NEWLINE_TYPE_LF, "select 'é';\nselect 2;\n"},
      {"utf8-crlf-no-final", "UTF-8", "a\r\nb", GTK_SOURCE_NEWLINE_TYPE_CR_LF, "a\r\nb"},
      {"utf8-cr", "UTF-8", "a\rb\r", GTK_SOURCE_NEWLINE_TYPE_CR, "a\rb\r"},
      {"latin1-crlf", "ISO-8859-1", "caf\xe9\r\nna\xefve\r\n", GTK_SOURCE_NEWLINE_TYPE_CR_LF, "café\r\nnaïve\r\n"},
      {"utf16le", "UTF-16LE", std::string("s\0e\0l\0\n\0\xe9\0", 10), GTK_SOURCE_NEWLINE_TYPE_LF, "sel\né"},
      {"single-line", "UTF-8", "select 1", GTK_SOURCE_NEWLINE_TYPE_LF, "select 1"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    CodeView view;
    // The encoding has to be set before loading because the file is decoded with it. It is also
    // set before the handler is connected, so its own change is not counted.
    view.set_encoding(gtk_source_encoding_get_from_charset(c.charset));
    int changes = 0;
    view.signal_changed().connect([&] { ++changes; });
    changes = 0;
    const std::string source = folder.write(std::string(c.name) + ".sql", c.bytes);
    ASSERT_EQ(load(view, source), "") << c.name;
    EXPECT_EQ(view.get_text(), c.text) << c.name;
    EXPECT_FALSE(view.get_dirty()) << c.name;
    // Loading replaces the text but is not an edit, so listeners must hear nothing.
    EXPECT_EQ(changes, 0) << c.name;
    EXPECT_EQ(view.get_line_ending(), c.line_ending) << c.name;

    const std::string copy = folder.file(std::string(c.name) + "-copy.sql");
    ASSERT_EQ(save(view, copy), "") << c.name;
    EXPECT_EQ(TempFolder::read(copy), c.bytes) << c.name;
    // Saving under another name moves the view's file location to the copy.
    EXPECT_EQ(g_file_get_path(gtk_source_file_get_location(view.get_file())), copy) << c.name;
  }
}

TEST_F(CodeViewTest, SavingWritesTheChosenLineEndingAndKeepsTheDirtyFlag) {
  TempFolder folder;
  CodeView view;
  view.set_text("a\r\nb\r\n");
  view.set_line_ending(GTK_SOURCE_NEWLINE_TYPE_LF);
  const std::string path = folder.file("out.sql");
  ASSERT_EQ(save(view, path), "");
  EXPECT_EQ(TempFolder::read(path), "a\nb\n");
  // Writing the file does not clear the flag by itself, so a caller that wants a clean editor has
  // to see to that separately.
  EXPECT_TRUE(view.get_dirty());
}

TEST_F(CodeViewTest, AFileThatCannotBeDecodedIsAnErrorAndTheTextStays) {
  TempFolder folder;
  CodeView view;
  view.set_text("kept");
  // A lone 0xe9 followed by a space is not valid UTF-8, the encoding a new view starts with, so
  // decoding fails.
  const std::string path = folder.write("latin1.sql", "caf\xe9 \xff\xfe\n");
  EXPECT_NE(load(view, path), "");
  EXPECT_EQ(view.get_text(), "kept");
  EXPECT_TRUE(view.get_dirty());

  CodeView clean;
  EXPECT_NE(load(clean, folder.file("missing.sql")), "");
  EXPECT_FALSE(clean.get_dirty());
  // The text is inserted straight into the buffer, past the view's own methods, so only the view's
  // tracking of the buffer can set the flag.
  gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(clean.buffer), "x", 1);
  EXPECT_TRUE(clean.get_dirty()) << "change tracking must come back after a failed load";
}

// A pipe would hold the loader for ever and a device fill the editor without end: each is refused
// by name at once, and the editor keeps its text.
TEST_F(CodeViewTest, APipeOrADeviceIsRefusedAndTheTextStays) {
  TempFolder folder;
  const std::string pipe = folder.file("waiting.sql");
  // Nobody opens the writing end, so a plain blocking open for reading would wait here without
  // end.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    CodeView view;
    view.set_text("kept");
    const std::string error = load(view, path);
    EXPECT_NE(error.find(path + " is not a regular file"), std::string::npos) << error;
    EXPECT_EQ(view.get_text(), "kept");
  }
}

TEST_F(CodeViewTest, SavingToAReadOnlyFileFailsAndTheEditorStaysDirty) {
  // Permission bits do not stop root from writing, so the save below would succeed and the test
  // would fail for no good reason.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file: run as a user to check read-only files";
  TempFolder folder;
  const std::string path = folder.write("ro.sql", "select 1;\n");
  g_chmod(path.c_str(), 0444);
  CodeView view;
  ASSERT_EQ(load(view, path), "");
  // The edit makes the view dirty after a clean load, so the later check shows that the failed
  // save left the flag alone.
  gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(view.buffer), "-- x\n", -1);
  EXPECT_EQ(save(view, path), "file is read-only.");
  EXPECT_TRUE(view.get_dirty());
  EXPECT_EQ(TempFolder::read(path), "select 1;\n");
  g_chmod(path.c_str(), 0644);
}

TEST_F(CodeViewTest, ANewEncodingReloadsACleanFile) {
  TempFolder folder;
  const std::string path = folder.write("latin.sql", "caf\xe9\n");
  CodeView view;
  // The first load fails under UTF-8, but the view stays clean and remembers the path. That is why
  // setting the encoding is enough to read the file again, with no second call to load.
  EXPECT_NE(load(view, path), "");
  view.set_encoding(gtk_source_encoding_get_from_charset("ISO-8859-1"));
  // The reload runs asynchronously, so the main loop has to turn before the text appears.
  EXPECT_TRUE(iterate_until([&] { return view.get_text() == "café\n"; }));
  EXPECT_FALSE(view.get_dirty());
}

TEST_F(CodeViewTest, WhileAFileLoadsTheLanguageHoldsAndTheViewGetsItsBufferBack) {
  TempFolder folder;
  const struct {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {{"readable.sql", "select 1;\n", true}, {"undecodable.sql", "caf\xe9 \xff\xfe\n", false}};
  for (const auto& c : cases) {
    CodeView view;
    const std::string path = folder.write(c.name, c.bytes);
    bool done = false;
    std::string error;
    // The callback must call load_finish to learn the outcome, which arrives as a thrown
    // Glib::Error on failure. It sets done in both cases, and the locals it captures by reference
    // stay alive because the test waits for it below.
    view.load_async(path, [&](const auto& result) {
      try {
        view.load_finish(result);
      } catch (const Glib::Error& e) {
        error = e.what();
      }
      done = true;
    });
    // The main loop has not run since the load began, so these language checks fall while it is
    // still under way.
    EXPECT_EQ(view.get_language(), "SQL") << c.name;
    view.set_language("mysql");
    EXPECT_EQ(view.get_language(), "MySQL") << c.name;
    ASSERT_TRUE(iterate_until([&] { return done; })) << c.name;
    EXPECT_EQ(error.empty(), c.loads) << c.name;
    // Holds after a failed load too: the widget must show the view's own buffer again, with the
    // language chosen during the load.
    EXPECT_EQ(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view.editor)), GTK_TEXT_BUFFER(view.buffer)) << c.name;
    GtkSourceLanguage* language = gtk_source_buffer_get_language(view.buffer);
    ASSERT_NE(language, nullptr) << c.name;
    EXPECT_STREQ(gtk_source_language_get_id(language), "mysql") << c.name;
    if (c.loads) {
      EXPECT_EQ(view.get_text(), c.bytes) << c.name;
    }
  }
}

// ---- settings ---------------------------------------------------------------------------------

TEST_F(CodeViewTest, DecorationFollowsTheEditorSettings) {
  auto setting = interface::setting::UserSetting::create();
  auto editor = setting->get_editor();
  editor->set_display_line_numbers(false);
  // Neither 0 nor -3 is a usable width; both are expected to come out as 4 below.
  editor->set_tab_width(0);
  editor->set_indent_width(-3);
  editor->set_text_wrap(false);
  editor->set_overview_map(true);
  editor->set_font_with_size("Noto Mono 11");
  editor->set_style_scheme("Adwaita");
  // The style is picked from two sections: the editor names "Adwaita", and the colour scheme in
  // the general section decides between that and its dark variant. Here 4 selects the dark one,
  // and 1 further down the light one.
  setting->get_general()->set_color_scheme(4);
  CodeView view;
  view.initialize(setting, nullptr, true);
  EXPECT_FALSE(view.get_show_line_numbers());
  EXPECT_EQ(gtk_source_view_get_tab_width(view.editor), 4u);
  EXPECT_EQ(gtk_source_view_get_indent_width(view.editor), 4);
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view.editor)), GTK_WRAP_NONE);
  // The map is looked up in the widget tree because the test needs the GTK object itself, to see
  // that it is bound to this editor.
  GtkSourceMap* map = find_map(GTK_WIDGET(view.gobj()));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(gtk_source_map_get_view(map), view.editor);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(map)));
  EXPECT_STREQ(gtk_source_style_scheme_get_id(gtk_source_buffer_get_style_scheme(view.buffer)), "Adwaita-dark");

  // Followed: a later change of the section is applied at its "changed".
  editor->set_display_line_numbers(true);
  editor->set_text_wrap(true);
  editor->set_overview_map(false);
  setting->get_general()->set_color_scheme(1);
  // Emitted by hand once the setters are done. The colour scheme belongs to the general section,
  // yet it too must be in effect after this signal.
  editor->signal_changed().emit();
  EXPECT_TRUE(view.get_show_line_numbers());
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view.editor)), GTK_WRAP_WORD_CHAR);
  EXPECT_FALSE(view.get_overview_visible());
  EXPECT_STREQ(gtk_source_style_scheme_get_id(gtk_source_buffer_get_style_scheme(view.buffer)), "Adwaita");

  CodeView unfollowed;
  // With false as the last argument the view takes the settings once, line numbers on, and the
  // later change to off must not reach it.
  unfollowed.initialize(setting, nullptr, false);
  editor->set_display_line_numbers(false);
  editor->signal_changed().emit();
  EXPECT_TRUE(unfollowed.get_show_line_numbers());
}

TEST_F(CodeViewTest, AServerGivesTheLanguageOfItsProvider) {
  TempFolder folder;
  auto setting = interface::setting::UserSetting::create();
  // Points the user data at the temporary folder before the view is initialised with the server.
  setting->get_storage()->set_user_data(folder.path());
  auto server = orvandel::model::setting::Server::create_with_provider("MySQL");
  // A title with slashes and dots must not disturb the setup; the language comes from the provider
  // alone.
  server->set_title("local/../x");
  CodeView view;
  view.initialize(setting, server, true);
  EXPECT_EQ(view.get_language(), "MySQL");
  // Ids are matched without regard to letter case, and get_language returns the display name. An
  // unknown id gives an empty name instead of keeping the previous language.
  view.set_language("STDSQL");
  EXPECT_EQ(view.get_language(), "SQL");
  view.set_language("no-such-language");
  EXPECT_EQ(view.get_language(), "");
}

// A new editor's buffer takes standard SQL when the editor is first shown, never over a language
// (or plain text) chosen before.
TEST_F(CodeViewTest, TheBufferTakesStandardSqlWhenShownUnlessAnotherLanguageWasChosen) {
  // A null choice leaves set_language uncalled, so the default applies. "plain" is a deliberate
  // choice of no language, and the empty id expected for it shows that the default does not
  // overwrite it.
  const struct {
    const char* chosen;
    const char* shown;
  } cases[] = {{nullptr, "stdsql"}, {"mysql", "mysql"}, {"plain", ""}};
  for (const auto& c : cases) {
    Gtk::Window window;
    auto* view = Gtk::make_managed<CodeView>();
    window.set_child(*view);
    if (c.chosen) view->set_language(c.chosen);
    window.present();
    // The default reaches the buffer only when the editor is shown, so the test waits for the
    // mapping before it looks.
    ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view->editor)); }));
    // The view can report "stdsql" before it is ever shown, so the buffer is asked directly as
    // well as the view.
    GtkSourceLanguage* language = gtk_source_buffer_get_language(view->buffer);
    EXPECT_STREQ(language ? gtk_source_language_get_id(language) : "", c.shown) << c.shown;
    EXPECT_EQ(view->get_language_id(), c.shown);
  }
}

TEST_F(CodeViewTest, ScreenshotOfHighlightedSqlWithTheSearchBarOpen) {
  auto setting = interface::setting::UserSetting::create();
  auto server = orvandel::model::setting::Server::create_with_provider("MySQL");
  Gtk::Window window;
  window.set_default_size(800, 420);
  auto* view = Gtk::make_managed<CodeView>();
  window.set_child(*view);
  view->initialize(setting, server, true);
  // The sample mixes both line comment styles, a block comment, backquoted names, doubled and
  // backslashed quotes, and decimal, exponent and hexadecimal numbers, so one picture covers many
  // kinds of highlighting. "total" occurs three times for the search to mark.
  view->set_text(
      "-- monthly totals\n"
      "# shop report\n"
      "SELECT c.`name`, COUNT(*) AS orders, SUM(o.total) /* gross */\n"
      "  FROM `order` o JOIN customer c ON c.id = o.customer_id\n"
      " WHERE o.created_at >= '2024-01-01' AND o.note <> 'it''s \\'ok\\''\n"
      "   AND o.total > 12.5e2 AND o.flags = 0x1F AND @@sql_mode IS NOT NULL\n"
      " GROUP BY c.`name`;\n"
      "CREATE TABLE t (id INT UNSIGNED PRIMARY KEY, price DECIMAL(10,2), label VARCHAR(20));\n");
  window.present();
  view->show_search_replace("total", true);
  // The bar has slid in and the matches are marked.
  ASSERT_TRUE(laid_out(GTK_WIDGET(window.gobj())));
  ASSERT_TRUE(animations_ended(GTK_WIDGET(window.gobj())));
  // Comes last, after layout and animations, so that work still pending in the main loop is done
  // before the picture is taken.
  settle();
  // Checks only that a picture was written; its content is not compared with anything.
  EXPECT_NE(save_png(window, "code_view_search"), "");
}

}  // namespace
}  // namespace orvandel::tests::editor::code_view_gui_test
