/*
 * Drives a live SQL query page in a test workbench window against a database server and checks
 * what a user would see: result tabs, message log, buttons, dialogs and editor text. The tests
 * lean on the fixture's shared page, workspace, connection and m_db, which prepares tables and
 * looks at the server beside the page. Runs, file reads and saves end in callbacks, so a test
 * typically sets text, triggers a key, action or click, then turns the main loop until a flag or a
 * visible state changes. Questions are found by scanning the toplevel windows, so a leftover
 * dialog would disturb a later check. Tests that close the page also clear m_view, which would
 * otherwise point at a destroyed widget.
 */
#include "interface/objects/query/query_view.hpp"

#include <fstream>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "interface/actions/query_actions.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "interface/widgets/book_title_bar.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "tests/interface/objects/query/query_view_test.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::query_view_gui_test {
namespace {

using contracts::ide::PageType;

// Page 0 of the results book is the message log, so two table results make three pages and the
// results sit at 1 and 2. The last result is the one left in front.
TEST_F(QueryViewTest, TwoStatementsGiveTwoResultTabs) {
  auto& book = m_view->get_book_results();
  EXPECT_FALSE(book.get_visible());
  // The spaces and newlines around the script check the trimming: the log and get_message() drop
  // the outer ones, while the newline and space between the two statements stay as typed.
  run("  SELECT 1 AS a UNION SELECT 2;\n SELECT 'x' AS b, 'y' AS c;  \n");
  ASSERT_EQ(book.get_n_pages(), 3);
  EXPECT_TRUE(book.get_visible());
  EXPECT_TRUE(book.get_show_tabs());
  EXPECT_EQ(tab_title(1), "Result 1");
  EXPECT_EQ(tab_title(2), "Result 2");
  EXPECT_EQ(book.get_current_page(), 2);
  const auto text = messages();
  EXPECT_NE(text.find("SQL: SELECT 1 AS a UNION SELECT 2;\n SELECT 'x' AS b, 'y' AS c;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("rows returned: 2"), std::string::npos) << text;
  EXPECT_NE(text.find("rows returned: 1"), std::string::npos) << text;
  EXPECT_EQ(m_view->get_message(), "SELECT 1 AS a UNION SELECT 2;\n SELECT 'x' AS b, 'y' AS c;");
  ASSERT_TRUE(m_view->get_datagrid());
  // Different row counts tell the grids apart: the UNION on page 1 has two rows, while
  // get_datagrid() here gives the second statement's grid with one.
  EXPECT_EQ(m_view->get_datagrid()->get_model_active()->get_n_rows(), 1u);
  auto* first = dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(1));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_model_active()->get_n_rows(), 2u);
  save_png(m_workspace->window(), "query-view-two-results");

  // A later run with one table result reloads page 1 and leaves page 2 as it was.
  run("SELECT 3 AS z");
  EXPECT_EQ(book.get_n_pages(), 3);
  EXPECT_EQ(book.get_current_page(), 1);
  EXPECT_EQ(tab_title(2), "Result 2");
}

// A result grid takes no edits, and says so when the user starts one.
TEST_F(QueryViewTest, AResultGridSaysItIsReadOnlyWhenAnEditStarts) {
  run("SELECT 1 AS a, 'x' AS b");
  auto* grid = m_view->get_datagrid();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->get_read_only_notice(), "");
  datagrid::GridCell* cell = nullptr;
  // Cells come into being as the grid lays out its rows, so the search is repeated while the loop
  // turns. A cell without a row is not bound to data yet and is passed over.
  ASSERT_TRUE(tests::iterate_until([&] {
    // Searches the widget tree depth first. It is a std::function because the lambda has to call
    // itself, which a plain auto lambda cannot do by its own name.
    std::function<datagrid::GridCell*(Gtk::Widget&)> first = [&](Gtk::Widget& widget) -> datagrid::GridCell* {
      if (auto* found = dynamic_cast<datagrid::GridCell*>(&widget); found && found->get_row()) return found;
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
        if (auto* found = first(*child)) return found;
      return nullptr;
    };
    return (cell = first(grid->get_grid())) != nullptr;
  }));
  // The edit is refused rather than started and undone: the cell is not in editing state straight
  // after the call, and the notice, empty until now, carries the reason.
  cell->start_editing();
  EXPECT_FALSE(cell->get_editing());
  EXPECT_NE(grid->get_read_only_notice().raw().find("read-only"), std::string::npos);
  save_png(m_workspace->window(), "query-view-read-only-notice");
}

TEST_F(QueryViewTest, FailuresAndCountsGoToTheMessageLog) {
  bool executed = false;
  // The signal speaks of success only: a failed run leaves the flag false. Code that waits on this
  // signal alone would therefore not learn of an error.
  m_view->signal_command_executed().connect([&](const std::string&) { executed = true; });
  run("SELECT * FROM missing_table");
  // 1146 is the server's error number for a table that does not exist. The failure brings the book
  // into view with the log as its only page, since there are no rows to show.
  EXPECT_NE(messages().find("Failed 1146 : "), std::string::npos) << messages();
  EXPECT_FALSE(executed);
  EXPECT_TRUE(m_view->get_book_results().get_visible());
  EXPECT_EQ(m_view->get_book_results().get_n_pages(), 1);

  // Secrets stay out of the log, the echo of the server's error included.
  run("CREATE USER 'x'@'%' IDENTIFIED BY 'hush' WITH NOTHING");
  // The password is masked in place instead of the whole statement being dropped: the word is
  // nowhere in the log, yet the text around it can still be read.
  EXPECT_EQ(messages().find("hush"), std::string::npos) << messages();
  EXPECT_NE(messages().find("IDENTIFIED BY '***'"), std::string::npos) << messages();

  run("CREATE TABLE t (v INT); INSERT INTO t VALUES (1), (2), (3)");
  run("UPDATE t SET v = v + 1");
  // The update touches all three rows. Neither script returns a table, so the book keeps its
  // single log page.
  EXPECT_NE(messages().find("affected rows: 3"), std::string::npos) << messages();
  EXPECT_EQ(m_view->get_book_results().get_n_pages(), 1);
  // Read through m_db and not through the page, to show that the change reached the server: 1, 2,
  // 3 became 2, 3, 4, which add up to 9.
  EXPECT_EQ(m_db.sql("SELECT SUM(v) FROM t"), "9\n");

  // Blank text runs nothing.
  const auto before = messages();
  m_view->set_sql(" \n\t ");
  // The key counts as handled even though there is nothing to run, because Execute is enabled.
  // During a run Execute is insensitive and the same key is let go.
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  // Nothing was started by the key, nor queued behind it.
  tests::settle();
  EXPECT_FALSE(m_view->is_running());
  EXPECT_EQ(messages(), before);
}

// Rows left from an earlier run must not read as the answer to a run that failed.
TEST_F(QueryViewTest, AFailedRunShowsItsMessagesAndDimsTheEarlierRows) {
  auto& book = m_view->get_book_results();
  auto* editor = GTK_WIDGET(m_view->get_view_editor().editor);
  // Compares the window's focus widget with the editor. Runs switch the visible results page, and
  // that must not take the keyboard away from someone typing.
  auto focus_in_editor = [&] { return gtk_window_get_focus(GTK_WINDOW(m_workspace->window().gobj())) == editor; };
  run("SELECT 1 AS a; SELECT 2 AS b");
  ASSERT_EQ(book.get_n_pages(), 3);
  EXPECT_EQ(book.get_current_page(), 2);
  EXPECT_FALSE(m_view->is_from_earlier_run(1));
  EXPECT_FALSE(m_view->is_from_earlier_run(2));
  EXPECT_TRUE(focus_in_editor());

  run("SELECT * FROM missing_table");
  // The failed run brings the log forward but keeps both grids, each marked as belonging to an
  // earlier run.
  EXPECT_EQ(book.get_current_page(), 0);
  EXPECT_TRUE(m_view->is_from_earlier_run(1));
  EXPECT_TRUE(m_view->is_from_earlier_run(2));
  EXPECT_TRUE(focus_in_editor());
  book.set_current_page(1);
  save_png(m_workspace->window(), "query-view-earlier-rows");

  // A run with one result renews page 1 only; a run without rows shows its counts.
  run("SELECT 3 AS z");
  // The mark is kept for each page: page 1 now holds this run's rows, while page 2 still holds the
  // second result of the first script.
  EXPECT_EQ(book.get_current_page(), 1);
  EXPECT_FALSE(m_view->is_from_earlier_run(1));
  EXPECT_TRUE(m_view->is_from_earlier_run(2));
  // DO evaluates its expression and returns no table, so the run succeeds with nothing to put in a
  // grid. The log comes forward, and page 1, fresh a moment ago, turns into an earlier result.
  run("DO 1");
  EXPECT_EQ(book.get_current_page(), 0);
  EXPECT_TRUE(m_view->is_from_earlier_run(1));
}

// Execute and Stop are opposites: exactly one of them is sensitive at each point checked here.
// SLEEP(5) keeps the statement running long enough to look at the page in between.
TEST_F(QueryViewTest, StopEndsTheRunAndExecuteWaitsMeanwhile) {
  auto& execute = m_view->get_execute_button();
  auto& stop = m_view->get_stop_button();
  EXPECT_TRUE(execute.get_sensitive());
  EXPECT_FALSE(stop.get_sensitive());
  m_view->set_sql("SELECT SLEEP(5) AS slept");
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  // No loop turn is waited for here: the key press itself puts the page in its running state, so a
  // second press cannot slip in before the buttons change.
  EXPECT_TRUE(m_view->is_running());
  EXPECT_FALSE(execute.get_sensitive());
  EXPECT_TRUE(stop.get_sensitive());
  // F5 again starts nothing while the statement runs: Execute is insensitive, so the page lets the
  // key go.
  EXPECT_FALSE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  // Counts runs by the "SQL: " marker that the log writes for a run. Searching again from at + 1
  // steps past the hit just counted; a second run started by the repeated key would make the count
  // 2.
  auto runs = [&] {
    const auto text = messages();
    std::size_t count = 0;
    for (auto at = text.find("SQL: "); at != std::string::npos; at = text.find("SQL: ", at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(runs(), 1u);
  save_png(m_workspace->window(), "query-view-running");

  gtk_widget_activate(GTK_WIDGET(stop.gobj()));
  // The stop is confirmed through the loop, well before the five seconds of the SLEEP need to
  // pass.
  EXPECT_TRUE(tests::iterate_until([&] { return !m_view->is_running(); }));
  EXPECT_TRUE(execute.get_sensitive());
  EXPECT_FALSE(stop.get_sensitive());
  EXPECT_NE(messages().find("Stopped"), std::string::npos) << messages();
  // Stop goes insensitive when the run ends, so the focus has to be in the editor for the user to
  // type on.
  EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(m_workspace->window().gobj())),
            GTK_WIDGET(m_view->get_view_editor().editor));
}

TEST_F(QueryViewTest, SelectionRunsOnlyItself) {
  m_view->set_sql("SELECT 1 AS first;\nSELECT 2 AS second;");
  auto* buffer = GTK_TEXT_BUFFER(m_view->get_view_editor().buffer);
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, 1);
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_select_range(buffer, &start, &end);
  // run_current() is handed no SQL, so the text and the selection made above are what the page
  // works from.
  run_current();
  const auto text = messages();
  EXPECT_NE(text.find("SQL: SELECT 2 AS second;"), std::string::npos) << text;
  // The alias of the first statement appears nowhere in the log, so it was not even echoed. Two
  // pages are the log and one result.
  EXPECT_EQ(text.find("first"), std::string::npos) << text;
  EXPECT_EQ(m_view->get_book_results().get_n_pages(), 2);
}

TEST_F(QueryViewTest, ExplainAndAnalyzeShowThePlan) {
  // Prepared through m_db, beside the page, so that the page's log and result tabs hold nothing
  // but the plans.
  m_db.sql("CREATE TABLE t (id INT PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 1), (2, 2)");
  m_view->set_sql("SELECT * FROM t WHERE id = 1;\nSELECT v FROM t");
  // Cleared before the action starts: a flag left true by an earlier run would end the wait below
  // at once, before any plan had arrived.
  m_done = false;
  m_view->signal_command_executed().connect([this](const std::string&) { m_done = true; });
  m_view->activate_action("query.explain", Glib::Variant<Glib::ustring>::create("JSON"));
  ASSERT_TRUE(tests::iterate_until([&] { return m_done; })) << messages();
  auto& book = m_view->get_book_results();
  ASSERT_EQ(book.get_n_pages(), 3);
  EXPECT_EQ(tab_title(1), "Explain 1");
  EXPECT_EQ(tab_title(2), "Explain 2");
  // Each statement gets its own prefix, the newline between them is dropped, and the last one
  // gains the semicolon it lacked. Two statements thus become two EXPLAINs, each with its own tab.
  EXPECT_NE(
      messages().find("SQL: EXPLAIN FORMAT=JSON SELECT * FROM t WHERE id = 1;EXPLAIN FORMAT=JSON SELECT v FROM t;"),
      std::string::npos)
      << messages();
  // The action remembers the chosen format as its state, which is how a menu can mark the current
  // choice.
  auto state = m_actions->get_group()->lookup_action("explain")->get_state_variant();
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(state).get(), "JSON");

  // The server is MariaDB: its analyze runs the statement under ANALYZE.
  m_done = false;
  m_view->set_sql("SELECT v FROM t");
  m_view->activate_action("query.analyze");
  ASSERT_TRUE(tests::iterate_until([&] { return m_done; })) << messages();
  EXPECT_NE(messages().find("SQL: ANALYZE SELECT v FROM t;"), std::string::npos) << messages();
  // Page 1 is used again and renamed: it was "Explain 1" above, and the output of ANALYZE is
  // titled like an ordinary result.
  EXPECT_EQ(tab_title(1), "Result 1");
}

// The toggle button must follow the action, not only clicks on itself, so its state is checked
// after the action is activated directly.
TEST_F(QueryViewTest, OrientationAndOutputToggle) {
  auto& paned = m_view->get_view_paned();
  auto& toggle = m_view->get_orientation_toggle();
  m_view->activate_action("query.orientation");
  EXPECT_EQ(paned.get_orientation(), Gtk::Orientation::HORIZONTAL);
  EXPECT_TRUE(toggle.get_active());
  m_view->activate_action("query.orientation");
  EXPECT_EQ(paned.get_orientation(), Gtk::Orientation::VERTICAL);
  EXPECT_FALSE(toggle.get_active());
  // Turning the pane back also puts the divider in the middle of the new axis. One pixel of slack
  // covers the halving of an odd height.
  EXPECT_NEAR(paned.get_position(), paned.get_height() / 2, 1);

  auto& book = m_view->get_book_results();
  // Nothing has run yet, so the action shows a book that holds the log alone, and a second
  // activation hides it again.
  m_view->activate_action("query.output");
  EXPECT_TRUE(book.get_visible());
  EXPECT_EQ(book.get_n_pages(), 1);
  m_view->activate_action("query.output");
  EXPECT_FALSE(book.get_visible());
}

TEST_F(QueryViewTest, BackupAndRestoreRoundTrip) {
  // g_dir_make_tmp returns a newly allocated string, or null on failure. It is copied into a
  // std::string and freed at once, so that a later failed assertion cannot leak it.
  char* made = g_dir_make_tmp("orvandel-autosave-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  // The accented letter and the CRLF line ends are the parts a careless round trip would change.
  const std::string text = "SELECT 'é';\r\n-- two\r\nSELECT 2;";
  // Typed: the editor's own change.
  m_view->get_view_editor().set_text(text);
  EXPECT_TRUE(m_view->get_dirty());

  // Writes one backup and waits for it. The callback refers to locals of this lambda, so it must
  // have run before the return. The check is an EXPECT because ASSERT returns without a value and
  // cannot be used in a function that returns a path.
  auto backup = [&](QueryView& view) {
    std::string path;
    bool done = false;
    view.backup_async(folder, [&](const auto& result) {
      path = view.backup_finish(result);
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }));
    return path;
  };
  const std::string first = backup(*m_view);
  // Backing up the same page twice gives two files, so a newer backup does not overwrite the one
  // written before.
  const std::string second = backup(*m_view);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(Glib::path_get_dirname(first), folder);
  // rfind with position 0 can match only at the start, so a result of 0 means that the name begins
  // with this prefix.
  EXPECT_EQ(Glib::path_get_basename(first).rfind("orvandel-query-", 0), 0u);

  // A second page takes the restored text, so what it shows must come from the file and not from
  // the first page's buffer.
  auto* other = dynamic_cast<QueryView*>(m_workspace->build_page(PageType::of<QueryView>("QueryView"), "Restored",
                                                                 "orvandel-object-query", m_db.database(),
                                                                 m_db.database(), "", "", false, true));
  ASSERT_TRUE(other);
  // The flag decides how the page stands after the restore, whatever it was before: the first pass
  // leaves it clean, the second, with the same text, leaves it modified.
  for (bool dirty : {false, true}) {
    bool done = false;
    other->restore_async(first, dirty, [&](const auto& result) {
      other->restore_finish(result);
      done = true;
    });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
    EXPECT_EQ(other->get_view_editor().get_text(), m_view->get_view_editor().get_text());
    EXPECT_EQ(other->get_dirty(), dirty);
  }

  // The backup is UTF-8 whatever the page's encoding, which stays the page's.
  auto* latin = dynamic_cast<QueryView*>(m_workspace->build_page(
      PageType::of<QueryView>("QueryView"), "Latin", "", m_db.database(), m_db.database(), "", "", false, true));
  ASSERT_TRUE(latin);
  // This encoding makes a wrong decoding visible: the accented letter is two bytes in UTF-8 and
  // would come out as two characters if the backup were read with the page's own encoding.
  const auto* latin1 = gtk_source_encoding_get_from_charset("ISO-8859-15");
  latin->get_view_editor().set_encoding(latin1);
  bool restored = false;
  latin->restore_async(first, true, [&](const auto& result) {
    latin->restore_finish(result);
    restored = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return restored; }));
  EXPECT_EQ(latin->get_view_editor().get_text(), m_view->get_view_editor().get_text());
  EXPECT_EQ(latin->get_view_editor().get_encoding(), latin1);

  // A bound page that is clean gives its own file and writes nothing.
  other->set_filename(first);
  ASSERT_TRUE(tests::iterate_until(
      [&] { return other->get_view_editor().get_text() == m_view->get_view_editor().get_text(); }));
  bool saved = false;
  // Marks the page modified without touching its text, so that the save has a state to clear and
  // the backup below meets a clean page bound to a file.
  other->make_dirty_and_event();
  other->save_async([&](const auto& result) {
    other->save_finish(result);
    saved = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  EXPECT_FALSE(other->get_dirty());
  EXPECT_EQ(backup(*other), first);

  // Bound to a path that does not exist, the page watches nothing and is not asked about the clean-up.
  other->set_filename(Glib::build_filename(folder, "later.sql"));
  Glib::Dir dir(folder);
  for (const auto& name : dir) g_remove(Glib::build_filename(folder, name).c_str());
  // g_rmdir removes only an empty folder, hence the loop that deletes the files first.
  g_rmdir(folder.c_str());
}

TEST_F(QueryViewTest, SnippetCommandAppendsTheSelectionAsASnippet) {
  // The model starts empty, so a count of one below can only come from this command.
  auto snippets = intellisense::SnippetSetting::Model::create();
  m_workspace->set_snippets(snippets);
  // The actions get the workspace through a function, so the group looks it up when it is needed
  // instead of holding a pointer of its own.
  m_actions->set_workspace_source([this] { return m_workspace.get(); });
  m_view->set_sql("SELECT 1;\nSELECT name FROM t;");
  m_view->get_view_editor().set_cursor_position(2, 1);
  auto buffer = GTK_TEXT_BUFFER(m_view->get_view_editor().buffer);
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, 1);
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_select_range(buffer, &start, &end);
  // Checked first because activating a disabled action does nothing and reports nothing; the test
  // would then fail further down with a less telling message.
  ASSERT_TRUE(m_actions->get_group()->get_action_enabled("snippet"));
  m_actions->get_group()->activate_action("snippet");
  // The snippet is in the model before the dialog is answered. It holds the selected line alone,
  // along with the provider of the connection it was written for.
  ASSERT_EQ(snippets->get_n_items(), 1u);
  EXPECT_EQ(snippets->get_item(0)->get_text(), "SELECT name FROM t;");
  EXPECT_EQ(snippets->get_item(0)->get_database(), m_connection->get_server()->get_provider());
  // The dialog is not returned to the caller, so it is found by title among the visible toplevels.
  // It is closed here so that it does not outlast the test.
  Gtk::Window* dialog = nullptr;
  for (auto* window : Gtk::Window::list_toplevels())
    if (window->get_visible() && window->get_title() == "Append snippet") dialog = window;
  ASSERT_NE(dialog, nullptr);
  dialog->close();
}

// Menu items as "label=action" lines, sections flattened.
std::string menu_items(GMenuModel* menu) {
  std::string out;
  for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
    // A section item is only a link to another menu, so its items are listed in its place. The
    // link comes back as a new reference, which is released after use.
    if (GMenuModel* section = g_menu_model_get_item_link(menu, i, G_MENU_LINK_SECTION)) {
      out += menu_items(section);
      g_object_unref(section);
      continue;
    }
    char* label = nullptr;
    char* action = nullptr;
    // Asking with "s" gives a copy that the caller frees. An attribute that is absent leaves the
    // pointer null, so an item without an action, such as one that only opens a submenu, prints as
    // "label=".
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
    out += std::string(label ? label : "") + "=" + (action ? action : "") + "\n";
    g_free(label);
    g_free(action);
  }
  return out;
}

TEST_F(QueryViewTest, MenusFollowTheConnection) {
  // The test profile names MySQL; a page without a server profile gets no explain menu.
  auto menu = m_view->get_explain_menu();
  ASSERT_TRUE(menu);
  // JSON and Tree name the same action: they differ in the target value, which menu_items() does
  // not print.
  EXPECT_EQ(menu_items(menu->gobj()), "Analyze=query.analyze\nJSON=query.explain\nTree=query.explain\n");
  auto unopened = vossa::supports::database::mysql::MySQLConnection::create();
  auto* bare = Gtk::make_managed<QueryView>();
  // This page is never put in a container that would own it, so the test takes the floating
  // reference itself and gives it back below, which destroys the page.
  g_object_ref_sink(bare->gobj());
  bare->initialize(unopened, "", "", "", "");
  EXPECT_FALSE(bare->get_explain_menu());
  g_object_unref(bare->gobj());

  GMenuModel* extra = gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(m_view->get_view_editor().editor));
  ASSERT_TRUE(extra);
  const std::string items = menu_items(extra);
  const std::string ours = "Run selection=query.execute\nCreate snippet=query.snippet\nAI actions=\n";
  // Only the end of the menu is compared, since other items may come before ours. This guard keeps
  // the subtraction below from wrapping around when the menu is shorter than expected.
  ASSERT_GE(items.size(), ours.size());
  EXPECT_EQ(items.substr(items.size() - ours.size()), ours) << items;
}

TEST_F(QueryViewTest, BeautifyAndTransformsWorkOnTheEditorAndGrids) {
  auto& editor = m_view->get_view_editor();
  m_view->set_sql("select a,b from t where a=1");
  m_view->activate_action("query.beautify");
  // Beautify works on the selection: with none, the text stays exactly as it was. That is why each
  // of the following calls selects everything first.
  EXPECT_EQ(editor.get_text(), "select a,b from t where a=1");
  editor.select_all();
  m_view->activate_action("query.beautify");
  const std::string pretty = editor.get_text();
  EXPECT_NE(pretty, "select a,b from t where a=1");
  editor.select_all();
  m_view->activate_action("query.minify");
  EXPECT_NE(editor.get_text(), pretty);

  // The doubled quote is SQL escaping, so the value in the grid is a'b. The python and dsv cases
  // look for that value; the insert case looks only for the keyword, as SQL may write the quote
  // differently.
  run("SELECT 1 AS id, 'a''b' AS name");
  auto* grid = m_view->get_datagrid();
  ASSERT_TRUE(grid);
  auto buffer = grid->get_editor().get_buffer();
  struct Case {
    const char* format;
    const char* language;  // the buffer's language id, "" for none
    const char* contains;
  } cases[] = {{"insert", "sql", "INSERT INTO"}, {"python", "python", "a'b"}, {"dsv", "", "a'b"}};
  // The cases share one buffer and their order counts: dsv comes after python, so its empty
  // language also shows that the earlier highlighting was taken off.
  for (const auto& c : cases) {
    // Emitted as the grid would do it. The handler fills the grid's text buffer before emit
    // returns, so the result is read without turning the loop.
    grid->signal_transform_request().emit(*grid, grid->get_model_active(), c.format, false, ",", true);
    const std::string text = buffer->get_text();
    EXPECT_NE(text.find(c.contains), std::string::npos) << c.format << ": " << text;
    // Highlighting applies where the grid's text view is a source view.
    if (!GTK_SOURCE_IS_BUFFER(buffer->gobj())) continue;
    GtkSourceLanguage* language = gtk_source_buffer_get_language(GTK_SOURCE_BUFFER(buffer->gobj()));
    EXPECT_EQ(language ? gtk_source_language_get_id(language) : "", std::string(c.language)) << c.format;
  }
}

// The open question box, if any.
AdwMessageDialog* open_question() {
  // The toplevel list includes hidden windows, so a box that has been answered but not yet
  // destroyed must be skipped. The first match is returned; open_questions() tells whether there
  // are more.
  for (auto* window : Gtk::Window::list_toplevels())
    if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) return ADW_MESSAGE_DIALOG(window->gobj());
  return nullptr;
}

// Counts with the same test as open_question(), for checks that one change of a file raised one
// question and not several.
int open_questions() {
  int count = 0;
  for (auto* window : Gtk::Window::list_toplevels())
    if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) ++count;
  return count;
}

TEST_F(QueryViewTest, BoundFileChangedElsewhereAsksToReload) {
  char* made = g_dir_make_tmp("orvandel-bound-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  const std::string path = Glib::build_filename(folder, "bound.sql");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the page is bound to it. Binary mode keeps the line ends as given.
  std::ofstream(path, std::ios::binary) << "SELECT 1;\n";
  m_view->set_filename(path);
  // The title follows the file name at once, while the content arrives later through the loop,
  // which is why only the text is waited for.
  EXPECT_EQ(panel_widget_get_title(m_view->panel_gobj()), std::string("bound.sql"));
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_view_editor().get_text() == "SELECT 1;\n"; }));

  // The page's own save asks nothing.
  m_view->set_sql("SELECT 2;\n");
  bool saved = false;
  m_view->save_async([&](const auto& result) {
    m_view->save_finish(result);
    saved = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  EXPECT_FALSE(m_view->get_dirty());
  if (auto* left = open_question()) ADD_FAILURE() << adw_message_dialog_get_heading(left);

  // Another program's write asks; "yes" reloads. The page's watch reports in order, so what the
  // page's own write made it do is done by the time this question shows: it is the only one.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "SELECT 3;\n";
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (question = open_question()) != nullptr; }));
  // Gives a second question time to appear; counting at the moment the first one shows could miss
  // it.
  tests::settle();
  EXPECT_EQ(open_questions(), 1);
  adw_message_dialog_response(question, "yes");
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_view_editor().get_text() == "SELECT 3;\n"; }));
  EXPECT_FALSE(m_view->get_dirty());

  // Binds the page to another path first, so that deleting the file raises no further question.
  m_view->set_filename(Glib::build_filename(folder, "later.sql"));
  g_remove(path.c_str());
  g_rmdir(folder.c_str());
}

// What is typed the moment a Save As or an open has put the file in the page stays: the page does not
// read the file it has just written or read once more, over the typing.
TEST_F(QueryViewTest, TextTypedJustAfterTheFileIsBoundStays) {
  char* made = g_dir_make_tmp("orvandel-bound-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  const std::string path = Glib::build_filename(folder, "saved.sql");
  // The order matters: the first pass creates the file through Save As, and the second opens that
  // same file. Each pass has a page of its own.
  for (const bool saving : {true, false}) {
    SCOPED_TRACE(saving ? "save as" : "open");
    auto* page = dynamic_cast<QueryView*>(m_workspace->build_page(PageType::of<QueryView>("QueryView"), "Bound",
                                                                  "orvandel-object-query", m_db.database(),
                                                                  m_db.database(), "", "", false, false));
    ASSERT_NE(page, nullptr);
    // Saved from the page's own text; opened into a page that holds none.
    if (saving) page->get_view_editor().set_text("SELECT 'in the file';");
    // Takes the place of the file dialog and must exist before the save or load asks for a path.
    // The answer is given afterwards, once the request is pending.
    tests::FilePickerStub picker;
    bool done = false;
    auto finished = [&](const auto& result) {
      saving ? page->save_finish(result) : page->load_finish(result);
      done = true;
    };
    if (saving) page->save_async(finished);
    else page->load_async(finished);
    picker.answer(helpers::FilePicker::Outcome::CHOSEN, path);
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
    ASSERT_EQ(page->get_filename(), path);
    // Typed straight after the callback was seen, so a read still on its way would land after this
    // text and replace it.
    page->get_view_editor().set_text("SELECT 'typed after';");
    // The cursor is placed once a read of the bound file on its way is in.
    page->set_place({true, 1, 8, false, ""});
    // The text is a single line, so row 1 is the first line. Once the cursor has reached the
    // requested place, the text is compared.
    int row = 0, column = 0;
    ASSERT_TRUE(tests::iterate_until([&] {
      page->get_cursor_position(&row, &column);
      return row == 1 && column == 8;
    }));
    EXPECT_EQ(page->get_view_editor().get_text(), "SELECT 'typed after';");
    EXPECT_TRUE(page->get_dirty());
  }
  g_remove(path.c_str());
  g_rmdir(folder.c_str());
}

// Takes both answers in turn on one page. "Yes" must come first, since "no" destroys the page, and
// the save in between creates the file that is deleted the second time.
TEST_F(QueryViewTest, BoundFileDeletedElsewhereIsKeptOrClosed) {
  char* made = g_dir_make_tmp("orvandel-bound-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  const std::string path = Glib::build_filename(folder, "gone.sql");
  std::ofstream(path, std::ios::binary) << "SELECT 1;\n";
  m_view->set_filename(path);
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_view_editor().get_text() == "SELECT 1;\n"; }));
  EXPECT_FALSE(m_view->get_dirty());

  // "Yes" keeps the page, modified; the next save writes the file again at the same path.
  g_remove(path.c_str());
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (question = open_question()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(question), "This file doesn't exist anymore, keep this file in editor?");
  adw_message_dialog_response(question, "yes");
  // The text now exists only in the editor, so the page counts as modified although nothing was
  // typed.
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_dirty(); }));
  EXPECT_EQ(open_question(), nullptr);
  bool saved = false;
  m_view->save_async([&](const auto& result) {
    m_view->save_finish(result);
    saved = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  EXPECT_TRUE(Glib::file_test(path, Glib::FileTest::EXISTS));
  EXPECT_FALSE(m_view->get_dirty());
  EXPECT_EQ(open_question(), nullptr);

  // "No" closes the page. The page's watch reports in order, so what the page's own write made it
  // do is done by the time this question shows: it is the only one.
  gpointer page = m_view->gobj();
  // GLib sets this variable to null when the page is destroyed, which shows that "no" really ended
  // it. If the page is still alive, the registration is removed below, because it refers to a
  // local variable.
  g_object_add_weak_pointer(G_OBJECT(page), &page);
  g_remove(path.c_str());
  ASSERT_TRUE(tests::iterate_until([&] { return (question = open_question()) != nullptr; }));
  tests::settle();
  EXPECT_EQ(open_questions(), 1);
  adw_message_dialog_response(question, "no");
  EXPECT_TRUE(tests::iterate_until([&] { return page == nullptr; }));
  if (page) g_object_remove_weak_pointer(G_OBJECT(page), &page);
  // The page is gone, so the fixture must not use its pointer again. That is also why no other
  // path is bound here before the folder is removed.
  m_view = nullptr;
  g_rmdir(folder.c_str());
}

TEST_F(QueryViewTest, BoundFileRenamedElsewhereFollowsTheNewName) {
  char* made = g_dir_make_tmp("orvandel-bound-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  const std::string path = Glib::build_filename(folder, "old.sql");
  const std::string renamed = Glib::build_filename(folder, "new.sql");
  std::ofstream(path, std::ios::binary) << "SELECT 1;\n";
  m_view->set_filename(path);
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_view_editor().get_text() == "SELECT 1;\n"; }));

  // The rename stays in the same folder, and the page tells it from a deletion: the question
  // offers the new name instead of asking whether to keep the text.
  ASSERT_EQ(g_rename(path.c_str(), renamed.c_str()), 0);
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (question = open_question()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(question),
               "This file has been changed by another program, do you want to change with new filename?");
  adw_message_dialog_response(question, "yes");
  // The page takes the new path only after "yes", and its title changes with it.
  ASSERT_TRUE(tests::iterate_until([&] { return m_view->get_filename() == renamed; }));
  EXPECT_EQ(panel_widget_get_title(m_view->panel_gobj()), std::string("new.sql"));

  m_view->set_filename(Glib::build_filename(folder, "later.sql"));
  g_remove(renamed.c_str());
  g_rmdir(folder.c_str());
}

TEST_F(QueryViewTest, LoadOverUnsavedTextAsksFirst) {
  m_view->get_view_editor().set_text("SELECT 1");
  // A precondition: unsaved text is what makes the load command ask before going on.
  ASSERT_TRUE(m_view->get_dirty());
  m_view->activate_action("query.load");
  AdwMessageDialog* question = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (question = open_question()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(question), "Load content from local file");
  adw_message_dialog_response(question, "no");
  ASSERT_TRUE(tests::iterate_until([&] { return open_question() == nullptr; }));
  // The answer is taken: nothing loads after it.
  tests::settle();
  // A refused load leaves no trace: same text, still modified, and no file bound.
  EXPECT_EQ(m_view->get_view_editor().get_text(), "SELECT 1");
  EXPECT_TRUE(m_view->get_dirty());
  EXPECT_TRUE(m_view->get_filename().empty());
}

TEST_F(QueryViewTest, StopEndsTheRunningStatementOnTheServer) {
  GtkWidget* stop = tests::find_button(GTK_WIDGET(m_view->gobj()), "Stop");
  ASSERT_TRUE(stop);
  EXPECT_FALSE(gtk_widget_get_sensitive(stop));
  // A statement that runs long and fails when stopped (a stopped SLEEP() would just return).
  auto sleeping = [&] {
    return m_db.sql(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%seq_1_to_1000000 b%' AND "
        "ID <> CONNECTION_ID()");
  };
  // Three statements, so that the stop falls in the middle: the first creates the table checked
  // later, the second joins a million rows with a million and will not end by itself in time, and
  // the third must not run.
  m_view->set_sql(
      "CREATE TABLE s (id INT); SELECT SUM(a.seq + b.seq) FROM seq_1_to_1000000 a, seq_1_to_1000000 b; INSERT INTO s "
      "VALUES (1)");
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  // Stopping only once the server shows the long statement makes sure that the CREATE before it is
  // done. An earlier stop could leave no table s to count.
  ASSERT_TRUE(tests::iterate_until([&] { return sleeping() == "1\n"; }));
  EXPECT_TRUE(m_view->is_running());
  EXPECT_TRUE(gtk_widget_get_sensitive(stop));
  tests::click(stop);
  EXPECT_FALSE(m_view->is_running());
  EXPECT_FALSE(gtk_widget_get_sensitive(stop));
  EXPECT_NE(messages().find("Stopped by the user"), std::string::npos) << messages();
  // Gone from the server too, and what came after it never ran.
  EXPECT_TRUE(tests::iterate_until([&] { return sleeping() == "0\n"; }));
  // An answer of 0, not an error, shows both halves: the table was created and the INSERT was not
  // reached.
  EXPECT_EQ(m_db.sql("SELECT COUNT(*) FROM s"), "0\n");
  save_png(m_workspace->window(), "query-view-stopped");
  // The page runs again as before.
  run("SELECT 5 AS five");
  EXPECT_EQ(m_view->get_book_results().get_n_pages(), 2);
}

TEST_F(QueryViewTest, LargeQueryShowsItsFirstPageAtOnceAndReadsOnOrStops) {
  // The first setting lets the recursive query reach 20000 levels. Each thousandth row has a NULL,
  // so with pages of 1000 the last row of every page is NULL and the one before it is text.
  m_db.sql(
      "SET SESSION max_recursive_iterations = 100000; CREATE TABLE n (i INT PRIMARY KEY, t VARCHAR(20) NULL);"
      "INSERT INTO n WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 20000) "
      "SELECT i, IF(i % 1000 = 0, NULL, CONCAT('row ', i)) FROM s");
  auto& book = m_view->get_book_results();
  auto& window = m_workspace->window();
  datagrid::DataGridView* grid = nullptr;
  // Starts a query and returns as soon as its first rows are visible, possibly while the rest is
  // still being read. m_done is cleared for callers that go on to wait for the end.
  auto start = [&](const std::string& sql) {
    m_view->set_sql(sql);
    m_done = false;
    // Page 1 is used again from run to run, so the old grid already has rows. Keeping the previous
    // model lets the wait tell new rows from old ones, and holding a reference keeps its address
    // from being reused.
    const auto before = grid ? grid->get_model_active() : Glib::RefPtr<orvandel::model::data::TableModel>();
    ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
    ASSERT_TRUE(tests::iterate_until([&] {
      grid = book.get_n_pages() > 1 ? dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(1)) : nullptr;
      return grid && grid->get_model_active() != before && grid->get_model_active()->get_n_rows() > 0;
    }));
  };
  auto executed = m_view->signal_command_executed().connect([this](const std::string&) { m_done = true; });

  start("SELECT i, t FROM n ORDER BY i");
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1000u);
  ASSERT_TRUE(tests::iterate_until([&] { return m_done; }));
  EXPECT_FALSE(grid->get_fetching());
  // Complete, the grid holds the first page alone; the rest was counted, not kept.
  auto rows = grid->get_model_active();
  ASSERT_EQ(rows->get_n_rows(), 1000u);
  // Rows count from 0, so index 999 is key 1000, one of the rows whose text is NULL. It must come
  // back without a value, not as an empty string.
  EXPECT_EQ(rows->get_text_at(0, 999).value_or(""), "1000");
  EXPECT_FALSE(rows->get_text_at(1, 999).has_value());
  EXPECT_EQ(rows->get_entity(), "n");
  EXPECT_NE(messages().find("rows returned: 20000"), std::string::npos) << messages();
  // 20000 rows at 1000 a page make 20 pages.
  EXPECT_EQ(grid->get_page_number().get_label(), "1 / 20");

  // Paging on reads the query again for that page: its rows, NULLs kept, and no others.
  auto page_to = [&](const std::function<void()>& move, const std::string& first_key) {
    const auto shown = grid->get_model_active();
    move();
    // The rows come first, the end of the reading after them.
    ASSERT_TRUE(tests::iterate_until([&] { return grid->get_model_active() != shown && !grid->get_fetching(); }));
    EXPECT_EQ(grid->get_model_active()->get_text_at(0, 0).value_or(""), first_key);
  };
  // Page 2 starts at key 1001. Index 998 is key 1999 with its text, and index 999 is key 2000 with
  // NULL.
  page_to([&] { grid->page_next(); }, "1001");
  EXPECT_FALSE(grid->get_model_active()->get_text_at(1, 999).has_value());
  EXPECT_EQ(grid->get_model_active()->get_text_at(1, 998).value_or(""), "row 1999");
  // The last page is the one the count kept, not read again: a row another session changed since
  // shows as the run read it. Reached as a user does, with a press on Last.
  m_db.sql("UPDATE n SET t = 'changed' WHERE i = 19999");
  page_to([&] { ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid->gobj()), "Last"))); }, "19001");
  // Page 20 starts at 19 * 1000 + 1 = 19001, so index 998 is key 19999, the row just updated.
  // Reading the page again would show "changed" here.
  EXPECT_EQ(grid->get_model_active()->get_text_at(1, 998).value_or(""), "row 19999");
  EXPECT_FALSE(grid->get_model_active()->get_text_at(1, 999).has_value());
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1000u);
  EXPECT_EQ(grid->get_model_active()->get_text_at(0, 999).value_or(""), "20000");
  EXPECT_EQ(grid->get_page_number().get_label(), "20 / 20");
  // With 300 rows a page, page 7 starts at 6 * 300 + 1 = 1801. The count becomes 67, because 66
  // full pages hold 19800 rows and the last one holds the other 200.
  page_to([&] { grid->page_custom(300, "7"); }, "1801");
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 300u);
  EXPECT_EQ(grid->get_page_number().get_label(), "7 / 67");

  // A script that ends in that SELECT pages it as the SELECT alone, after the results before it.
  for (const auto& [script, position] : std::vector<std::pair<std::string, int>>{
           {"SET @x = 1;\nSELECT i, t FROM n ORDER BY i", 1}, {"SELECT 1 AS a;\nSELECT i, t FROM n ORDER BY i", 2}}) {
    // The expected position follows from the statement in front: SET returns no table, so the
    // SELECT lands on page 1, while a SELECT before it takes page 1 and moves it to 2.
    SCOPED_TRACE(script);
    m_view->set_sql(script);
    m_done = false;
    // Run as a user runs it: a press on the page's Execute button.
    ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(m_view->gobj()), "Execute")));
    ASSERT_TRUE(tests::iterate_until([&] { return m_done; }));
    auto* last = dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(position));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->get_model_active()->get_n_rows(), 1000u);
    EXPECT_EQ(last->get_page_number().get_label(), "1 / 20");
    EXPECT_EQ(book.get_current_page(), position);
  }

  // Stop ends the reading with what was read, and the connection serves the next run at once: the
  // statement, which would take minutes to read to its end, is stopped on the server.
  start("SELECT a.i, b.i AS j FROM n a JOIN n b");
  // Joining the table with itself gives 20000 * 20000, or 400 million, rows, so the count is
  // certain to be still going when the first page shows.
  ASSERT_TRUE(grid->get_fetching());
  save_png(window, "query-view-fetching");
  // Searched for inside the grid: the page has a Stop button of its own, and this test is about
  // the one that ends the grid's reading.
  gtk_widget_activate(tests::find_button(GTK_WIDGET(grid->gobj()), "Stop"));
  ASSERT_TRUE(tests::iterate_until([&] { return m_done; }));
  EXPECT_FALSE(grid->get_fetching());
  // The page on show survives the stop. The number of rows counts as known from here on, although
  // the reading did not reach the end.
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1000u);
  EXPECT_NE(messages().find("fetching stopped after "), std::string::npos) << messages();
  EXPECT_TRUE(grid->get_rows_known());
  run("SELECT COUNT(*) AS c FROM n");
  EXPECT_EQ(m_view->get_datagrid()->get_model_active()->get_text_at(0, 0).value_or(""), "20000");

  // An empty result still shows its columns.
  run("SELECT i, t FROM n WHERE i < 0");
  // No rows is still a result: the grid exists, has both columns and is not left waiting for more.
  ASSERT_TRUE(m_view->get_datagrid());
  EXPECT_EQ(m_view->get_datagrid()->get_model_active()->get_n_rows(), 0u);
  EXPECT_EQ(m_view->get_datagrid()->get_model_active()->get_n_columns(), 2u);
  EXPECT_FALSE(m_view->get_datagrid()->get_fetching());
}

TEST_F(QueryViewTest, APageAskedForWhileCountingComesFromTheCount) {
  auto& book = m_view->get_book_results();
  bool done = false;
  auto executed = m_view->signal_command_executed().connect([&](const std::string&) { done = true; });
  // Three million rows keep the count busy after the first page is shown, which is the state this
  // test needs. The sequence table gives them without any having to be inserted.
  m_view->set_sql("SELECT seq, CONCAT('row ', seq) AS t FROM seq_1_to_3000000");
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  datagrid::DataGridView* grid = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    grid = book.get_n_pages() > 1 ? dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(1)) : nullptr;
    return grid && grid->get_model_active() && grid->get_model_active()->get_n_rows() > 0;
  }));
  EXPECT_TRUE(grid->get_fetching());
  EXPECT_FALSE(grid->get_rows_known());
  // While the total is unknown, the label shows a question mark in its place.
  EXPECT_EQ(grid->get_page_number().get_label(), "1 / ?");
  // A page far ahead: handed over by the count when it gets there (or read again after it).
  const auto first = grid->get_model_active();
  grid->page_custom(1000, "2900");
  // The page has to wait until the count gets that far, so this wait is given thirty seconds. The
  // first model is compared because it stays on show until then.
  ASSERT_TRUE(tests::iterate_until([&] { return grid->get_model_active() != first; }, std::chrono::seconds(30)));
  // Page 2900 starts at 2899 * 1000 + 1 = 2899001 and ends at 2900000.
  EXPECT_EQ(grid->get_model_active()->get_text_at(0, 0).value_or(""), "2899001");
  EXPECT_EQ(grid->get_model_active()->get_text_at(1, 999).value_or(""), "row 2900000");
  ASSERT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(30)));
  // The end of the count fills in the total, 3000000 / 1000 = 3000 pages, and leaves the user on
  // the page asked for.
  EXPECT_EQ(grid->get_page_number().get_label(), "2900 / 3000");
  EXPECT_EQ(grid->get_model_active()->get_n_rows(), 1000u);
  EXPECT_NE(messages().find("rows returned: 3000000"), std::string::npos) << messages();
  save_png(m_workspace->window(), "query-view-counted");
}

TEST_F(QueryViewTest, ClosingThePageDropsTheRunningQuery) {
  m_view->set_sql("SELECT SLEEP(1)");
  gpointer page = m_view->gobj();
  // The variable turns null when the page is destroyed, which shows that the running query does
  // not keep the page alive.
  g_object_add_weak_pointer(G_OBJECT(page), &page);
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(m_view->gobj()), "F5"));
  // Closes the page while SLEEP(1) is still running, so the answer comes after its page has gone.
  panel_widget_force_close(m_view->panel_gobj());
  EXPECT_TRUE(tests::iterate_until([&] { return page == nullptr; }));
  // Cleared before anything else runs, since the page it pointed to has been destroyed.
  m_view = nullptr;
  // The answer arrives for a page that is gone and is dropped: a statement queued after it on the
  // same connection answers after it.
  EXPECT_TRUE(tests::await_callback(
      [&](auto callback) { m_connection->execute_as_scalar_async("SELECT 1", callback); },
      [&](const std::shared_ptr<vossa::foundation::AsyncResult<orvandel::model::data::ValuePtr>>& result) {
        m_connection->execute_as_scalar_finish(result);
      }));
  // Lets the callbacks still queued run, so that late work for the destroyed page would show up
  // inside this test.
  tests::settle();
  if (page) g_object_remove_weak_pointer(G_OBJECT(page), &page);
}

}  // namespace
}  // namespace orvandel::interface::objects::query_view_gui_test
