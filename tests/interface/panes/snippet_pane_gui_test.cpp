/*
 * Checks the snippet list pane and the actions that remove or edit its selected entry. The pane
 * shows a shared model through search, database and category filters, and its selection refers to
 * the filtered list, which is what the actions start from. The search takes effect after a delay,
 * so tests wait for the list to shrink or grow before they select by position. The delete test
 * works on a model from the registry, kept in a temporary folder, so that saving can be checked by
 * reading it back.
 */
#include "interface/panes/snippet_pane.hpp"

#include <adwaita.h>
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <memory>

#include "interface/actions/snippet_actions.hpp"
#include "interface/dialogs/snippet_dialog.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::panes::snippet_pane_gui_test {
namespace {

using intellisense::CodeUnit;

Glib::RefPtr<CodeUnit> unit(const std::string& trigger, const std::string& database, const std::string& category,
                            const std::string& text = "") {
  auto result = CodeUnit::create();
  result->set_trigger(trigger);
  result->set_database(database);
  result->set_category(category);
  result->set_description(trigger + " snippet");
  result->set_text(text);
  return result;
}

// Reads the triggers from the selection model, so the result is what passes the filters, in
// display order.
std::vector<std::string> shown(SnippetPane& pane) {
  std::vector<std::string> triggers;
  auto model = pane.get_selection();
  for (guint i = 0; i < model->get_n_items(); ++i)
    triggers.push_back(std::dynamic_pointer_cast<CodeUnit>(model->get_object(i))->get_trigger());
  return triggers;
}

// Whether a snippet dialog is on screen.
bool dialog_shown() {
  for (auto* window : Gtk::Window::list_toplevels())
    if (dynamic_cast<dialogs::SnippetDialog*>(window) && window->get_visible()) return true;
  return false;
}

// Depth-first search that counts the root itself and returns the first entry row, or null if there
// is none. In the edit dialog that first row holds the trigger.
GtkWidget* find_entry_row(GtkWidget* root) {
  if (ADW_IS_ENTRY_ROW(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (auto* found = find_entry_row(child)) return found;
  return nullptr;
}

class SnippetPaneGui : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    tests::register_user_settings();
    snippets = intellisense::SnippetSetting::Model::create();
    // Two databases and two categories, each pair used once, so a database and a category together
    // single out one snippet. "selall" and "SelCount" share a prefix in different case for the
    // search.
    snippets->append(unit("selall", "General", "DQL", "SELECT * FROM t;"));
    snippets->append(unit("crtab", "MySQL", "DDL", "CREATE TABLE t (id INT);"));
    snippets->append(unit("SelCount", "MySQL", "DQL"));
    snippets->append(unit("altab", "General", "DDL"));
    // Widgets only once the fixture has set GTK up.
    window = std::make_unique<Gtk::Window>();
    pane = Gtk::make_managed<SnippetPane>();
    window->set_child(*pane);
    window->set_default_size(300, 500);
    window->present();
    pane->initialize(snippets);
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
  }

  void TearDown() override {
    window->destroy();
    tests::GuiTest::TearDown();
  }

  std::unique_ptr<Gtk::Window> window;
  Glib::RefPtr<intellisense::SnippetSetting::Model> snippets;
  // Owned by the window through set_child; this is a plain pointer to use while the window holds
  // the pane.
  SnippetPane* pane = nullptr;
};

TEST_F(SnippetPaneGui, ListsTheSharedSnippetsAndFiltersBySearchDatabaseAndCategory) {
  EXPECT_EQ(shown(*pane), (std::vector<std::string>{"selall", "crtab", "SelCount", "altab"}));
  // The list follows the shared model.
  snippets->append(unit("later", "General", "DML"));
  EXPECT_EQ(shown(*pane).size(), 5u);

  // The search entry tells of a change a moment after typing stops.
  pane->entry_search().set_text("SEL");
  EXPECT_TRUE(tests::iterate_until([&] { return shown(*pane).size() == 2; }));
  EXPECT_EQ(shown(*pane), (std::vector<std::string>{"selall", "SelCount"}));

  // Filters combine: of the two search hits, SelCount alone is a MySQL snippet.
  pane->select_database("MySQL");
  EXPECT_EQ(shown(*pane), (std::vector<std::string>{"SelCount"}));

  pane->entry_search().set_text("");
  EXPECT_TRUE(tests::iterate_until([&] { return shown(*pane).size() == 2; }));
  pane->select_category("DDL");
  EXPECT_EQ(shown(*pane), (std::vector<std::string>{"crtab"}));

  // An empty string lifts a filter, which brings back the four initial snippets and "later".
  pane->select_database("");
  pane->select_category("");
  EXPECT_EQ(shown(*pane).size(), 5u);

  pane->button_filter().set_active(true);
  // child_revealed turns true when the animation has finished, hence the wait; reveal_child is the
  // requested state and can be read at once, as is done after closing.
  EXPECT_TRUE(tests::iterate_until([&] { return pane->revealer().get_child_revealed(); }));
  save_png(*window, "snippet_pane");
  EXPECT_TRUE(pane->revealer().get_reveal_child());
  pane->button_filter().set_active(false);
  EXPECT_FALSE(pane->revealer().get_reveal_child());
}

TEST_F(SnippetPaneGui, DeleteRemovesTheSelectedSnippetAndSavesTheSet) {
  auto directory = Glib::build_filename(Glib::get_tmp_dir(), "orvandel-snippet-pane-XXXXXX");
  // g_mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a null
  // byte. The real path is copied back afterwards.
  std::vector<char> buffer(directory.begin(), directory.end());
  buffer.push_back('\0');
  ASSERT_NE(g_mkdtemp(buffer.data()), nullptr);
  directory = buffer.data();
  auto& registry = intellisense::DataHostManager::get_singleton();
  registry.register_snippets("pane-test", directory);
  auto model = registry.get_snippets("pane-test");
  ASSERT_TRUE(model);
  // Starts from a known set, whatever the registry put in the model.
  model->remove_all();
  model->append(unit("keep", "General", "DQL"));
  model->append(unit("drop", "General", "DDL"));
  pane->initialize(model);

  // Nothing selected: nothing removed.
  pane->get_selection()->set_selected(GTK_INVALID_LIST_POSITION);
  EXPECT_FALSE(actions::SnippetActions::remove(*pane, model));
  EXPECT_EQ(model->get_n_items(), 2u);

  // The selection is taken from the filtered list, not by position in the set.
  pane->entry_search().set_text("dro");
  ASSERT_TRUE(tests::iterate_until([&] { return shown(*pane) == std::vector<std::string>{"drop"}; }));
  // Position 0 is "drop" in the filtered list but "keep" in the model, so removing by bare
  // position would take the wrong one.
  pane->get_selection()->set_selected(0);
  EXPECT_TRUE(actions::SnippetActions::remove(*pane, model));
  ASSERT_EQ(model->get_n_items(), 1u);
  EXPECT_EQ(model->get_item(0)->get_trigger(), "keep");

  // A second setting object reads the folder from disk, which shows that the removal was written
  // out and not just made in memory.
  intellisense::SnippetSetting reread(directory);
  ASSERT_TRUE(reread.load());
  ASSERT_EQ(reread.get_model()->get_n_items(), 1u);
  EXPECT_EQ(reread.get_model()->get_item(0)->get_trigger(), "keep");

  // A snippet that is not in the set is not removed.
  pane->initialize(snippets);
  // The text "dro" from before is still in the entry and would hide all four snippets.
  pane->entry_search().set_text("");
  ASSERT_TRUE(tests::iterate_until([&] { return shown(*pane).size() == 4; }));
  pane->get_selection()->set_selected(0);
  // The pane now lists the fixture's snippets while the call names the registry's model, so the
  // selected one is not found there.
  EXPECT_FALSE(actions::SnippetActions::remove(*pane, model));
  EXPECT_EQ(model->get_n_items(), 1u);

  registry.shutdown_snippets("pane-test");
  // g_rmdir removes just an empty folder, so the saved file has to go first.
  g_remove(Glib::build_filename(directory, "snippets.json").c_str());
  g_rmdir(directory.c_str());
}

TEST_F(SnippetPaneGui, UpdateEditsACopyThatSaveWritesBack) {
  pane->get_selection()->set_selected(1);
  // Held on to through the whole edit, so the checks below tell whether this very object changes
  // and when.
  auto original = pane->get_selected();
  ASSERT_EQ(original->get_trigger(), "crtab");

  auto* dialog = actions::SnippetActions::update(*pane, window.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(dialog->get_title()), "Edit snippet");
  auto* entry = find_entry_row(GTK_WIDGET(dialog->gobj()));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "crtab");
  gtk_editable_set_text(GTK_EDITABLE(entry), "newtab");
  // Typing reaches the dialog's copy alone; the listed snippet keeps its trigger until Save.
  EXPECT_EQ(original->get_trigger(), "crtab");
  tests::click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Save"));
  ASSERT_TRUE(tests::iterate_until([] { return !dialog_shown(); }));
  EXPECT_EQ(original->get_trigger(), "newtab");
  // The text was not touched in the dialog and must survive the trip through the copy.
  EXPECT_EQ(original->get_text(), "CREATE TABLE t (id INT);");

  // Without a selection the dialog opens on nothing and changes nothing.
  pane->get_selection()->set_selected(GTK_INVALID_LIST_POSITION);
  auto* empty = actions::SnippetActions::update(*pane, window.get());
  ASSERT_NE(empty, nullptr);
  tests::click(tests::find_button(GTK_WIDGET(empty->gobj()), "Save"));
  ASSERT_TRUE(tests::iterate_until([] { return !dialog_shown(); }));
  // Saving the empty dialog neither appends a blank snippet nor alters the one edited before.
  EXPECT_EQ(snippets->get_n_items(), 4u);
  EXPECT_EQ(snippets->get_item(1)->get_trigger(), "newtab");
}

}  // namespace
}  // namespace orvandel::interface::panes::snippet_pane_gui_test
