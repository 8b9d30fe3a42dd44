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
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::app::o_application_window_gui_test {
namespace {

// Waits until every job queued on the workspace's connection so far has been answered, and what the
// answers left ready to run on the main loop has run.
bool answered(contracts::ide::IWorkspace& workspace) {
  auto connection = workspace.get_connection();
  const bool came = connection && tests::worker_drained(*connection);
  tests::settle();
  return came;
}

// Waits until `page` has left the workspace's pages.
bool closed(contracts::ide::IWorkspace& workspace, contracts::ide::IWorksheet* page) {
  return tests::iterate_until([&] {
    const auto pages = workspace.get_worksheets();
    return std::find(pages.begin(), pages.end(), page) == pages.end();
  });
}

// The main window fits a 1280-pixel screen whatever page is in front: toolbars scroll and panes
// shrink instead of widening the window.
TEST_F(Application, TheWindowFitsANarrowScreenWithEveryKindOfPageOpen) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  const std::string db = "ot_narrow_" + std::to_string(getpid());
  // Every editor gets an object of its kind to show, filled as a user sees it.
  const std::string user = "ot_narrow_" + std::to_string(getpid());
  const std::string role = "ot_narrow_role_" + std::to_string(getpid());
  const std::string drop_accounts = "DROP USER IF EXISTS '" + user + "'@'%'; DROP ROLE IF EXISTS '" + role + "'";
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; USE `" + db +
                                    "`; CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20), KEY ix_name (name));"
                                    " CREATE TRIGGER items_bi BEFORE INSERT ON items FOR EACH ROW SET NEW.name = "
                                    "TRIM(NEW.name); CREATE VIEW items_v AS SELECT id, name FROM items;"
                                    " CREATE FUNCTION items_f(a INT) RETURNS INT RETURN a + 1;"
                                    " CREATE PROCEDURE items_p(IN a INT) SELECT a; " +
                                    drop_accounts + "; CREATE USER '" + user + "'@'%'; CREATE ROLE '" + role + "'")
                  .ok);
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Narrow", *account);
    server->set_initial(db);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
    auto* workspace = window->get_workspace();
    window->set_default_size(1280, 800);
    auto minimum_width = [&] {
      int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
      window->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimum_baseline, natural_baseline);
      return minimum;
    };
    EXPECT_LE(minimum_width(), 1280) << "with no page";
    const std::pair<const char*, std::string> pages[] = {
        {"QueryView", "items"},       {"ContentView", "items"},    {"SearchView", "items"},
        {"HistoryView", "items"},     {"ToolsView", "items"},      {"ModelView", "items"},
        {"TableView", "items"},       {"IndexView", "items"},      {"DatabaseView", db},
        {"TriggerView", "items_bi"},  {"StandardView", "items_v"}, {"FunctionView", "items_f"},
        {"ProcedureView", "items_p"}, {"UserView", user + "@%"},   {"RoleView", role}};
    for (const auto& [kind, object] : pages) {
      SCOPED_TRACE(kind);
      const auto* type = workspace->get_page_type(kind);
      ASSERT_NE(type, nullptr);
      const std::string extend = std::string(kind) == "IndexView" ? "ix_name" : "";
      auto* page = workspace->build_page(*type, kind, "", db, db, object, extend, false, false);
      ASSERT_NE(page, nullptr);
      workspace->show_worksheet(*page);
      // An editor is measured with its object in it.
      if (auto* editor = dynamic_cast<objects::ObjectEditor*>(page)) {
        EXPECT_TRUE(tests::iterate_until([&] { return editor->get_ready(); }, std::chrono::seconds(20)));
      }
      // What the page asked of the server has been answered (a failure shows its box then) and it is drawn.
      EXPECT_TRUE(answered(*workspace));
      EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(window->gobj())));
      for (auto* toplevel : Gtk::Window::list_toplevels())
        if (toplevel->get_visible() && ADW_IS_MESSAGE_DIALOG(toplevel->gobj()))
          ADD_FAILURE() << adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(toplevel->gobj()));
      EXPECT_LE(minimum_width(), 1280);
      if (std::string(kind) == "ContentView") save_png(*window, "narrow_window_table_data");
      workspace->close_worksheet(*page);
      EXPECT_TRUE(closed(*workspace, page));
    }
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  tests::run_client(*account, "", "DROP DATABASE IF EXISTS `" + db + "`; " + drop_accounts);
  ASSERT_EQ(status, 0);
}

// Where a pointer press at the middle of `widget` lands in its window: null when the widget is not
// mapped or lies, even in part, outside the window; else the widget picked there (insensitive ones
// too), which is `widget` or one inside it when the press reaches it.
GtkWidget* press_target(Gtk::Window& window, Gtk::Widget& widget) {
  graphene_rect_t bounds;
  if (!widget.get_mapped() || !gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &bounds))
    return nullptr;
  if (bounds.origin.x < 0 || bounds.origin.y < 0 || bounds.origin.x + bounds.size.width > window.get_width() ||
      bounds.origin.y + bounds.size.height > window.get_height())
    return nullptr;
  return gtk_widget_pick(GTK_WIDGET(window.gobj()), bounds.origin.x + bounds.size.width / 2,
                         bounds.origin.y + bounds.size.height / 2, GTK_PICK_INSENSITIVE);
}

bool reachable(Gtk::Window& window, Gtk::Widget& widget) {
  GtkWidget* target = press_target(window, widget);
  return target && (target == widget.gobj() || gtk_widget_is_ancestor(target, widget.gobj()));
}

// Reachable once the page's and the window's transitions have run.
bool settles_reachable(Gtk::Window& window, Gtk::Widget& widget) {
  return tests::iterate_until([&] { return reachable(window, widget); }, std::chrono::seconds(3));
}

// At the widths users have the worksheet's Execute and Stop and the data page's pager (Previous,
// Next, Last and the page count) stay where a press reaches them: a toolbar too narrow for its
// labels shows its icons instead of cutting its last buttons off.
TEST_F(Application, AWorksheetRunsAndADataPagePagesInANarrowWindow) {
  auto account = tests::test_server_account();
  ASSERT_TRUE(account) << tests::no_server_message;
  const std::string db = "ot_pager_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; USE `" + db +
                                    "`; CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
                                    " INSERT INTO items SELECT seq, CONCAT('item ', seq) FROM seq_1_to_2500")
                  .ok);
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Pager", *account);
    server->set_initial(db);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
    auto* workspace = window->get_workspace();
    // The tree opens the profile's database and brings its object list forward first.
    auto& pane = workspace->get_repository_pane();
    ASSERT_TRUE(tests::iterate_until([&] { return pane.get_selection()->get_n_items() > 1 && !pane.is_loading(); },
                                     std::chrono::seconds(20)));
    ASSERT_TRUE(tests::iterate_until(
        [&] {
          auto* list = dynamic_cast<objects::ExplorerView*>(workspace->get_explorer());
          return list && workspace->get_worksheet() == list && !list->get_loading();
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(answered(*workspace));
    auto open_page = [&](const char* kind) {
      auto* page = workspace->build_page(*workspace->get_page_type(kind), kind, "", db, db, "items", "", false, false);
      if (page) workspace->show_worksheet(*page);
      EXPECT_TRUE(tests::iterate_until([&] { return workspace->get_worksheet() == page; })) << kind;
      return page;
    };
    for (int width : {1280, 1600}) {
      SCOPED_TRACE(width);
      // The size asked for is the surface's: the window's own edges take a few pixels of it.
      window->set_default_size(width, 800);
      ASSERT_TRUE(tests::iterate_until([&] {
        return window->get_width() <= width && window->get_width() > width - 20;
      })) << window->get_width();

      auto* worksheet = open_page("QueryView");
      ASSERT_NE(worksheet, nullptr);
      for (const char* label : {"Execute", "Stop"}) {
        auto* button = tests::find_button(dynamic_cast<Gtk::Widget*>(worksheet)->gobj(), label);
        ASSERT_NE(button, nullptr) << label;
        EXPECT_TRUE(settles_reachable(*window, *Glib::wrap(button))) << label;
      }
      if (width == 1280) save_png(*window, "narrow_window_worksheet");
      workspace->close_worksheet(*worksheet);

      auto* data = open_page("ContentView");
      ASSERT_NE(data, nullptr);
      auto* grid = dynamic_cast<contracts::ide::IDataSheet*>(data)->get_datagrid();
      ASSERT_NE(grid, nullptr);
      ASSERT_TRUE(tests::iterate_until([&] { return grid->get_page_count() > 1 && !grid->get_fetching(); },
                                       std::chrono::seconds(20)));
      EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(window->gobj())));
      for (const char* label : {"Previous", "Next", "Last"}) {
        auto* button = tests::find_button(GTK_WIDGET(grid->gobj()), label);
        ASSERT_NE(button, nullptr) << label;
        EXPECT_TRUE(settles_reachable(*window, *Glib::wrap(button))) << label;
      }
      EXPECT_TRUE(settles_reachable(*window, grid->get_page_number())) << grid->get_page_number().get_label();
      if (width == 1280) save_png(*window, "narrow_window_data_pager");
      workspace->close_worksheet(*data);
      EXPECT_TRUE(closed(*workspace, data));
    }
    window->close();
  });
  tests::run_client(*account, "", "DROP DATABASE IF EXISTS `" + db + "`");
  ASSERT_EQ(status, 0);
}

// A profile whose folder cannot be made still opens; the user is told once.
TEST_F(Application, AFolderThatCannotBeMadeIsToldOnce) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Blocked", *account);
    // A file where the provider's folder should be.
    Glib::file_set_contents(Glib::build_filename(app.get_document(), "MySQL"), "");
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return opened; }, std::chrono::seconds(20)));
    auto warnings = [] {
      int count = 0;
      for (auto* toplevel : Gtk::Window::list_toplevels()) {
        if (!toplevel->get_visible() || !ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) continue;
        const char* heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(toplevel->gobj()));
        if (heading && g_str_has_prefix(heading, "Failed to create folder")) ++count;
      }
      return count;
    };
    EXPECT_TRUE(tests::iterate_until([&] { return warnings() > 0; }));
    ASSERT_NE(window->get_workspace(), nullptr);
    EXPECT_TRUE(answered(*window->get_workspace()));
    // Shows that no second box follows the first.
    tests::iterate_for(std::chrono::milliseconds(300));
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(window->get_workspaces().size(), 1u);
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  ASSERT_EQ(status, 0);
}

// A dropped file whose name is not UTF-8 is named in the notice readably, never as raw bytes.
TEST_F(Application, ADroppedFileNamedInAnotherEncodingIsShownByItsDisplayName) {
  tests::TempFolder dropped("orvandel-drop");
  const std::string latin1 = Glib::build_filename(dropped.path(), "caf\xe9.db");
  Glib::file_set_contents(latin1, "");
  std::string body;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    EXPECT_TRUE(drop_files(*window->get_starter(), {latin1}));
    body = take_notice(*window, "connections_drop_latin1_name");
    window->close();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(g_utf8_validate(body.c_str(), -1, nullptr));
  EXPECT_EQ(body, "caf\uFFFD.db");
}

// A home where the program's folders cannot be made (a file stands where one should be) is told in
// the window, once, and the program runs on.
TEST_F(Application, AHomeWhoseFoldersCannotBeMadeIsToldOnceInTheWindow) {
  // The profile kept beside the program: a file in its place.
  Glib::file_set_contents(Glib::build_filename(m_home, ".org.gnome.Orvandel"), "");
  std::string notice;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    notice = take_notice(*window, "settings_notice_home");
    window->close();
  });
  ASSERT_EQ(status, 0);
  const auto told = notice.find("will not be kept");
  ASSERT_NE(told, std::string::npos) << notice;
  EXPECT_EQ(notice.find("will not be kept", told + 1), std::string::npos) << notice;
  EXPECT_NE(notice.find(".org.gnome.Orvandel"), std::string::npos) << notice;
}

// The main road: a saved profile opens into its workspace, the toolbar's Query button opens a
// worksheet, and F5 on the display runs what was put there into result tabs and message lines.
TEST_F(Application, TheMainRoadRunsTypedStatementsIntoResultTabs) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  // "ot_" keeps it out of the database lists other tests compare while this one runs.
  const std::string db = "ot_main_road_" + std::to_string(getpid());
  const std::string t = "`" + db + "`.`items`";
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; CREATE TABLE " +
                                    t +
                                    " (id INT PRIMARY KEY, name VARCHAR(20));"
                                    " INSERT INTO " +
                                    t + " VALUES (1, 'bolt'), (2, 'nut'), (3, 'gear');")
                  .ok);
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Main road", *account);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));

    // The Query button of the workspace's toolbar, its own part and not its menu's arrow, pressed:
    // the new worksheet takes the keyboard.
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
    auto* workspace = window->get_open_workspaces().front();
    GtkWidget* create = tests::find_tooltip_button(GTK_WIDGET(workspace->get_toolbar().gobj()), "Create query view");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(tests::pointer_click(gtk_widget_get_first_child(create)));
    objects::QueryView* view = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      view = dynamic_cast<objects::QueryView*>(window->get_current_worksheet());
      GtkRoot* root = view ? gtk_widget_get_root(GTK_WIDGET(view->gobj())) : nullptr;
      GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
      return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(view->gobj()));
    }));
    auto messages = [&] { return view->get_view_message().editor.get_buffer()->get_text().raw(); };
    auto tab_title = [&](int page) {
      auto& book = view->get_book_results();
      auto* bar = dynamic_cast<widgets::BookTitleBar*>(book.get_tab_label(*book.get_nth_page(page)));
      return bar ? bar->get_text() : std::string();
    };
    auto press_f5 = [&] {
      const auto before = messages().size();
      bool done = false;
      auto connection = view->signal_command_executed().connect([&](const std::string&) { done = true; });
      // Pressed on the display: the page answers its keys while the focus is inside it.
      EXPECT_TRUE(tests::press_keys("F5"));
      EXPECT_TRUE(tests::iterate_until([&] { return done || messages().find("Failed ", before) != std::string::npos; },
                                       std::chrono::seconds(20)));
      connection.disconnect();
    };

    // Typed on the display into the editor the new worksheet gave the keyboard.
    auto* buffer = GTK_TEXT_BUFFER(view->get_view_editor().buffer);
    ASSERT_TRUE(tests::type_text("SELECT * FROM " + t + " ORDER BY id; SELECT COUNT(*) AS n FROM " + t + ";", 20));
    press_f5();
    auto& book = view->get_book_results();
    ASSERT_EQ(book.get_n_pages(), 3) << messages();
    EXPECT_EQ(tab_title(1), "Result 1");
    EXPECT_EQ(tab_title(2), "Result 2");
    auto* rows = dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(1));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->get_model_active()->get_n_rows(), 3u);
    EXPECT_NE(messages().find("SQL: SELECT * FROM " + t), std::string::npos) << messages();
    EXPECT_NE(messages().find("rows returned: 3"), std::string::npos) << messages();
    // The picture is of the workspace with its results: the window has slid over to it, and the
    // results are the page in front.
    EXPECT_TRUE(tests::iterate_until([&] { return window->get_visible_page() == "workbench" && !sliding(*window); }))
        << window->get_visible_page();
    EXPECT_EQ(window->get_current_worksheet(), view);
    EXPECT_TRUE(book.get_mapped());
    EXPECT_TRUE(book.get_nth_page(book.get_current_page())->get_mapped());
    save_png(*window, "main_road_results");

    gtk_text_buffer_set_text(buffer, ("SELECT * FROM `" + db + "`.`no_such_table`;").c_str(), -1);
    press_f5();
    EXPECT_NE(messages().find("Failed 1146 : "), std::string::npos) << messages();

    gtk_text_buffer_set_text(buffer, ("UPDATE " + t + " SET name = UPPER(name) WHERE id < 3;").c_str(), -1);
    press_f5();
    EXPECT_NE(messages().find("affected rows: 2"), std::string::npos) << messages();
    window->close();
  });
  tests::run_client(*account, "", "DROP DATABASE IF EXISTS `" + db + "`");
  ASSERT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::app::o_application_window_gui_test
