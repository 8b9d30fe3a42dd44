/*
 * Runs the whole application in a scratch home and checks what a start, a quit and a later start
 * show on screen and leave on disk. A test hands a body to run(), which makes a new application
 * for each call, so several calls in one test stand for several starts. Between them the state
 * lives in files under test_home, and settings and accelerators are saved at shut-down, so those
 * are read after run() has returned. The home and the file picker's opener belong to the process,
 * so tests have to put back what they change there.
 */
#include <glibmm/main.h>
#include "interface/app/o_application.hpp"

#include <adwaita.h>
#include <glib/gstdio.h>
#include <json-glib/json-glib.h>
#include <libpanel.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <giomm/file.h>
#include <giomm/simpleaction.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/notebook.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <gtkmm/treelistrow.h>
#include <sys/stat.h>
#include <unistd.h>
#include "interface/actions/core/action_manager.hpp"
#include "interface/actions/core/actions_base.hpp"
#include "interface/app/sandbox_profile.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/connection_dialog.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/book_title_bar.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/app/application_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::app::o_application_gui_test {
namespace {

// A page with nothing but the dirty flag.
class ScratchPage : public objects::Worksheet {
public:
  // Glib::ObjectBase is a virtual base, so the most derived class has to initialise it; the name
  // given here registers a type of its own for the page.
  ScratchPage() : Glib::ObjectBase("OrvandelScratchPage") {}
};

// One run covers the first start, the connections page, a cancelled quit and a quit that discards.
// The paths are copied out of the body because the application is gone when the files are checked.
TEST_F(Application, StartsWithTheMainWindowAndWritesItsFilesAndGeometry) {
  std::string profile, document;
  // Set inside the body and asserted after the run, so the file checks cannot go on with empty
  // paths if the body was never called.
  bool ran = false;
  int status = run([&](TestApplication& app) {
    ran = true;
    auto* window = app.get_workbench();
    ASSERT_NE(window, nullptr);
    profile = app.get_profile();
    document = app.get_document();
    EXPECT_EQ(window->get_title(), "Orvandel MySQL AI");
    EXPECT_TRUE(tests::iterate_until([&] { return window->get_mapped(); }));

    // Ctrl+T (workbench.tab_new) brings the connections page with its "New connection" entry.
    std::vector<Glib::ustring> accels = app.get_accels_for_action("workbench.tab_new");
    EXPECT_EQ(accels, std::vector<Glib::ustring>{"<Control>t"});
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.tab_new", nullptr));
    EXPECT_EQ(window->get_visible_page(), "connections");
    auto selection = window->get_starter()->get_selection();
    // With no saved profile the list holds only the entry for a new connection; each profile adds
    // one, as the sandbox test below shows with 2.
    ASSERT_EQ(selection->get_n_items(), 1u);
    save_png(*window, "main_window_connections");

    // The version notice shows the announced version as it reads.
    business::SubscribeUpdater::get_singleton().signal_announced().emit("9.1 <beta> & more", "https://example.org/d");
    EXPECT_TRUE(tests::iterate_until(
        [&] { return tests::find_label(GTK_WIDGET(window->gobj()), "9.1 <beta> & more") != nullptr; }));

    // A dirty workspace: Ctrl+Q asks, Cancel keeps the window.
    EXPECT_EQ(app.get_accels_for_action("app.quit"), (std::vector<Glib::ustring>{"<Control>q", "<Alt>F4"}));
    auto server = orvandel::model::setting::Server::create_with_provider("MySQL");
    server->set_title("Scratch");
    // The workspace gets no connection, so this test needs no server.
    auto& workspace = window->create_workspace(nullptr, server);
    auto* page = workspace.build_page(contracts::ide::PageType::of<ScratchPage>("ScratchPage"), "Scratch", "", "", "",
                                      "", "", false, false);
    ASSERT_NE(page, nullptr);
    dynamic_cast<objects::Worksheet*>(page)->make_dirty_and_event();
    // Asked of the application itself, the action goes by its bare name; the "app." prefix belongs
    // to accelerators and widgets.
    app.activate_action("quit");
    Gtk::Window* question = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] { return (question = question_over(*window)) != nullptr; }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "cancel");
    // The answer is handled as it is given; this shows that the quit goes no further after it.
    tests::iterate_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(window->get_workspaces().size(), 1u);

    // Discarding closes through the whole sequence.
    window->set_default_size(1000, 700);
    // The page is still dirty after the cancel, so the question comes a second time. The 1000 by
    // 700 set just before is what the settings file must hold after the run.
    app.activate_action("quit");
    ASSERT_TRUE(tests::iterate_until([&] { return (question = question_over(*window)) != nullptr; }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "discard");
    EXPECT_TRUE(tests::iterate_until([&] { return !window->get_visible(); }));
  });
  ASSERT_TRUE(ran);
  EXPECT_EQ(status, 0);

  // The first start has its file log, in a log folder it made.
  EXPECT_TRUE(
      Glib::file_test(Glib::build_filename(document, "logs", "Orvandel MySQL AI-000.log"), Glib::FileTest::IS_REGULAR));
  // Settings, state and caches each in their home; the desktop names no Documents folder here, and
  // nothing is made straight in the home folder.
  EXPECT_EQ(profile, Glib::build_filename(test_home, ".config/Pellwick/Orvandel MySQL AI"));
  EXPECT_EQ(document, Glib::build_filename(test_home, ".local/share/Pellwick/Orvandel MySQL AI"));
  EXPECT_TRUE(
      Glib::file_test(Glib::build_filename(test_home, ".cache/Pellwick/Orvandel MySQL AI"), Glib::FileTest::IS_DIR));
  // A directory is listed in no fixed order, so the names are sorted before the whole list is
  // compared; any extra entry in the home fails the test.
  std::vector<std::string> in_home;
  for (const std::string name : Glib::Dir(test_home)) in_home.push_back(name);
  std::sort(in_home.begin(), in_home.end());
  EXPECT_EQ(in_home, (std::vector<std::string>{".cache", ".config", ".local"}));
  std::string theme = Glib::build_filename(profile, "Profile", "Theme");
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(theme, "stylesheet.css")),
            resource_text("/app/styles/stylesheet.css"));

  // The accelerator file was seeded from the built-in one and saved again at shut-down.
  JsonParser* parser = json_parser_new();
  // Asserted, since a file that did not load would leave no root node for the lines below.
  ASSERT_TRUE(
      json_parser_load_from_file(parser, Glib::build_filename(profile, "Profile", "shortcut.json").c_str(), nullptr));
  JsonObject* root = json_node_get_object(json_parser_get_root(parser));
  JsonArray* quit = json_object_get_array_member(json_object_get_object_member(root, "app"), "quit");
  ASSERT_EQ(json_array_get_length(quit), 2u);
  EXPECT_STREQ(json_array_get_string_element(quit, 0), "<Control>q");
  // The root, its objects and the array belong to the parser, so they must not be used after this.
  g_object_unref(parser);

  parser = json_parser_new();
  ASSERT_TRUE(json_parser_load_from_file(parser, Glib::build_filename(profile, "orvandel.json").c_str(), nullptr));
  JsonObject* general = json_object_get_object_member(json_node_get_object(json_parser_get_root(parser)), "general");
  ASSERT_NE(general, nullptr);
  // These are the sizes given to the window before the second quit, which shows that the geometry
  // is saved when the window closes that way.
  EXPECT_EQ(json_object_get_int_member(general, "window-width"), 1000);
  EXPECT_EQ(json_object_get_int_member(general, "window-height"), 700);
  g_object_unref(parser);
}

// Quit with unsaved worksheets, Save: one dialog per page that the user changed, each saying which
// page it is for and offering that page's name; both files written, and the application ends well.
TEST_F(Application, QuitAndSaveWritesEveryChangedWorksheetAndEndsCleanly) {
  tests::TempFolder saved("orvandel-quit-save");
  std::vector<helpers::FilePicker::Request> asked;
  // Stands in for the file dialog: it notes the request and answers at once with a file of the
  // offered name in the scratch folder. A wrong name offered would therefore also show as a wrong
  // file on disk.
  helpers::FilePicker::set_opener([&](const helpers::FilePicker::Request& request, helpers::FilePicker::Callback done) {
    asked.push_back(request);
    helpers::FilePicker::Answer answer;
    answer.outcome = helpers::FilePicker::Outcome::CHOSEN;
    answer.file = Gio::File::create_for_path(Glib::build_filename(saved.path(), request.name));
    done(answer);
  });
  bool quit = false;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = orvandel::model::setting::Server::create_with_provider("MySQL");
    server->set_title("Scratch");
    auto& workspace = window->create_workspace(nullptr, server);
    const auto* type = workspace.get_page_type("QueryView");
    ASSERT_NE(type, nullptr);
    // Builds a query page with the registered type. The cast gives null when the page is of
    // another class, and the ASSERT on all three catches that.
    auto page_at = [&](const std::string& title) {
      return dynamic_cast<objects::QueryView*>(
          workspace.build_page(*type, title, "orvandel-object-query", "", "", "", "", false, false));
    };
    // Two pages share one title on purpose: the second has to become "2 - New query", or both
    // would be saved to the same file.
    auto* first = page_at("New query");
    auto* second = page_at("New query");
    auto* source = page_at("orders");
    ASSERT_TRUE(first && second && source);
    // Text put into the buffer counts as the user's typing and makes the page dirty, unlike
    // set_text on the third page.
    gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(first->get_view_editor().buffer), "SELECT 1;", -1);
    gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(second->get_view_editor().buffer), "SELECT 2;", -1);
    // Filled by a command (the tree's View source), not typed: nothing of the user's to save.
    source->set_text("CREATE TABLE `orders` (`id` int)");
    EXPECT_FALSE(source->get_dirty());
    EXPECT_TRUE(first->get_dirty() && second->get_dirty());

    app.activate_action("quit");
    Gtk::Window* question = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] { return (question = question_over(*window)) != nullptr; }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "save");
    // Only the outcome is kept here, so that the opener is reset below before anything is
    // asserted.
    quit = tests::iterate_until([&] { return !window->get_visible(); });
  });
  // The opener holds references to this test's locals, so it has to go before the test ends, and
  // before the first ASSERT that could leave early.
  helpers::FilePicker::set_opener({});
  EXPECT_TRUE(quit);
  EXPECT_EQ(status, 0);
  // Two requests for three pages: the clean "orders" page is closed without a question.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Save: New query");
  EXPECT_EQ(asked[0].name, "New query.sql");
  EXPECT_EQ(asked[1].title, "Save: 2 - New query");
  EXPECT_EQ(asked[1].name, "2 - New query.sql");
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(saved.path(), "New query.sql")), "SELECT 1;");
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(saved.path(), "2 - New query.sql")), "SELECT 2;");
}

// A worksheet saved to a file while the program quits comes back named by that file at the next
// start, not "New query". The window's close button and the answer are pressed.
TEST_F(Application, AWorksheetSavedAtTheQuitComesBackNamedByItsFile) {
  // Two runs share one profile and one file. The first saves a query through the quit question,
  // the second opens the same profile and looks at the page that comes back.
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  tests::TempFolder saved("orvandel-quit-names");
  const std::string file = Glib::build_filename(saved.path(), "orders.sql");
  // The offered name is ignored and orders.sql is always the answer, so a page titled "orders.sql"
  // later can only have its name from the file.
  helpers::FilePicker::set_opener([&](const helpers::FilePicker::Request&, helpers::FilePicker::Callback done) {
    helpers::FilePicker::Answer answer;
    answer.outcome = helpers::FilePicker::Outcome::CHOSEN;
    answer.file = Gio::File::create_for_path(file);
    done(answer);
  });
  // The profile object belongs to the first run; its uuid is what finds the saved profile again in
  // the second.
  std::string uuid;
  // Both runs open the profile this way. The callback and the workspace are awaited together, with
  // 20 seconds allowed for the server.
  auto open_workspace = [](workbench::Workbench& window,
                           const std::shared_ptr<orvandel::model::setting::Server>& server) {
    bool opened = false;
    window.get_starter()->open_server(server, false, [&] { opened = true; });
    return tests::iterate_until([&] { return opened && window.get_workspace(); }, std::chrono::seconds(20));
  };
  bool quit = false;
  EXPECT_EQ(run([&](TestApplication& app) {
              auto* window = app.get_workbench();
              auto server = saved_profile("Quit names", *account);
              uuid = server->get_uuid();
              ASSERT_TRUE(open_workspace(*window, server));
              ASSERT_TRUE(window->activate_action("workspace.query"));
              objects::QueryView* view = nullptr;
              // The action need not have made its page when it returns, so the current worksheet
              // is asked for until it is a query page.
              ASSERT_TRUE(tests::iterate_until(
                  [&] { return (view = dynamic_cast<objects::QueryView*>(window->get_current_worksheet())); }));
              gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(view->get_view_editor().buffer), "SELECT 1;", -1);
              // The title bar's own button is pressed here, so the quit takes the path of a user's
              // click and not that of the quit action.
              ASSERT_TRUE(tests::pointer_click(close_button(*window)));
              Gtk::Window* question = nullptr;
              ASSERT_TRUE(tests::iterate_until([&] { return (question = question_over(*window)) != nullptr; }));
              ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(question->gobj()), "Save")));
              quit = tests::iterate_until([&] { return !window->get_visible(); }, std::chrono::seconds(20));
            }),
            0);
  // Reset before the ASSERT, because the opener refers to the local file name.
  helpers::FilePicker::set_opener({});
  ASSERT_TRUE(quit);
  ASSERT_EQ(Glib::file_get_contents(file), "SELECT 1;");

  std::string title, bound;
  // The second start: nothing is typed or opened besides the profile, so a query page found here
  // was restored.
  EXPECT_EQ(run([&](TestApplication& app) {
              auto* window = app.get_workbench();
              auto server = helpers::ServiceHelper::servers()->find(uuid);
              ASSERT_NE(server, nullptr);
              ASSERT_TRUE(open_workspace(*window, server));
              objects::QueryView* view = nullptr;
              // The page may come back after the workspace is shown, so the list is searched again
              // on each turn of the loop.
              ASSERT_TRUE(tests::iterate_until([&] {
                for (auto* page : window->get_workspace()->get_worksheets())
                  if (auto* query = dynamic_cast<objects::QueryView*>(page)) view = query;
                return view != nullptr;
              }));
              // The page must be bound to the file, not just carry its name; path and title are
              // copied out because the page ends with the run.
              bound = view->get_filename();
              title = panel_widget_get_title(view->panel_gobj());
              save_png(*window, "worksheet_named_by_its_file");
              window->close();
            }),
            0);
  EXPECT_EQ(bound, file);
  EXPECT_EQ(title, "orders.sql");
}

// Files dropped on the connections page: each is looked at, none becomes a profile no provider
// here could open, and the user is told once why.
TEST_F(Application, FilesDroppedOnTheConnectionsPageAreAnsweredOnce) {
  // Three paths are dropped at once: an empty file with a database's extension in capitals, a text
  // file, and gone.sqlite, which is never created.
  tests::TempFolder dropped("orvandel-drop");
  const std::string music = Glib::build_filename(dropped.path(), "MUSIC.DB");
  const std::string notes = Glib::build_filename(dropped.path(), "notes.txt");
  Glib::file_set_contents(music, "");
  Glib::file_set_contents(notes, "");
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto* page = window->get_starter();
    // Counted before the drop, so the check at the end holds whatever profiles earlier tests left
    // in the shared home.
    const auto profiles = helpers::ServiceHelper::servers()->unite_servers().size();
    EXPECT_TRUE(drop_files(*page, {music, notes, Glib::build_filename(dropped.path(), "gone.sqlite")}));

    Gtk::Window* notice = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] { return (notice = question_over(*window)) != nullptr; }));
    EXPECT_NE(std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(notice->gobj()))).find("SQLite"),
              std::string::npos);
    // The whole body is compared: only MUSIC.DB is named, neither the text file nor the missing
    // one.
    EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(notice->gobj())), "MUSIC.DB");
    save_png(*notice, "connections_drop_notice");
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(notice->gobj()), "close");
    EXPECT_EQ(helpers::ServiceHelper::servers()->unite_servers().size(), profiles);
    window->close();
  });
  EXPECT_EQ(status, 0);
}

// Walks the built-in accelerator file group by group and checks that every command with a key
// names a registered action and that the key was really applied.
TEST_F(Application, EveryShippedAcceleratorReachesAnAction) {
  std::string shipped = resource_text("/app/settings/shortcut.json");
  int status = run([&](TestApplication& app) {
    auto* manager = app.get_action();
    ASSERT_NE(manager, nullptr);
    JsonParser* parser = json_parser_new();
    ASSERT_TRUE(json_parser_load_from_data(parser, shipped.c_str(), -1, nullptr));
    JsonObject* root = json_node_get_object(json_parser_get_root(parser));
    int checked = 0;
    // The list is the caller's to free, but the names in it belong to the JSON object. That is why
    // g_list_free is enough and why the parser is released only after both loops.
    GList* groups = json_object_get_members(root);
    for (GList* g = groups; g; g = g->next) {
      auto* group_name = static_cast<const char*>(g->data);
      JsonObject* actions = json_object_get_object_member(root, group_name);
      GList* names = json_object_get_members(actions);
      for (GList* a = names; a; a = a->next) {
        auto* action_name = static_cast<const char*>(a->data);
        // A command shipped with an empty list has no key by default, so there is nothing to
        // reach.
        if (json_array_get_length(json_object_get_array_member(actions, action_name)) == 0) continue;
        std::string detailed = std::string(group_name) + "." + action_name;
        SCOPED_TRACE(detailed);
        auto* group = manager->find(group_name);
        ASSERT_NE(group, nullptr);
        // Actions of the "app" group may sit on the application itself and not in the manager's
        // group, so both places are asked for that group.
        bool exists = group->get_group()->has_action(action_name) ||
                      (std::string(group_name) == "app" && app.has_action(action_name));
        EXPECT_TRUE(exists);
        EXPECT_FALSE(app.get_accels_for_action(detailed).empty());
        ++checked;
      }
      g_list_free(names);
    }
    g_list_free(groups);
    g_object_unref(parser);
    // The exact number keeps the test from passing on an empty or half-read file, and it has to
    // change with the number of shipped commands that have a key.
    EXPECT_EQ(checked, 10);
    app.get_workbench()->close();
  });
  EXPECT_EQ(status, 0);
}

// Three starts after a first one that only tells where the file is: one reads a hand-written file,
// one saves it again, and the text is compared between them.
TEST_F(Application, AcceleratorFileEntriesAreTrimmedAndAppliedAsWritten) {
  std::string shortcut;
  int status = run([&](TestApplication& app) {
    shortcut = app.get_action()->get_shortcut_file();
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  // The entries cover the forms a user may write: a bare string, a list with a blank entry, a
  // blank string, a group the program does not know, and a list where a group's object belongs.
  Glib::file_set_contents(shortcut, R"({
    "query": {"execute": "  F6  "},
    "app": {"quit": ["<Control>q", " ", " <Control>w "]},
    "workbench": {"tab_new": "   "},
    "nogroup": {"anything": ["F9"]},
    "datagrid": ["F7"]
  })");
  status = run([&](TestApplication& app) {
    // "  F6  " loses its blanks and gives F6. In the next line the lone " " is dropped, so three
    // entries for quit leave two keys.
    EXPECT_EQ(app.get_accels_for_action("query.execute"), std::vector<Glib::ustring>{"F6"});
    EXPECT_EQ(app.get_accels_for_action("app.quit"), (std::vector<Glib::ustring>{"<Control>q", "<Control>w"}));
    EXPECT_TRUE(app.get_accels_for_action("workbench.tab_new").empty());
    // A group without any action behind it still has its keys set, as the file says.
    EXPECT_EQ(app.get_accels_for_action("nogroup.anything"), std::vector<Glib::ustring>{"F9"});
    // Not mentioned by the file: no accelerator.
    EXPECT_TRUE(app.get_accels_for_action("datagrid.value_year").empty());
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  // The saved file lists every registered action, and saving again changes nothing.
  std::string saved = Glib::file_get_contents(shortcut);
  // Commands without a key are written with an empty list, so the user can see their names in the
  // file.
  EXPECT_NE(saved.find("\"tab_close_all\" : []"), std::string::npos);
  EXPECT_NE(saved.find("\"favorite-clear\" : []"), std::string::npos);
  // This start changes nothing, so the file it saves must be the same byte for byte; a difference
  // would mean that reading and writing do not agree.
  status = run([&](TestApplication& app) { app.get_workbench()->close(); });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Glib::file_get_contents(shortcut), saved);
  // The file is the whole process's: later tests press the shipped F5.
  g_remove(shortcut.c_str());
}

TEST_F(Application, AnUnreadableAcceleratorFileIsKeptAndTold) {
  // Built by hand, because the damaged file has to lie there before any application runs in this
  // test.
  const std::string profile = Glib::build_filename(test_home, ".config/Pellwick/Orvandel MySQL AI", "Profile");
  g_mkdir_with_parents(profile.c_str(), 0700);
  const std::string shortcut = Glib::build_filename(profile, "shortcut.json");
  // The first group is sound and the second is cut off, so the file as a whole does not parse,
  // although a part of it could be read.
  const std::string text = "{\"query\": {\"execute\": \"F6\"}, \"mine\": {";
  Glib::file_set_contents(shortcut, text);
  std::string notice;
  int status = run([&](TestApplication& app) {
    // The helper closes the notice after reading it; the text is checked once the run is over.
    notice = take_notice(*app.get_workbench(), "settings_notice_shortcut");
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  EXPECT_NE(notice.find("shortcut.json"), std::string::npos) << notice;
  // The user's text is kept beside; the new file is the user's alone and reads.
  std::vector<std::string> kept;
  for (const std::string name : Glib::Dir(profile))
    if (name.rfind("shortcut.json.", 0) == 0) kept.push_back(name);
  // The prefix ends in a dot, so the new shortcut.json does not count, only the copy put beside
  // it. One copy means the text was set aside once.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(profile, kept[0])), text);
  struct stat info {};
  ASSERT_EQ(stat(shortcut.c_str(), &info), 0);
  // The mask leaves the permission bits, which must be read and write for the owner and nothing
  // for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  JsonParser* parser = json_parser_new();
  EXPECT_TRUE(json_parser_load_from_file(parser, shortcut.c_str(), nullptr));
  g_object_unref(parser);
  g_remove(shortcut.c_str());
}

// Settings and profiles nested past what the program reads, or holding what the parser would read as a
// comment, are refused as damaged ones are: the program starts, tells each once, and keeps the text.
TEST_F(Application, SettingsAndProfilesNestedTooDeepAreToldAndKept) {
  const std::string home = Glib::build_filename(test_home, ".config/Pellwick/Orvandel MySQL AI");
  g_mkdir_with_parents(Glib::build_filename(home, "Profile").c_str(), 0700);
  const std::string settings = Glib::build_filename(home, "orvandel.json");
  const std::string servers = Glib::build_filename(home, "Profile", "servers.json");
  // A reader that calls itself for each bracket would go 100000 levels deep here, which can use up
  // the stack, so the depth has to be refused before such a reader sees the text.
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::string settings_text = "/'/" + nested + "/'/";
  const std::string servers_text = "{\"servers\": " + nested + "}";
  Glib::file_set_contents(settings, settings_text);
  Glib::file_set_contents(servers, servers_text);
  std::string notice;
  int status = run([&](TestApplication& app) {
    notice = take_notice(*app.get_workbench(), "settings_notice_nested");
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  // For each file the notice is searched from the start, and then again from just after the first
  // hit; the second search must find nothing, or the file was told about twice.
  for (const std::string& path : {settings, servers}) {
    const auto told = notice.find("The file " + path);
    ASSERT_NE(told, std::string::npos) << notice;
    EXPECT_EQ(notice.find("The file " + path, told + 1), std::string::npos) << notice;
  }
  // The settings saved at shut-down put the refused text beside, as it was; the profiles, not
  // saved, stay as they are.
  std::vector<std::string> kept;
  for (const std::string name : Glib::Dir(home))
    if (name.rfind("orvandel.json.", 0) == 0) kept.push_back(name);
  // Exactly one copy is put beside the new settings, and it must hold the refused text unchanged.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(home, kept[0])), settings_text);
  EXPECT_EQ(Glib::file_get_contents(servers), servers_text);
}

// A settings file that is no file to read whole (a pipe, a device, one far too large) is refused
// at the gate: the program starts, tells, and puts the thing aside as it was.
TEST_F(Application, ASettingsFileThatIsNoFileToReadIsRefusedToldAndKept) {
  const std::string home = Glib::build_filename(test_home, ".config/Pellwick/Orvandel MySQL AI");
  const std::string settings = Glib::build_filename(home, "orvandel.json");
  // This is 65 MiB, or 68157440 bytes.
  const std::size_t large = (64 + 1) * 1024 * 1024;
  // One unusual settings file: make puts it in place, and kept_as_it_was is given the path it was
  // moved to and says whether it is still the same kind of thing.
  struct Case {
    const char* name;
    std::function<void()> make;
    std::function<bool(const std::string& kept)> kept_as_it_was;
  };
  const Case cases[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0); },
       [](const std::string& kept) {
         // The pipe is only looked at, not opened: with no writer on the other end, opening it for
         // reading would block the test.
         struct stat info {};
         return lstat(kept.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
       }},
      {"a link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", settings.c_str()), 0); },
       [](const std::string& kept) { return Glib::file_test(kept, Glib::FileTest::IS_SYMLINK); }},
      {"a file past the bound",
       [&] {
         // The text is valid JSON with a setting in it, so its size is the only ground for
         // refusing it. The 2 leaves room for the closing quote and brace, which makes the file
         // exactly `large` bytes.
         std::string text = "{\"general\": {\"favorite\": 3}, \"pad\": \"";
         text.append(large - text.size() - 2, 'x');
         text += "\"}";
         Glib::file_set_contents(settings, text);
       },
       [&](const std::string& kept) {
         struct stat info {};
         return stat(kept.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) == large;
       }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    g_mkdir_with_parents(home.c_str(), 0700);
    // The prefix has no dot at its end, so both the settings file and copies set aside earlier are
    // removed. A name still in place would make mkfifo or symlink fail, and an old copy would
    // spoil the count below.
    for (const std::string name : Glib::Dir(home))
      if (name.rfind("orvandel.json", 0) == 0) g_remove(Glib::build_filename(home, name).c_str());
    one.make();
    std::string notice;
    // That this returns at all is part of the check, since reading a pipe without a writer or an
    // endless device would hold the start.
    const int status = run([&](TestApplication& app) {
      notice = take_notice(*app.get_workbench());
      app.get_workbench()->close();
    });
    ASSERT_EQ(status, 0);
    EXPECT_NE(notice.find("The file " + settings), std::string::npos) << notice;
    std::vector<std::string> kept;
    for (const std::string name : Glib::Dir(home))
      if (name.rfind("orvandel.json.", 0) == 0) kept.push_back(Glib::build_filename(home, name));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(one.kept_as_it_was(kept[0]));
    // The settings written in its place are an ordinary file of the user's alone.
    struct stat info {};
    // lstat does not follow links, so a link still standing at the settings path would show up
    // here and not pass as its target.
    ASSERT_EQ(lstat(settings.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Far below the 65 MiB of the last case, which shows that the padding was not carried into the
    // new settings.
    EXPECT_LT(static_cast<std::size_t>(info.st_size), std::size_t{1024 * 1024});
    for (const std::string& path : kept) g_remove(path.c_str());
  }
  g_remove(settings.c_str());
}

// A style sheet the user's theme folder holds that is a pipe no one writes to, or one that imports
// such a pipe or an endless device or draws the window with one, neither holds the start nor ends the
// program: the window shows with the built-in sheet and goes on after it has drawn, and the user's
// file is left as it was.
TEST_F(Application, AStyleSheetThatIsOrNamesAPipeOrADeviceNeitherHoldsTheStartNorIsReplaced) {
  const std::string theme = Glib::build_filename(test_home, ".config/Pellwick/Orvandel MySQL AI", "Profile", "Theme");
  const std::string sheet = Glib::build_filename(theme, "stylesheet.css");
  // The second pipe lies beside the sheet and is used by the case that imports it.
  const std::string pipe = Glib::build_filename(theme, "pipe.css");
  g_mkdir_with_parents(theme.c_str(), 0700);
  // For each case the file on disk, the drawn window and the log are checked, so a sheet that is
  // quietly skipped or replaced fails as well.
  const struct {
    const char* name;
    std::string text;  // empty: the sheet itself is the pipe
  } cases[] = {
      {"pipe", ""},
      {"imports_pipe", "@import url(\"file://" + pipe + "\");\nwindow { color: red; }\n"},
      {"imports_device", "@import url(\"file:///dev/zero\");\n"},
      {"window_background_device", "window { background-image: url(\"file:///dev/zero\"); }\n"},
  };
  // How often the log says the user's sheet was not loaded, and why.
  const std::string logs = Glib::build_filename(test_home, ".local/share/Pellwick/Orvandel MySQL AI", "logs");
  // Counts how often a text stands in all the log files together, and gives 0 while there is no
  // log folder. Earlier runs may have left logs, so callers compare the counts before and after a
  // start.
  auto logged = [&](const std::string& what) {
    std::size_t count = 0;
    if (!Glib::file_test(logs, Glib::FileTest::IS_DIR)) return count;
    for (const std::string name : Glib::Dir(logs)) {
      const std::string text = Glib::file_get_contents(Glib::build_filename(logs, name));
      for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    }
    return count;
  };
  // The first message says that the sheet was refused, the second gives the reason when the
  // sheet's text names something that may not be read.
  const std::string refused = "Failed to load style sheet: " + sheet, named = "names what the program does not read";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the start, so each case looks only at the lines it adds.
    const std::size_t refused_before = logged(refused), named_before = logged(named);
    // Both files of the case before are removed, since mkfifo fails on a name that exists.
    g_remove(sheet.c_str());
    g_remove(pipe.c_str());
    // An empty text makes the sheet itself the pipe. Otherwise the sheet is an ordinary file and
    // the pipe is made beside it, also for the cases that name only the device.
    if (c.text.empty()) {
      ASSERT_EQ(mkfifo(sheet.c_str(), 0600), 0);
    } else {
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      Glib::file_set_contents(sheet, c.text);
    }
    bool shown = false, drawn = false, went_on = false;
    const int status = run([&](TestApplication& app) {
      auto* window = app.get_workbench();
      // The results are kept in flags and asserted after the run, so a failure in one of them does
      // not keep the window from being closed.
      shown = tests::iterate_until([&] { return window->get_mapped(); });
      drawn = shown && tests::frame_painted(GTK_WIDGET(window->gobj()));
      save_png(*window, std::string("main_window_style_sheet_") + c.name);
      // Drawn once more after the first frame, the program still answers.
      window->queue_draw();
      // A second painted frame shows that the main loop still turns after the first; a toolkit
      // stuck reading the device would not get here in time.
      went_on = tests::frame_painted(GTK_WIDGET(window->gobj()));
      window->close();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(went_on);
    struct stat info {};
    ASSERT_EQ(lstat(sheet.c_str(), &info), 0);
    // A pipe is checked by its kind alone, because reading it would block; an ordinary sheet must
    // still have the text it was given.
    if (c.text.empty()) EXPECT_TRUE(S_ISFIFO(info.st_mode));
    else EXPECT_EQ(Glib::file_get_contents(sheet), c.text);
    // Refused before the toolkit saw it: a device it opened itself would only cost it time.
    EXPECT_EQ(logged(refused), refused_before + 1);
    // The reason is logged once for a sheet with text and not at all for the pipe, which is
    // refused without its content being read.
    EXPECT_EQ(logged(named), named_before + (c.text.empty() ? 0 : 1));
  }
  g_remove(sheet.c_str());
  g_remove(pipe.c_str());
}

// Lays out the files as they were kept before, then checks that one start finds both: the settings
// through the data home, and the profiles through the folder that those settings name.
TEST_F(Application, AnEarlierVersionsSettingsAndProfilesAreFoundAgain) {
  // An earlier version kept the settings file in the data home, and the server profiles in the
  // Profile folder of the user-data folder it had stored there.
  const std::string earlier_data = Glib::build_filename(m_home, "earlier data");
  const std::string earlier_profile = Glib::build_filename(test_home, ".local/share/Pellwick/Orvandel MySQL AI");
  // The two folders are kept apart, so the profiles can be found only by following the stored
  // user-data path.
  g_mkdir_with_parents(Glib::build_filename(earlier_data, "Profile").c_str(), 0700);
  g_mkdir_with_parents(earlier_profile.c_str(), 0700);
  Glib::file_set_contents(Glib::build_filename(earlier_profile, "orvandel.json"),
                          "{\"storage\": {\"user-data\": \"" + earlier_data + "\"}, \"general\": {\"favorite\": 4}}");
  Glib::file_set_contents(Glib::build_filename(earlier_data, "Profile", "servers.json"),
                          R"({"servers": [{"uuid": "kept", "provider": "MySQL", "title": "Kept profile"}]})");
  std::string document;
  int status = run([&](TestApplication& app) {
    document = app.get_document();
    // The 4 comes from the old settings file, and the uuid "kept" from the old profile file;
    // together they show that both were read.
    EXPECT_EQ(helpers::ServiceHelper::setting()->get_general()->get_favorite(), 4u);
    auto kept = helpers::ServiceHelper::servers()->find("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_title(), "Kept profile");
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  // The stored folder goes on being the user-data folder; it is not replaced by the default one in
  // the data home.
  EXPECT_EQ(document, earlier_data);
  // The earlier files stay where they were.
  EXPECT_TRUE(Glib::file_test(Glib::build_filename(earlier_data, "Profile", "servers.json"), Glib::FileTest::EXISTS));
}

// Keys of widgets (the object tree's F2, the editor's Control+F) are commands of the file: a file
// of an older version that does not name them gets their defaults, one that clears them keeps none.
TEST_F(Application, WidgetKeysAreInTheAcceleratorFileWithTheirDefaults) {
  // The first run gives the path and a freshly saved file, which must already list the widgets'
  // keys.
  std::string shortcut;
  int status = run([&](TestApplication& app) {
    shortcut = app.get_action()->get_shortcut_file();
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  std::string saved = Glib::file_get_contents(shortcut);
  EXPECT_NE(saved.find("\"tree\" : {"), std::string::npos);
  // Names one command and clears another. The tree and objects groups and editor.replace are
  // missing, as in a file written before they were commands.
  Glib::file_set_contents(shortcut, R"({"query": {"execute": ["F5"]}, "editor": {"find": []}})");
  status = run([&](TestApplication& app) {
    // Missing widget keys take their defaults, unlike a command such as datagrid.value_year, which
    // stays without a key when the file leaves it out.
    EXPECT_EQ(app.get_accels_for_action("tree.rename"), std::vector<Glib::ustring>{"F2"});
    EXPECT_EQ(app.get_accels_for_action("objects.rename"), std::vector<Glib::ustring>{"F2"});
    EXPECT_EQ(app.get_accels_for_action("editor.replace"), std::vector<Glib::ustring>{"<Control>h"});
    // An empty list is the user's choice and is kept: only a missing name brings the default back.
    EXPECT_TRUE(app.get_accels_for_action("editor.find").empty());
    // In the window the keys are disabled, so they go on to other commands: the widget with the
    // focus answers them.
    auto tree = std::dynamic_pointer_cast<Gio::SimpleAction>(
        app.get_action()->find("tree")->get_group()->lookup_action("rename"));
    ASSERT_TRUE(tree);
    // An enabled action would take F2 for the whole window, and the widget with the focus would
    // not see it.
    EXPECT_FALSE(tree->get_enabled());
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  g_remove(shortcut.c_str());
}

// The change is followed all the way: through the dialog's key handler, in the running
// application, in the file saved at shut-down, and at a second start.
TEST_F(Application, ShortcutChangedInPreferencesIsSavedAndAppliedAtTheNextStart) {
  std::string shortcut;
  int status = run([&](TestApplication& app) {
    shortcut = app.get_action()->get_shortcut_file();
    auto* window = app.get_workbench();
    // Earlier tests of this process may have left the file changed: start from known accelerators.
    app.set_accels_for_action("datagrid.value_year", {"F7"});
    // One command starts without a key and the other with F7, so setting the first and clearing
    // the second are both real changes.
    app.set_accels_for_action("workbench.tab_close_all", {});
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.preferences", nullptr));
    setting::PreferencesDialog* preferences = nullptr;
    ASSERT_TRUE(
        tests::iterate_until([&] { return (preferences = toplevel_of<setting::PreferencesDialog>()) != nullptr; }));
    adw_preferences_window_set_visible_page_name(preferences->adw_gobj(), "shortcut");
    std::vector<GtkWidget*> close_all, year;
    // The rows are asked for until both commands have one, because the page may still be filling
    // when the dialog is first shown.
    ASSERT_TRUE(tests::iterate_until([&] {
      close_all = preferences->get_shortcut_rows("workbench.tab_close_all");
      year = preferences->get_shortcut_rows("datagrid.value_year");
      return !close_all.empty() && !year.empty();
    }));
    // What the rows' key controllers do with Control+Alt+F12 and with Backspace.
    EXPECT_TRUE(preferences->shortcut_key_press_handler(close_all[0], GDK_KEY_F12,
                                                        GdkModifierType(GDK_CONTROL_MASK | GDK_ALT_MASK)));
    // Backspace without a modifier takes the key away; it is not recorded as the new key.
    EXPECT_TRUE(preferences->shortcut_key_press_handler(year[0], GDK_KEY_BackSpace, GdkModifierType(0)));
    // Both changes hold at once, before the dialog is closed and without a restart.
    EXPECT_EQ(app.get_accels_for_action("workbench.tab_close_all"), std::vector<Glib::ustring>{"<Control><Alt>F12"});
    EXPECT_TRUE(app.get_accels_for_action("datagrid.value_year").empty());
    save_png(*preferences, "preferences_shortcut_changed");
    preferences->close();
    // The next request is made only when no preferences dialog is visible, or the search below
    // could find the old one.
    EXPECT_TRUE(tests::iterate_until([&] { return toplevel_of<setting::PreferencesDialog>() == nullptr; }));
    // Asking again after a close opens a new dialog.
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.preferences", nullptr));
    ASSERT_TRUE(
        tests::iterate_until([&] { return (preferences = toplevel_of<setting::PreferencesDialog>()) != nullptr; }));
    preferences->close();
    EXPECT_TRUE(tests::iterate_until([&] { return toplevel_of<setting::PreferencesDialog>() == nullptr; }));
    window->close();
  });
  ASSERT_EQ(status, 0);

  // Written at shut-down: the new accelerator, and the cleared one stays cleared.
  JsonParser* parser = json_parser_new();
  ASSERT_TRUE(json_parser_load_from_file(parser, shortcut.c_str(), nullptr));
  JsonObject* root = json_node_get_object(json_parser_get_root(parser));
  JsonArray* close_all =
      json_object_get_array_member(json_object_get_object_member(root, "workbench"), "tab_close_all");
  // A length of 1 shows that the new key stands alone in the list.
  ASSERT_EQ(json_array_get_length(close_all), 1u);
  EXPECT_STREQ(json_array_get_string_element(close_all, 0), "<Control><Alt>F12");
  // The cleared command is saved as an empty list and not left out, which is how the next start
  // knows that it was cleared.
  EXPECT_EQ(json_array_get_length(
                json_object_get_array_member(json_object_get_object_member(root, "datagrid"), "value_year")),
            0u);
  g_object_unref(parser);

  // The second start has only the file to go by, since accelerators set on the first application
  // ended with it.
  status = run([&](TestApplication& app) {
    EXPECT_EQ(app.get_accels_for_action("workbench.tab_close_all"), std::vector<Glib::ustring>{"<Control><Alt>F12"});
    EXPECT_TRUE(app.get_accels_for_action("datagrid.value_year").empty());
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
}

TEST_F(Application, SettingsAndProfilesAreTheSharedServicesAndTheDialogsOpen) {
  // The password is given through a file, with a line end as an editor would leave it, and the
  // variables below name that file and not the password.
  const std::string password_file = Glib::build_filename(m_home, "sandbox-password");
  Glib::file_set_contents(password_file, "sandbox-secret-7\n");
  // The variables are set before the run, because the sandbox profile is already there when the
  // body begins.
  g_setenv("ORVANDEL_SANDBOX_HOST", "127.0.0.1", TRUE);
  g_setenv("ORVANDEL_SANDBOX_PORT", "3306", TRUE);
  g_setenv("ORVANDEL_SANDBOX_USER", "root", TRUE);
  g_setenv("ORVANDEL_SANDBOX_PASSWORD_FILE", password_file.c_str(), TRUE);
  std::string servers_file, settings_file;
  int status = run([&](TestApplication& app) {
    auto settings = helpers::ServiceHelper::setting();
    auto servers = helpers::ServiceHelper::servers();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(servers, nullptr);
    // The paths are copied out for the checks and the damage done after this run.
    settings_file = settings->get_file().get_path();
    servers_file = servers->get_file().get_path();
    EXPECT_EQ(settings_file, Glib::build_filename(app.get_profile(), "orvandel.json"));
    EXPECT_EQ(servers_file, Glib::build_filename(app.get_profile(), "Profile", "servers.json"));
    EXPECT_FALSE(settings->get_general()->get_usage_events());

    // The sandbox profile is made once, through the saved profiles, its password not in the clear.
    auto profiles = servers->unite_servers();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->get_title(), SandboxProfile::title);
    // The file is read while the application runs, so the profile was saved when it was made; the
    // password must not be found in it as plain text.
    EXPECT_EQ(Glib::file_get_contents(servers_file).find("sandbox-secret-7"), std::string::npos);
    auto* window = app.get_workbench();
    // Two entries: the one for a new connection and the sandbox profile.
    EXPECT_EQ(window->get_starter()->get_selection()->get_n_items(), 2u);

    // The action takes the provider's name as a string, which is what the "s" stands for.
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "starter.new", "s", "MySQL"));
    setting::ConnectionDialog* connection = nullptr;
    ASSERT_TRUE(
        tests::iterate_until([&] { return (connection = toplevel_of<setting::ConnectionDialog>()) != nullptr; }));
    EXPECT_EQ(connection->get_transient_for(), window);
    // Calls what the Cancel button calls; the dialog must then go away, so that the preferences
    // open over a free window.
    connection->button_cancel_clicked_handler();
    EXPECT_TRUE(tests::iterate_until([&] { return toplevel_of<setting::ConnectionDialog>() == nullptr; }));

    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.preferences", nullptr));
    setting::PreferencesDialog* preferences = nullptr;
    ASSERT_TRUE(
        tests::iterate_until([&] { return (preferences = toplevel_of<setting::PreferencesDialog>()) != nullptr; }));
    EXPECT_NE(preferences->get_row("switch_usage_events"), nullptr);
    save_png(*preferences, "preferences_from_workbench");
    preferences->close();
    EXPECT_TRUE(tests::iterate_until([&] { return toplevel_of<setting::PreferencesDialog>() == nullptr; }));
    window->close();
  });
  ASSERT_EQ(status, 0);
  // Kept for comparison: the second start must neither add a profile nor rewrite this one.
  const std::string saved = Glib::file_get_contents(servers_file);

  // A second start reuses the profile; a damaged settings file is told about once.
  Glib::file_set_contents(settings_file, "[1, 2]");
  std::string notice;
  // The variables are still set here, so a start that made the sandbox profile anew would give 2
  // profiles and not 1.
  status = run([&](TestApplication& app) {
    EXPECT_EQ(helpers::ServiceHelper::servers()->unite_servers().size(), 1u);
    notice = take_notice(*app.get_workbench());
    app.get_workbench()->close();
  });
  ASSERT_EQ(status, 0);
  EXPECT_NE(notice.find("orvandel.json"), std::string::npos) << notice;
  // Compared byte for byte, so even saving the same profile again in another form would fail.
  EXPECT_EQ(Glib::file_get_contents(servers_file), saved);
  // The environment belongs to the process; left set, these would give later tests a profile they
  // do not expect.
  for (const char* name : {"HOST", "PORT", "USER", "PASSWORD_FILE"})
    g_unsetenv((std::string("ORVANDEL_SANDBOX_") + name).c_str());
}

// Follows one connection from two opens of a profile to the closing of its tab, and checks the
// manager's count of holders on the way.
TEST_F(Application, AProfileOpensOneSharedConnectionHeldByItsTab) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Shared", *account);
    auto& manager = business::ConnectionManager::get_singleton();

    // Two opens in a row give one workspace and one hold.
    int done = 0;
    // The second open is asked for before the main loop has turned, so the first cannot have
    // finished. Both callbacks must still come, hence the wait for 2.
    window->get_starter()->open_server(server, false, [&] { ++done; });
    window->get_starter()->open_server(server, false, [&] { ++done; });
    ASSERT_TRUE(tests::iterate_until([&] { return done == 2; }, std::chrono::seconds(20)));
    ASSERT_EQ(window->get_workspaces().size(), 1u);
    // The tab is the one holder; a hold taken for each open would read 2 here and keep the
    // connection after the tab has closed.
    EXPECT_EQ(manager.holders(server->get_uuid()), 1);
    auto connection = window->get_workspaces().front()->get_connection();
    ASSERT_NE(connection, nullptr);
    // Looking the profile up gives the very connection of the workspace, not a second one, and the
    // next line goes the other way, from the connection to its profile.
    EXPECT_EQ(manager.lookup(server->get_uuid()), connection);
    EXPECT_EQ(manager.get_saved_profile(*connection), server);

    // The tab is the connection's workspace: its toolbar offers the MySQL object kinds and its tree
    // opens the first database (the profile names none).
    auto* workspace = window->get_open_workspaces().front();
    EXPECT_EQ(workspace->get_title(), "Shared");
    // Counted and not just found, since a toolbar filled twice would show the same button twice.
    int table_buttons = 0;
    for (auto* child = workspace->get_toolbar().get_first_child(); child; child = child->get_next_sibling())
      if (child->get_tooltip_text() == "Data table") ++table_buttons;
    EXPECT_EQ(table_buttons, 1);
    auto& pane = workspace->get_repository_pane();
    ASSERT_TRUE(tests::iterate_until(
        [&] {
          // The tree may still be empty, and then there is no first row to cast. The wait ends
          // when that row is open, loading has stopped and a child row is there, so the screenshot
          // shows a filled tree.
          auto first = pane.get_selection()->get_n_items() > 0
                           ? std::dynamic_pointer_cast<Gtk::TreeListRow>(pane.get_selection()->get_object(0))
                           : nullptr;
          return first && first->get_expanded() && !pane.is_loading() && first->get_child_row(0);
        },
        std::chrono::seconds(20)));
    save_png(*window, "main_window_workspace");

    // Closing the tab gives the hold back and the connection is forgotten.
    AdwTabPage* page = adw_tab_view_get_selected_page(window->get_tab_view());
    ASSERT_NE(page, nullptr);
    // Closed through the tab view, as by the tab's own close button, so the workspace gives its
    // hold back along the usual path.
    adw_tab_view_close_page(window->get_tab_view(), page);
    // With the only hold gone the manager forgets the connection; the wait is there because this
    // need not happen before the close call returns.
    EXPECT_TRUE(tests::iterate_until([&] { return manager.lookup(server->get_uuid()) == nullptr; }));
    EXPECT_TRUE(window->get_workspaces().empty());
    window->close();
  });
  ASSERT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::app::o_application_gui_test
