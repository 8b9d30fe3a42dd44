/*
 * Drives the CodeSearch bar over a CodeView in a real window, partly through its methods and
 * partly by emitting the signals that a user's clicks would cause. Each test calls build() first,
 * then finds the bar's entries, buttons and check boxes by walking the widget tree, and reads the
 * result from the selection, the text or the widgets' state. Widgets are picked by their position
 * in that walk, so a change in the order in which the bar builds them breaks the indexes used
 * here.
 */
#include "interface/editor/code_search.hpp"

#include <string>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "interface/editor/code_view.hpp"
#include "tests/interface/editor/editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::tests::editor::code_search_gui_test {
namespace {

using interface::editor::CodeSearch;
using interface::editor::CodeView;

// The free-standing bar over an editor, in a window so that focus can be checked.
class CodeSearchTest : public GuiTest {
protected:
  // The view, the bar and the box are managed widgets that live as long as the window holds them;
  // m_view and m_bar are plain pointers, null until this has run.
  void build(bool replace_mode) {
    m_window = std::make_unique<Gtk::Window>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    m_view = Gtk::make_managed<CodeView>();
    m_view->set_text("x1 x2 x3");
    m_view->set_cursor_position(1, 1);
    m_bar = Gtk::make_managed<CodeSearch>(*m_view, replace_mode);
    box->append(*m_bar);
    box->append(*m_view);
    m_window->set_child(*box);
    m_window->present();
    // The options popover takes its place from the bar.
    ASSERT_TRUE(laid_out(GTK_WIDGET(m_window->gobj())));
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down and takes the view and the bar with it.
    m_window.reset();
    GuiTest::TearDown();
  }
  // The bar's entries and buttons in the order they were built.
  std::vector<GtkWidget*> all(GType type) {
    std::vector<GtkWidget*> found;
    collect(GTK_WIDGET(m_bar->gobj()), type, found);
    return found;
  }
  // Adds the root before its children and the children in sibling order. Types derived from the
  // one asked for match as well, and a match does not end the descent.
  static void collect(GtkWidget* root, GType type, std::vector<GtkWidget*>& found) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) found.push_back(root);
    for (GtkWidget* each = gtk_widget_get_first_child(root); each; each = gtk_widget_get_next_sibling(each))
      collect(each, type, found);
  }
  GtkWidget* search_entry() { return all(GTK_TYPE_ENTRY)[0]; }
  GtkWidget* replace_entry() { return all(GTK_TYPE_ENTRY)[1]; }
  GtkWidget* focused() { return gtk_root_get_focus(GTK_ROOT(m_window->gobj())); }

  std::unique_ptr<Gtk::Window> m_window;
  CodeView* m_view = nullptr;
  CodeSearch* m_bar = nullptr;
};

TEST_F(CodeSearchTest, ReplaceModeShowsTheReplaceRowAndFocusesIt) {
  build(true);
  EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_parent(replace_entry())));
  // The focus of a GtkEntry sits on the text widget inside it, so the test asks for an ancestor,
  // not for the entry itself.
  EXPECT_TRUE(gtk_widget_is_ancestor(focused(), replace_entry()));
  m_bar->update_layout(false);
  EXPECT_FALSE(gtk_widget_get_visible(gtk_widget_get_parent(replace_entry())));
  EXPECT_TRUE(gtk_widget_is_ancestor(focused(), search_entry()));
}

TEST_F(CodeSearchTest, WrapsAroundFromTheStartAndReplaces) {
  build(false);
  m_bar->set_search_string("x");
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(search_entry())), "x");
  const auto buttons = all(GTK_TYPE_BUTTON);
  // mode, previous, next, replace, replace all, close
  GtkWidget* replace = buttons[3];
  EXPECT_FALSE(gtk_widget_get_sensitive(replace)) << "until the next search finds a match";
  // In "x1 x2 x3" the matches start at 0, 3 and 6. Two steps end on 6, so the match at the cursor
  // is passed over, and the third step has to wrap to 0.
  m_bar->search_next();
  m_bar->search_next();
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 6);
  m_bar->search_next();
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 0) << "wrap around is on from the start";

  // Text typed into the entry finds a match at once, which enables the replace button without a
  // call to search_next().
  gtk_editable_set_text(GTK_EDITABLE(search_entry()), "x2");
  EXPECT_TRUE(gtk_widget_get_sensitive(replace));
  gtk_editable_set_text(GTK_EDITABLE(replace_entry()), "y");
  g_signal_emit_by_name(replace, "clicked");
  EXPECT_EQ(m_view->get_text(), "x1 y x3");

  g_signal_emit_by_name(buttons[0], "clicked");
  EXPECT_STREQ(gtk_button_get_icon_name(GTK_BUTTON(buttons[0])), "media-playback-stop-symbolic");
  EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_parent(replace_entry())));

  // Closing hides the bar but does not destroy it, so m_bar can still be asked.
  g_signal_emit_by_name(buttons[5], "clicked");
  EXPECT_FALSE(m_bar->get_visible());
}

TEST_F(CodeSearchTest, TheOptionsPopoverChangesTheSearch) {
  build(false);
  g_signal_emit_by_name(search_entry(), "icon-press", GTK_ENTRY_ICON_SECONDARY);
  // The popover is mapped only once the main loop has run, hence the wait. It hangs on the entry
  // as a child, so the entry's children are searched for it.
  ASSERT_TRUE(iterate_until([&] {
    for (GtkWidget* popover = gtk_widget_get_first_child(search_entry()); popover;
         popover = gtk_widget_get_next_sibling(popover))
      if (GTK_IS_POPOVER(popover) && gtk_widget_get_mapped(popover)) return true;
    return false;
  }));
  std::vector<GtkWidget*> checks;
  for (GtkWidget* popover = gtk_widget_get_first_child(search_entry()); popover;
       popover = gtk_widget_get_next_sibling(popover))
    if (GTK_IS_POPOVER(popover)) {
      EXPECT_TRUE(gtk_widget_get_visible(popover));
      collect(popover, GTK_TYPE_CHECK_BUTTON, checks);
    }
  // The count guards the indexes below.
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_FALSE(gtk_check_button_get_active(GTK_CHECK_BUTTON(checks[0])));
  EXPECT_TRUE(gtk_check_button_get_active(GTK_CHECK_BUTTON(checks[3])));
  m_view->set_text("ab abc");
  gtk_check_button_set_active(GTK_CHECK_BUTTON(checks[1]), true);  // whole words
  m_bar->set_search_string("ab");
  // From inside the first "ab", a plain search would go on to "abc" at offset 3. With whole words
  // on, the only match is the one at 0, reached by wrapping around.
  m_view->set_cursor_position(1, 2);
  m_bar->search_next();
  EXPECT_EQ(selection_offsets(m_view->buffer).first, 0) << "abc is not a whole-word match";
}

}  // namespace
}  // namespace orvandel::tests::editor::code_search_gui_test
