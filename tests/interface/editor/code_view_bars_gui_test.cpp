/*
 * Drives the search, replace and go-to bars of a CodeView as a user would, through key presses,
 * entry text and button signals, and reads the outcome from the widgets and the text buffer. The
 * fixture shows one view in a real window, and its helpers reach the inner widgets by their
 * builder ids. Most checks compare character offsets of the selection, which count from 0, while
 * set_cursor_position takes a line and column that count from 1. Within a test the steps build on
 * each other, so their order matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "interface/editor/code_view.hpp"
#include "tests/interface/editor/editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::tests::editor::code_view_bars_gui_test {
namespace {

using interface::editor::CodeView;

// The editor's own search and go-to bars, driven through their widgets and keys.
class CodeViewBarsTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_window = std::make_unique<Gtk::Window>();
    // The window takes ownership through set_child, so resetting m_window in TearDown destroys the
    // view too and m_view must not be used afterwards.
    m_view = Gtk::make_managed<CodeView>();
    m_window->set_child(*m_view);
    m_window->present();
  }
  void TearDown() override {
    m_window.reset();
    GuiTest::TearDown();
  }
  // The cast is unchecked: T has to fit the widget that carries the id. An id that is not found
  // gives null, which the callers pass on without a test.
  template <class T = GtkWidget> T* child(const char* name) {
    return reinterpret_cast<T*>(find_by_name(GTK_WIDGET(m_view->gobj()), name));
  }
  // Searches depth first and tests root before its children, so the first match in tree order
  // wins. The id is checked for null first because a std::string must not be compared with a null
  // pointer.
  static GtkWidget* find_by_name(GtkWidget* root, const std::string& name) {
    if (gtk_buildable_get_buildable_id(GTK_BUILDABLE(root)) &&
        name == gtk_buildable_get_buildable_id(GTK_BUILDABLE(root)))
      return root;
    for (GtkWidget* each = gtk_widget_get_first_child(root); each; each = gtk_widget_get_next_sibling(each))
      if (GtkWidget* found = find_by_name(each, name)) return found;
    return nullptr;
  }
  GtkWidget* editor() const { return GTK_WIDGET(m_view->editor); }
  bool ctrl(guint key) { return press_key(editor(), key, GDK_CONTROL_MASK); }
  void type_search(const std::string& text) { gtk_editable_set_text(child<GtkEditable>("entry_search"), text.c_str()); }
  std::string search_text() { return gtk_editable_get_text(child<GtkEditable>("entry_search")); }
  bool sensitive(const char* name) { return gtk_widget_get_sensitive(child(name)); }
  // Emitting the signal runs the handlers even when the button is insensitive, which lets a test
  // check that the handler itself holds back.
  void click(const char* name) { g_signal_emit_by_name(child(name), "clicked"); }
  bool case_sensitive() { return gtk_check_button_get_active(child<GtkCheckButton>("button_case")); }

  std::unique_ptr<Gtk::Window> m_window;
  CodeView* m_view = nullptr;
};

TEST_F(CodeViewBarsTest, ControlFTakesTheSelectionAndKeepsTheFocusInTheEditor) {
  m_view->set_text("select a from t");
  gtk_widget_grab_focus(editor());
  EXPECT_TRUE(ctrl(GDK_KEY_f));
  EXPECT_EQ(search_text(), "");
  EXPECT_TRUE(gtk_revealer_get_reveal_child(child<GtkRevealer>("revealer_search")));
  EXPECT_FALSE(gtk_toggle_button_get_active(child<GtkToggleButton>("button_mode")));

  // Column 10 is offset 9, just before "from". The insert leaves its own text selected, and that
  // selection is what the next Control-F picks up.
  m_view->set_cursor_position(1, 10);
  m_view->insert("from");
  EXPECT_TRUE(ctrl(GDK_KEY_F));  // letter case does not matter
  EXPECT_EQ(search_text(), "from");
  EXPECT_TRUE(gtk_widget_has_focus(editor()));

  EXPECT_TRUE(ctrl(GDK_KEY_h));
  EXPECT_TRUE(gtk_toggle_button_get_active(child<GtkToggleButton>("button_mode")));
  EXPECT_TRUE(gtk_widget_get_visible(child("entry_replace")));
  EXPECT_FALSE(press_key(editor(), GDK_KEY_f));  // without Control the key is the view's
}

TEST_F(CodeViewBarsTest, ControlGFillsTheGoToEntryAndGoToMovesTheCursor) {
  m_view->set_text("a\nbb\nabc\n\n\n\n   seven\n");
  m_view->set_cursor_position(3, 2);
  EXPECT_TRUE(ctrl(GDK_KEY_g));
  auto* entry = child<GtkEntry>("entry_goto_line");
  // The cursor stands in column 2, yet the entry shows 4, the column just past the three
  // characters of "abc". The maximum pairs the 8 lines, counting the empty last one, with column
  // 9, just past the eight characters of "   seven".
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "3:4");
  EXPECT_STREQ(gtk_entry_get_placeholder_text(entry), "Max: 8:9");
  EXPECT_TRUE(gtk_revealer_get_reveal_child(child<GtkRevealer>("revealer_goto")));

  struct Case {
    const char* text;
    int line;
    int offset;
  };
  for (const Case& c : std::vector<Case>{{" 7 ", 7, 3}, {"7:3", 7, 2}, {"0", 1, 0}, {"2:2", 2, 1}}) {
    // Each accepted entry closes the bar, so it is opened again for the next case.
    gtk_revealer_set_reveal_child(child<GtkRevealer>("revealer_goto"), true);
    gtk_editable_set_text(GTK_EDITABLE(entry), c.text);
    g_signal_emit_by_name(entry, "activate");
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(m_view->buffer), &iter, cursor_offset(m_view->buffer));
    EXPECT_EQ(gtk_text_iter_get_line(&iter) + 1, c.line) << c.text;
    EXPECT_EQ(gtk_text_iter_get_line_offset(&iter), c.offset) << c.text;
    EXPECT_FALSE(gtk_revealer_get_reveal_child(child<GtkRevealer>("revealer_goto"))) << c.text;
  }
  // The last case left the cursor at offset 3, so a jump to the start of the text would be
  // noticed.
  const int before = cursor_offset(m_view->buffer);
  gtk_editable_set_text(GTK_EDITABLE(entry), "no number");
  click("button_goto_line");
  EXPECT_EQ(cursor_offset(m_view->buffer), before);
}

TEST_F(CodeViewBarsTest, TypingSearchesWithSmartCaseAndSelectsTheMatch) {
  m_view->set_text("SELECT 1;\nselect 2;\nSelect 3;\n");
  m_view->show_search_replace("", false);
  m_view->set_cursor_position(1, 1);
  // Each line is 10 characters long, so the three words start at 0, 10 and 20. Lower case matches
  // them all, and the first is taken.
  type_search("select");
  EXPECT_FALSE(case_sensitive());
  EXPECT_EQ(selection_offsets(m_view->buffer), std::make_pair(0, 6));
  EXPECT_TRUE(sensitive("button_replace"));

  // The capital letter switches case matching on, which leaves only the word at 20.
  type_search("Select");
  EXPECT_TRUE(case_sensitive());
  EXPECT_EQ(m_view->get_selection(), "Select");
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 20);
  // Once on, it stays on.
  type_search("select");
  EXPECT_TRUE(case_sensitive());
  // With case matching still on, "SELECT" at 0 no longer counts and the exact spelling at 10 is
  // the hit.
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 10);

  type_search("missing");
  EXPECT_FALSE(sensitive("button_replace"));
  EXPECT_STREQ(gtk_entry_get_icon_name(child<GtkEntry>("entry_search"), GTK_ENTRY_ICON_PRIMARY),
               "dialog-error-symbolic");
  type_search("");
  EXPECT_STREQ(gtk_entry_get_icon_name(child<GtkEntry>("entry_search"), GTK_ENTRY_ICON_PRIMARY), "edit-find-symbolic");
  EXPECT_FALSE(sensitive("button_next"));
  EXPECT_FALSE(sensitive("button_previous"));
}

TEST_F(CodeViewBarsTest, NextAndPreviousWrapOnlyWithCycle) {
  m_view->set_text("a x b x c x");
  m_view->show_search_replace("", false);
  m_view->set_cursor_position(1, 1);
  type_search("x");
  // The matches lie at 2, 6 and 10; on the first one there is nothing before it to go back to.
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 2);
  EXPECT_FALSE(sensitive("button_previous"));
  EXPECT_TRUE(sensitive("button_next"));
  click("button_next");
  click("button_next");
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 10);
  EXPECT_FALSE(sensitive("button_next"));
  // The button is already insensitive here, so this click checks the handler and not just the
  // button state.
  click("button_next");
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 10) << "no wrap without Cycle";

  gtk_check_button_set_active(child<GtkCheckButton>("button_around"), true);
  EXPECT_TRUE(press_key(child("entry_search"), GDK_KEY_Down));
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 2);
  EXPECT_TRUE(press_key(child("entry_search"), GDK_KEY_Return, GDK_SHIFT_MASK));
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 10) << "previous wraps to the end";
  EXPECT_TRUE(press_key(child("entry_search"), GDK_KEY_Up));
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 6);
}

TEST_F(CodeViewBarsTest, ReplaceAndReplaceAll) {
  m_view->set_text("id1, id2, id3");
  m_view->show_search_replace("", true);
  m_view->set_cursor_position(1, 1);
  gtk_check_button_set_active(child<GtkCheckButton>("button_regex"), true);
  // The group keeps the digit for \1 in the replacement, so "id1" becomes "n1", which the pattern
  // no longer matches.
  type_search("id(\\d)");
  gtk_editable_set_text(child<GtkEditable>("entry_replace"), "n\\1");
  click("button_replace");
  EXPECT_EQ(m_view->get_text(), "n1, id2, id3");
  EXPECT_EQ(m_view->get_selection(), "id2") << "the next match is found after a replace";
  // Enter in the replacement entry does the same as the replace button, on the "id2" selected by
  // the step before.
  g_signal_emit_by_name(child("entry_replace"), "activate");
  EXPECT_EQ(m_view->get_text(), "n1, n2, id3");
  click("button_replace_all");
  EXPECT_EQ(m_view->get_text(), "n1, n2, n3");
  // All matches are used up by now, so both buttons have to go insensitive without a new search
  // text.
  EXPECT_FALSE(sensitive("button_replace"));
  EXPECT_FALSE(sensitive("button_replace_all"));
  EXPECT_TRUE(m_view->get_dirty());

  // No match: nothing changes.
  type_search("zzz");
  click("button_replace");
  EXPECT_EQ(m_view->get_text(), "n1, n2, n3");
}

// The search is set up before a file comes in and used after, on the loaded text.
TEST_F(CodeViewBarsTest, AnOpenSearchWorksOnTheTextOfALoadedFile) {
  TempFolder folder;
  // The old text has its own match at 0 to 2; a search still tied to it could not give the 3 to 5
  // expected below.
  m_view->set_text("id0");
  m_view->show_search_replace("", true);
  type_search("id");
  ASSERT_EQ(load(*m_view, folder.write("ids.sql", "a, id1, b, id2\n")), "");
  EXPECT_EQ(m_view->get_text(), "a, id1, b, id2\n");
  m_view->set_cursor_position(1, 1);
  click("button_next");
  EXPECT_EQ(selection_offsets(m_view->buffer), std::make_pair(3, 5));
  // A second match follows at offset 11.
  EXPECT_TRUE(sensitive("button_next"));
  gtk_editable_set_text(child<GtkEditable>("entry_replace"), "n");
  click("button_replace_all");
  EXPECT_EQ(m_view->get_text(), "a, n1, b, n2\n");
}

TEST_F(CodeViewBarsTest, KeysMoveTheFocusBetweenTheEntriesAndBack) {
  m_view->show_search_replace("x", true);
  gtk_widget_grab_focus(child("entry_search"));
  EXPECT_TRUE(press_key(child("entry_search"), GDK_KEY_Tab));
  // A GtkEntry hands the focus to its inner text widget, so the entry itself may report none; a
  // focused descendant counts as well.
  EXPECT_TRUE(gtk_widget_has_focus(child("entry_replace")) ||
              gtk_widget_is_ancestor(gtk_root_get_focus(GTK_ROOT(m_window->gobj())), child("entry_replace")));
  EXPECT_TRUE(press_key(child("entry_replace"), GDK_KEY_Escape));
  EXPECT_TRUE(gtk_widget_has_focus(editor()));
  // An ordinary letter must be left unhandled here, or it could not be typed into the entry.
  EXPECT_FALSE(press_key(child("entry_search"), GDK_KEY_a));

  // The options row and the mode icon.
  const bool shown = gtk_widget_get_visible(child("box_options"));
  g_signal_emit_by_name(child("entry_search"), "icon-press", GTK_ENTRY_ICON_SECONDARY);
  EXPECT_NE(gtk_widget_get_visible(child("box_options")), shown);
  // The icon stands for the mode a click would switch to, so it shows find while replace is on.
  EXPECT_STREQ(gtk_button_get_icon_name(child<GtkButton>("button_mode")), "edit-find-symbolic");
  gtk_toggle_button_set_active(child<GtkToggleButton>("button_mode"), false);
  EXPECT_STREQ(gtk_button_get_icon_name(child<GtkButton>("button_mode")), "edit-find-replace-symbolic");
  EXPECT_FALSE(gtk_widget_get_visible(child("button_replace_all")));

  click("button_close");
  EXPECT_FALSE(gtk_revealer_get_reveal_child(child<GtkRevealer>("revealer_search")));
}

}  // namespace
}  // namespace orvandel::tests::editor::code_view_bars_gui_test
