// The quit as a user gives it, with the keyboard of the display.
#include <gtkmm/text.h>
#include <unistd.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/application_test_support.hpp"
#include "tests/support/gui/keyboard.hpp"

namespace orvandel::interface::app::quit_focus_gui_test {
namespace {

// Quit with a row edited on a table's data page and not saved, Save: a second question names the
// data page, and its edit reaches the server only when the user chooses to write it. Ctrl+Q is
// typed and the answers are pressed.
TEST_F(Application, QuitAndSaveWritesAPendingRowEditOnlyWhenTheUserSaysSo) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  // The process id in the name keeps two runs of this test on one server from dropping each
  // other's database.
  const std::string db = "ot_quit_edit_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; USE `" + db +
                                    "`; CREATE TABLE shippers (id INT PRIMARY KEY, name VARCHAR(20));"
                                    " INSERT INTO shippers VALUES (1, 'Speedy'), (2, 'United')")
                  .ok);
  // Reads the name through a separate client run, so it shows what the server holds and not what
  // the grid displays. The client's output ends with a newline, hence "Speedy\n" in the checks
  // below.
  auto stored = [&] { return tests::run_client(*account, db, "SELECT name FROM shippers WHERE id = 1").output; };
  // Each answer gets a whole application run of its own. Both rounds need the stored row to start
  // as 'Speedy', because the cell is found by that text.
  for (const std::string answer : {"drop", "write"}) {
    SCOPED_TRACE(answer);
    // These outlive the run because a failed ASSERT inside the body returns from the lambda alone.
    // The checks after the run then still execute, and fail on the empty strings or on false.
    std::string second_heading, second_body;
    bool ended = false;
    int status = run([&](TestApplication& app) {
      auto* window = app.get_workbench();
      auto server = saved_profile("Quit edit " + answer, *account);
      server->set_initial(db);
      bool opened = false;
      window->get_starter()->open_server(server, false, [&] { opened = true; });
      ASSERT_TRUE(tests::iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
      auto* workspace = window->get_workspace();
      auto* page = dynamic_cast<objects::ContentView*>(workspace->build_page(*workspace->get_page_type("ContentView"),
                                                                             "shippers", "orvandel-object-table", db,
                                                                             db, "shippers", "", false, false));
      ASSERT_NE(page, nullptr);
      auto& grid = *page->get_datagrid();
      // The name typed into the cell and Enter, in the grid's own (live) submit mode.
      datagrid::GridCell* cell = nullptr;
      // Searches the widget tree depth first. It is a std::function because the lambda calls
      // itself by name.
      std::function<datagrid::GridCell*(Gtk::Widget&)> find_cell = [&](Gtk::Widget& widget) -> datagrid::GridCell* {
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
          if (auto* found = dynamic_cast<datagrid::GridCell*>(child); found && found->get_text() == "Speedy")
            return found;
          if (auto* found = find_cell(*child)) return found;
        }
        return nullptr;
      };
      // The rows arrive from the server after the page is built, so the search is repeated until a
      // cell shows the name.
      ASSERT_TRUE(tests::iterate_until([&] { return (cell = find_cell(grid.get_grid())) != nullptr; },
                                       std::chrono::seconds(20)));
      EXPECT_EQ(grid.get_mode(), "live");
      cell->start_editing();
      ASSERT_NE(cell->get_field(), nullptr);
      cell->get_field()->set_text("Slowest");
      // Emitting "activate" on the text field stands for Enter and commits the cell. The edit must
      // then leave the page dirty, or there would be no pending edit for the quit to ask about.
      g_signal_emit_by_name(cell->get_field()->gobj(), "activate");
      ASSERT_TRUE(page->get_dirty());

      // Ctrl+Q typed on the main window.
      ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
      ASSERT_TRUE(tests::press_keys("ctrl+q"));
      Gtk::Window* question = nullptr;
      // The first question is about the workspace. Its body has to be the note that Workspace
      // itself supplies for saving on close.
      ASSERT_TRUE(tests::iterate_until([&] { return (question = question_over(*window)) != nullptr; }));
      EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(question->gobj())),
                   workspace::Workspace::save_on_close_note());
      ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(question->gobj()), "Save")));
      // The first question can still be up for a moment after Save is pressed, so having some
      // question is not enough: the wait ends when one with another heading is found.
      ASSERT_TRUE(tests::iterate_until([&] {
        question = question_over(*window);
        return question && std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(question->gobj()))) !=
                               "Do you want to save workspace changes?";
      }));
      // Copied into strings now, since the dialog goes away once it is answered and the texts are
      // compared after the run.
      second_heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(question->gobj()));
      second_body = adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(question->gobj()));
      // Nothing was written while the user was asked.
      EXPECT_EQ(stored(), "Speedy\n");
      if (answer == "write") {
        save_png(*question, "quit_pending_row_edit");
      }
      ASSERT_TRUE(tests::pointer_click(
          tests::find_button(GTK_WIDGET(question->gobj()), answer == "write" ? "Write to Server" : "Drop Edits")));
      // Taken inside the body on purpose: TestApplication hides a window that is still visible
      // once the body returns, so a check made after the run could not tell whether the quit
      // itself closed it.
      ended = tests::iterate_until([&] { return !window->get_visible(); }, std::chrono::seconds(20));
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(second_heading, "Write pending edits to the server?");
    EXPECT_NE(second_body.find("shippers"), std::string::npos) << second_body;
    EXPECT_EQ(stored(), answer == "write" ? "Slowest\n" : "Speedy\n");
    // Puts the name back so that another round would find "Speedy" again; after "drop" it changes
    // nothing.
    tests::run_client(*account, db, "UPDATE shippers SET name = 'Speedy' WHERE id = 1");
  }
  tests::run_client(*account, "", "DROP DATABASE IF EXISTS `" + db + "`");
}

}  // namespace
}  // namespace orvandel::interface::app::quit_focus_gui_test
