/*
 * Checks that the commands of worksheet pages are enabled while they have something to act on, and
 * go dead when their page closes. One fixture builds pages directly in a workspace on the test
 * database; the other runs the application and works through its toolbar and keyboard. Loading,
 * saving and closing complete in the main loop, so the tests poll with iterate_until before they
 * judge a state. Synthesized clicks and keys go to whatever is laid out and focused, which is why
 * the tests wait for mapping and focus before sending them.
 */
#include <adwaita.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <glibmm/fileutils.h>
#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "interface/actions/core/actions_base.hpp"
#include "interface/app/features.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/app_server_fixture.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/picker_answers.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::actions::page_commands_gui_test {
namespace {

using actions::core::ActionsBase;
using objects::Worksheet;
using tests::iterate_until;

// Pages of the application's kinds, each with the command groups its kind attaches, in a workspace
// on the test's database.
class PageCommands : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it is asked for here
    // before anything uses the connection.
    if (HasFatalFailure()) return;
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    sql("CREATE TABLE parts (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)); INSERT INTO parts VALUES (1, "
        "'bolt')");
    // The tests dereference what get_page_type returns, so the kinds have to be registered before
    // any page is built.
    app::Features::register_page_types(workspace::PageRegistry::get_default());
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(1000, 700);
    m_workspace = Gtk::make_managed<workspace::Workspace>();
    m_window->set_child(*m_workspace);
    m_window->present();
    // The callback and the tree's loading end separately, so both are waited for; a test that
    // began earlier would share the main loop with the tree's own reading.
    bool bound = false;
    m_workspace->build_repository_async(m_connection, [&](const auto&) { bound = true; });
    ASSERT_TRUE(iterate_until([&] { return bound && !m_workspace->get_repository_pane().is_loading(); }));
  }
  void TearDown() override {
    // SetUp may have returned before the window was made, so it can be null here. Destroying it
    // ends the workspace inside it, and settling lets what that queued run before the base fixture
    // takes its part down.
    if (m_window) m_window->destroy();
    m_window.reset();
    tests::settle();
    tests::ServerGuiTest::TearDown();
  }

  std::unique_ptr<Gtk::Window> m_window;
  // Managed, so the window it is the child of owns it: never delete it, and do not use it once
  // m_window is destroyed.
  workspace::Workspace* m_workspace = nullptr;
};

// A closed page takes its commands with it: a menu, a key table or anything else still holding an
// action finds it insensitive, and activating it reaches nothing of the page.
TEST_F(PageCommands, AClosedPagesCommandsEndWithIt) {
  struct Case {
    const char* kind;
    const char* object;
    const char* group;
    std::vector<const char*> actions;
  };
  const Case cases[] = {
      {"QueryView", "", "query", {"execute", "explain", "beautify", "output"}},
      {"ContentView", "parts", "content", {"refresh", "save"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Taken before the page is built, so that coming back to this number later shows that this
    // very page was freed, whatever other worksheets are alive.
    const int before = Worksheet::live_count();
    auto* sheet = m_workspace->build_page(*m_workspace->get_page_type(c.kind), c.kind, "", database(), database(),
                                          c.object, "", false, false);
    auto* page = dynamic_cast<Worksheet*>(sheet);
    ASSERT_NE(page, nullptr);
    auto group = ActionsBase::attached(*page, c.group);
    ASSERT_NE(group, nullptr);
    // Watches the command object without keeping it alive. The strong reference is dropped two
    // lines below, since otherwise the wait for expiry could not succeed.
    std::weak_ptr<ActionsBase> weak = group;
    // The action group is held on its own, so it can still be asked for its actions after the page
    // and its command object are gone.
    auto actions = group->get_group();
    group.reset();
    // Strong references to the single actions, standing in for a menu or key table that outlives
    // the page.
    std::vector<Glib::RefPtr<Gio::Action>> held;
    for (const char* name : c.actions) {
      held.push_back(actions->lookup_action(name));
      ASSERT_TRUE(held.back()) << name;
    }
    // Once the page has read what it shows.
    EXPECT_TRUE(iterate_until([&] { return held.front()->get_enabled(); }, std::chrono::seconds(20)));

    m_workspace->close_worksheet(*sheet);
    // The group is emptied on closing, yet the held actions still exist, so each must also have
    // been disabled itself.
    EXPECT_TRUE(iterate_until([&] { return actions->list_actions().empty(); }));
    for (const auto& action : held) EXPECT_FALSE(action->get_enabled()) << action->get_name();
    // Both must hold: the command object is destroyed, and so is the worksheet. A reference cycle
    // between page and commands would keep this waiting until it times out.
    EXPECT_TRUE(iterate_until([&] { return weak.expired() && Worksheet::live_count() == before; }));
    // Once the page is gone: nothing runs, nothing breaks.
    for (const auto& action : held) {
      // GIO wants a parameter of the declared type for an action that has one, so those get an
      // empty string and the others are activated bare.
      if (g_action_get_parameter_type(action->gobj()))
        action->activate_variant(Glib::Variant<Glib::ustring>::create(""));
      else action->activate();
    }
    // Runs what the activations may have queued, so that a late call into the destroyed page would
    // show up inside this test case.
    tests::settle();
  }
}

// The data page's Save is there while the grid holds edits to send, and only then.
TEST_F(PageCommands, TheDataPageSavesOnlyPendingEdits) {
  auto* sheet = m_workspace->build_page(*m_workspace->get_page_type("ContentView"), "parts", "", database(), database(),
                                        "parts", "", false, false);
  auto* page = dynamic_cast<objects::ContentView*>(sheet);
  ASSERT_NE(page, nullptr);
  // The model arrives only after the table has been read, and the row inserted below needs a grid
  // to go into.
  ASSERT_TRUE(iterate_until([&] { return page->get_model() != nullptr; }, std::chrono::seconds(20)));
  auto content = ActionsBase::attached(*page, "content");
  ASSERT_NE(content, nullptr);
  auto save = content->get_group()->lookup_action("save");
  EXPECT_FALSE(save->get_enabled());
  // Activated by name from the page's widget, and false if no such action is found, so the
  // assertion also proves that the action is installed. The new row can be sent without typing: id
  // is generated and name may be NULL.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(page->gobj()), "datagrid.insert_row", nullptr));
  EXPECT_TRUE(iterate_until([&] { return save->get_enabled(); }));
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(page->gobj()), "content.save", nullptr));
  // The save is finished on the server's answer, so the page turning clean and the action going
  // off are awaited together.
  EXPECT_TRUE(iterate_until([&] { return !page->get_dirty() && !save->get_enabled(); }, std::chrono::seconds(20)));
}

// An editor's Save is there while it holds something the server does not, and only then: typed
// in, it comes; typed back to what the server holds, or saved, it goes.
TEST_F(PageCommands, AnEditorsSaveFollowsWhatDiffersFromTheServer) {
  // The trigger has to exist before its editor opens, as the second case reads it from the server.
  sql("CREATE TRIGGER parts_t BEFORE INSERT ON parts FOR EACH ROW SET @t = 0");
  struct Case {
    const char* kind;
    const char* object;
    const char* icon;
    const char* action;
    int text_page;  // the book page whose text is typed into
    const char* typed;
    const char* on_server;  // what the server answers once the typed text is saved
  };
  const Case cases[] = {
      {"TableView", "parts", "orvandel-object-table", "table.save", 6, "kept",
       "SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'parts'"},
      {"TriggerView", "parts_t", "orvandel-object-trigger", "trigger.save", 1, "SET @t = 5",
       "SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
       "TRIGGER_NAME = 'parts_t'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* sheet = m_workspace->build_page(*m_workspace->get_page_type(c.kind), c.object, c.icon, database(), database(),
                                          c.object, "", false, false);
    auto* editor = dynamic_cast<objects::ObjectEditor*>(sheet);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(iterate_until([&] { return editor->get_ready(); }, std::chrono::seconds(20)));
    // The table designer's Save runs its command from its handler.
    GtkWidget* save = tests::find_action_button(GTK_WIDGET(editor->gobj()), c.action);
    if (!save) save = tests::find_button(GTK_WIDGET(editor->gobj()), "Save");
    ASSERT_NE(save, nullptr);
    // As read from the server: nothing to save.
    EXPECT_TRUE(iterate_until([&] { return !gtk_widget_is_sensitive(save); }));

    auto* page = dynamic_cast<objects::CodePage*>(editor->get_page(c.text_page));
    ASSERT_NE(page, nullptr);
    // The text page has a readiness of its own beside the editor's, and is waited for before
    // anything is typed into it.
    ASSERT_TRUE(iterate_until([&] { return editor->get_page_ready(c.text_page); }));
    editor->get_book().set_current_page(c.text_page);
    GtkWidget* text = GTK_WIDGET(page->get_editor().editor);
    // The page has just been turned to, and a click needs a widget that is on screen and has a
    // size.
    ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(text) && gtk_widget_get_width(text) > 0; }));
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(m_window->gobj())));
    ASSERT_TRUE(tests::pointer_click(text));
    // Going to the end first makes the x the last character, so that the one BackSpace below
    // restores exactly what the server holds. The table's empty comment becomes "x" and then empty
    // again.
    ASSERT_TRUE(tests::press_keys("ctrl+End") && tests::type_text("x"));
    EXPECT_TRUE(iterate_until([&] { return gtk_widget_is_sensitive(save); }));
    ASSERT_TRUE(tests::press_keys("BackSpace"));
    // Save going off here shows that the text is compared with the server's; a mere "was edited"
    // flag would have left it on.
    EXPECT_TRUE(iterate_until([&] { return !gtk_widget_is_sensitive(save); }));

    // Selecting everything first makes the typed text replace the old text instead of joining it,
    // so the server's answer can be compared whole.
    ASSERT_TRUE(tests::press_keys("ctrl+a") && tests::type_text(c.typed));
    EXPECT_TRUE(iterate_until([&] { return gtk_widget_is_sensitive(save); }));
    ASSERT_TRUE(tests::pointer_click(save));
    EXPECT_TRUE(iterate_until([&] { return !editor->get_dirty() && !editor->get_saving(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(gtk_widget_is_sensitive(save));
    // A second session reads what the server holds.
    EXPECT_EQ(sql(c.on_server), std::string(c.typed) + "\n");
  }
}

// The running application on the test server, a worksheet opened and used as a user does: by the
// workspace's toolbar, typing, Control+S and F5 on the page.
class WorksheetToolbar : public tests::AppServerTest {
protected:
  WorksheetToolbar() : AppServerTest("ot_toolbar") {}
  void SetUp() override {
    AppServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_files = std::make_unique<tests::TempFolder>("orvandel-scripts");
    // File choosers are answered with this path instead of being shown, and each request is noted
    // in m_asked, which lets the test count how often a file was asked for.
    tests::choose_in_pickers(m_files->file("typed.sql"), m_asked);
  }
  void TearDown() override {
    // The opener is static and outlives the fixture, while its answers use the fixture's folder
    // and list, so it is cleared before those members go.
    interface::helpers::FilePicker::set_opener({});
    AppServerTest::TearDown();
  }

  std::unique_ptr<tests::TempFolder> m_files;
  std::vector<interface::helpers::FilePicker::Request> m_asked;
};

TEST_F(WorksheetToolbar, SaveExecuteAndStopShowWhatTheWorksheetCanDo) {
  // An ASSERT in this function leaves only the function, not the test; the status that run returns
  // is checked separately at the end.
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto* workspace = open_workspace(*window, "Toolbar", 1400, 900);
    ASSERT_NE(workspace, nullptr);
    GtkWidget* create = tests::find_tooltip_button(GTK_WIDGET(workspace->get_toolbar().gobj()), "Create query view");
    ASSERT_NE(create, nullptr);
    // The split button's own part, not its menu's arrow.
    ASSERT_TRUE(tests::pointer_click(gtk_widget_get_first_child(create)));
    objects::QueryView* page = nullptr;
    // Waits for the new page and for the focus to be inside it, because the typing below goes to
    // the focused widget. The page is null until the worksheet in front is a query view, hence the
    // guards.
    ASSERT_TRUE(iterate_until([&] {
      page = dynamic_cast<objects::QueryView*>(workspace->get_worksheet());
      GtkRoot* root = page ? gtk_widget_get_root(GTK_WIDGET(page->gobj())) : nullptr;
      GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
      return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(page->gobj()));
    }));
    GtkWidget* sheet = GTK_WIDGET(page->gobj());
    GtkWidget* save_split = tests::find_tooltip_button(sheet, "Save SQL statements to file");
    ASSERT_NE(save_split, nullptr);
    // The split button's own part carries Save; its arrow keeps Save As at hand.
    GtkWidget* save = gtk_widget_get_first_child(save_split);
    GtkWidget* execute = tests::find_tooltip_button(sheet, "Execute selected statements or all statements");
    GtkWidget* stop = tests::find_tooltip_button(sheet, "Stop the running statements");
    ASSERT_TRUE(save && execute && stop);
    // Polls until Save, Execute and Stop match together, in that order, and returns false if they
    // never do. Checking them one by one could accept a mixture of two states.
    auto shows = [&](bool saves, bool executes, bool stops) {
      return iterate_until([&] {
        return gtk_widget_is_sensitive(save) == saves && gtk_widget_is_sensitive(execute) == executes &&
               gtk_widget_is_sensitive(stop) == stops;
      });
    };

    // Clean: nothing to save.
    EXPECT_TRUE(shows(false, true, false));
    // The sleep keeps the statement running for three seconds, time enough to see Stop enabled and
    // to press F5 a second time.
    ASSERT_TRUE(tests::type_text("SELECT SLEEP(3) AS slept", 20));
    ASSERT_TRUE(tests::press_keys("Escape"));
    EXPECT_TRUE(shows(true, true, false));
    ASSERT_TRUE(tests::press_keys("ctrl+s"));
    EXPECT_TRUE(iterate_until([&] { return !page->get_dirty(); }, std::chrono::seconds(10)));
    // Exactly one request: the worksheet had no file yet, so its first save had to ask for one.
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(shows(false, true, false));
    // The file holds the typed text and nothing more, not even a newline at the end.
    EXPECT_EQ(Glib::file_get_contents(m_files->file("typed.sql")), "SELECT SLEEP(3) AS slept");
    // Control+S on a clean page asks nothing.
    ASSERT_TRUE(tests::press_keys("ctrl+s"));
    EXPECT_EQ(m_asked.size(), 1u);

    ASSERT_TRUE(tests::press_keys("F5"));
    // Looked at without waiting: the page has to count as running as soon as the key press is
    // handled, or a second F5 could slip in.
    EXPECT_TRUE(page->is_running());
    EXPECT_TRUE(shows(false, false, true));
    save_png(*window, "worksheet_toolbar_running");
    // F5 again while it runs starts nothing: the statement is sent once.
    ASSERT_TRUE(tests::press_keys("F5"));
    EXPECT_TRUE(iterate_until([&] { return !page->is_running(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(shows(false, true, false));
    const std::string messages = page->get_view_message().editor.get_buffer()->get_text().raw();
    std::size_t sent = 0;
    // Counts the times the statement was logged, resuming one character past each hit. A second
    // run would leave two lines and make this 2.
    for (auto at = messages.find("SQL: SELECT SLEEP(3)"); at != std::string::npos;
         at = messages.find("SQL: SELECT SLEEP(3)", at + 1))
      ++sent;
    EXPECT_EQ(sent, 1u) << messages;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::actions::page_commands_gui_test
