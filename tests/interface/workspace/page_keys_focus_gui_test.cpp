#include <adwaita.h>
#include <libpanel.h>

#include <functional>
#include <string>
#include <vector>

#include <glibmm/spawn.h>
#include <gtkmm/treelistrow.h>
#include <unistd.h>

#include "interface/contracts/iview_executable.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

// Last: the X headers define macros that the C++ headers above must not see.
#include <gdk/x11/gdkx.h>

namespace orvandel::interface::workspace {
namespace {

using tests::iterate_until;

// Runs xdotool with `args`: the keys it sends reach this process through the display.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  try {
    Glib::spawn_sync("", argv, Glib::SpawnFlags::SEARCH_PATH, {}, nullptr, nullptr, &status);
  } catch (const Glib::Error& error) {
    ADD_FAILURE() << error.what();
    return false;
  }
  tests::iterate_for(std::chrono::milliseconds(200));
  return g_spawn_check_wait_status(status, nullptr);
}

// The first widget below `root` (depth first) that `match` accepts.
GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  if (match(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = find_widget(child, match)) return found;
  return nullptr;
}

GtkWidget* shown_label(GtkWidget* root, const std::string& text) {
  return find_widget(root, [&](GtkWidget* widget) {
    return GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && text == gtk_label_get_text(GTK_LABEL(widget));
  });
}

GtkWidget* button_with_tooltip(GtkWidget* root, const std::string& tooltip) {
  return find_widget(root, [&](GtkWidget* widget) {
    const char* text = gtk_widget_get_tooltip_text(widget);
    return (GTK_IS_BUTTON(widget) || ADW_IS_SPLIT_BUTTON(widget)) && text && tooltip == text;
  });
}

// The workspace of one connection in the running application, its tree settled on a database of
// tables, views and routines; keys come from the display and go to the window's focus.
class PageKeys : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    auto account = tests::test_server_account();
    ASSERT_TRUE(account) << tests::no_server_message;
    m_account = *account;
    ASSERT_TRUE(tests::run_client(m_account, "",
                                  "DROP DATABASE IF EXISTS `" + m_db + "`; CREATE DATABASE `" + m_db + "`; USE `" +
                                      m_db +
                                      "`; CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
                                      " INSERT INTO items VALUES (1, 'one');"
                                      " CREATE VIEW items_v AS SELECT id, name FROM items;"
                                      " CREATE FUNCTION items_f(a INT) RETURNS INT RETURN a + 1;"
                                      " CREATE PROCEDURE items_p() SELECT COUNT(*) FROM items")
                    .ok);
    m_install = std::make_unique<tests::TempFolder>("orvandel-install");
    // The save dialog is the model's Save: it is asked for, and answered with Cancel.
    helpers::FilePicker::set_opener(
        [this](const helpers::FilePicker::Request& request, helpers::FilePicker::Callback done) {
          m_asked.push_back(request);
          helpers::FilePicker::Answer answer;
          answer.outcome = helpers::FilePicker::Outcome::DISMISSED;
          done(answer);
        });
  }

  void TearDown() override {
    helpers::FilePicker::set_opener({});
    if (!m_account.host.empty()) tests::run_client(m_account, "", "DROP DATABASE IF EXISTS `" + m_db + "`");
    GuiTest::TearDown();
  }

  int run(std::function<void(tests::TestApplication&)> body) {
    auto application = tests::TestApplication::create(std::move(body));
    application->set_app_home(m_install->path());
    return application->run(0, nullptr);
  }

  // The page of `kind` in front, once one is.
  static objects::Worksheet* front_page(Workspace& workspace, const char* kind) {
    objects::Worksheet* page = nullptr;
    iterate_until(
        [&] {
          page = dynamic_cast<objects::Worksheet*>(workspace.get_worksheet());
          return page && typeid(*page) == workspace.get_page_type(kind)->type;
        },
        std::chrono::seconds(20));
    return page && typeid(*page) == workspace.get_page_type(kind)->type ? page : nullptr;
  }

  // Double-clicks the tree's row of `name` among the database's tables, scrolled into view first.
  bool open_from_tree(Workspace& workspace, const std::string& name) {
    auto& pane = workspace.get_repository_pane();
    auto database = pane.tree_list_locate(nullptr, m_db, false);
    auto tables = database ? pane.tree_list_locate(database, "tables", false) : nullptr;
    auto row = tables ? pane.tree_list_locate(tables, name, false) : nullptr;
    if (!row) return false;
    GtkWidget* list = find_widget(GTK_WIDGET(pane.get_view().gobj()), [](GtkWidget* w) { return GTK_IS_LIST_VIEW(w); });
    for (guint i = 0; list && i < pane.get_selection()->get_n_items(); ++i)
      if (pane.get_selection()->get_object(i)->gobj() == G_OBJECT(row->gobj()))
        gtk_widget_activate_action(list, "list.scroll-to-item", "u", i);
    GtkWidget* cell = nullptr;
    iterate_until([&] {
      cell = find_widget(GTK_WIDGET(pane.get_view().gobj()), [&](GtkWidget* widget) {
        return GTK_IS_TREE_EXPANDER(widget) && gtk_widget_get_mapped(widget) &&
               gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(widget)) == row->gobj();
      });
      return cell != nullptr;
    });
    return cell && tests::pointer_click(cell, 1, 2);
  }

  // Presses the workspace's object-kind button, then the object list's row of `name` and its Edit.
  static bool edit_from_list(Workspace& workspace, const std::string& kind_tooltip, const std::string& name) {
    GtkWidget* kind = button_with_tooltip(GTK_WIDGET(workspace.get_toolbar().gobj()), kind_tooltip);
    if (!kind || !tests::pointer_click(kind)) return false;
    auto* list = dynamic_cast<objects::Worksheet*>(workspace.get_explorer());
    GtkWidget* row = nullptr;
    iterate_until([&] { return list && (row = shown_label(GTK_WIDGET(list->gobj()), name)) != nullptr; },
                  std::chrono::seconds(20));
    GtkWidget* edit = list ? tests::find_button(GTK_WIDGET(list->gobj()), "Edit") : nullptr;
    return row && edit && tests::pointer_click(row) && tests::pointer_click(edit);
  }

  // Whether the keyboard is inside `page`.
  static bool has_keyboard(objects::Worksheet& page) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(page.gobj()));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == GTK_WIDGET(page.gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(page.gobj())));
  }

  // Whether a run of the page has started since `before` runs were counted.
  static std::function<bool()> runs(objects::Worksheet& page) {
    auto* executable = dynamic_cast<contracts::IViewExecutable*>(&page);
    auto count = std::make_shared<int>(0);
    if (executable) executable->signal_running().connect([count](bool running) { *count += running ? 1 : 0; });
    return [count] { return *count > 0; };
  }

  static std::size_t rows_of(objects::Worksheet& page) {
    auto* sheet = dynamic_cast<contracts::ide::IDataSheet*>(&page);
    auto* grid = sheet ? sheet->get_datagrid() : nullptr;
    auto model = grid && !grid->get_fetching() ? grid->get_model_active() : nullptr;
    return model ? model->get_n_rows() : 0;
  }

  tests::ServerAccount m_account;
  const std::string m_db = "ot_keys_" + std::to_string(getpid());
  std::unique_ptr<tests::TempFolder> m_install;
  std::vector<helpers::FilePicker::Request> m_asked;
};

// Each kind of page that answers Ctrl+S or F5 does so as soon as it is opened the way a user opens
// it, with presses on the toolbar, the tree or the object list; and again when it comes back to the
// front by its tab or by opening its object once more.
TEST_F(PageKeys, APageOpenedOrBroughtForwardAnswersItsKeysAtOnce) {
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = tests::saved_profile("Keys", m_account);
    server->set_initial(m_db);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
    window->set_default_size(1400, 900);
    auto* workspace = window->get_open_workspaces().front();
    auto& pane = workspace->get_repository_pane();
    ASSERT_TRUE(iterate_until([&] { return pane.tree_list_locate(nullptr, m_db, false) && !pane.is_loading(); },
                              std::chrono::seconds(20)));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(gdk_x11_surface_get_xid(surface))}));
    ASSERT_TRUE(iterate_until([&] { return window->is_active(); }));
    GtkWidget* toolbar = GTK_WIDGET(workspace->get_toolbar().gobj());

    struct Case {
      const char* kind;
      std::function<bool()> open;
      // Readies the page for its key and says how its effect shows.
      std::function<std::function<bool()>(objects::Worksheet&)> prepare;
      const char* keys;
    };
    auto saves = [&](objects::Worksheet&) {
      const auto before = m_asked.size();
      return std::function<bool()>(
          [&, before] { return m_asked.size() > before && m_asked.back().mode == helpers::FilePicker::Mode::SAVE; });
    };
    auto refreshes = [&](objects::Worksheet& page) {
      EXPECT_TRUE(iterate_until([&] { return rows_of(page) == 1; }, std::chrono::seconds(20)));
      EXPECT_TRUE(tests::run_client(m_account, m_db, "INSERT INTO items VALUES (2, 'two')").ok);
      const auto before = rows_of(page);
      return std::function<bool()>([&page, before] { return rows_of(page) > before; });
    };
    auto editor_runs = [&](objects::Worksheet& page) {
      auto* editor = dynamic_cast<objects::ObjectEditor*>(&page);
      EXPECT_TRUE(iterate_until([&] { return !editor || editor->get_ready(); }, std::chrono::seconds(20)));
      return runs(page);
    };
    const std::vector<Case> cases = {
        {"ModelView",
         [&] {
           GtkWidget* model = button_with_tooltip(toolbar, "Entity relationship diagram");
           return model && tests::pointer_click(model);
         },
         saves, "ctrl+s"},
        {"QueryView",
         [&] {
           GtkWidget* split = button_with_tooltip(toolbar, "Create query view");
           // The split button's own part, not its menu's arrow.
           return split && tests::pointer_click(gtk_widget_get_first_child(split));
         },
         [&](objects::Worksheet& page) {
           dynamic_cast<objects::QueryView&>(page).set_sql("SELECT 1 AS one");
           return runs(page);
         },
         "F5"},
        {"ContentView", [&] { return open_from_tree(*workspace, "items"); }, refreshes, "F5"},
        {"StandardView", [&] { return edit_from_list(*workspace, "Data view", "items_v"); }, editor_runs, "F5"},
        {"FunctionView", [&] { return edit_from_list(*workspace, "Function and Procedure", "items_f"); }, editor_runs,
         "F5"},
        {"ProcedureView", [&] { return edit_from_list(*workspace, "Function and Procedure", "items_p"); }, editor_runs,
         "F5"},
    };
    std::vector<objects::Worksheet*> pages;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      ASSERT_TRUE(c.open());
      auto* page = front_page(*workspace, c.kind);
      ASSERT_NE(page, nullptr);
      pages.push_back(page);
      EXPECT_TRUE(iterate_until([&] { return has_keyboard(*page); }));
      auto done = c.prepare(*page);
      ASSERT_TRUE(xdotool({"key", c.keys}));
      EXPECT_TRUE(iterate_until(done, std::chrono::seconds(20)));
    }
    tests::iterate_for(std::chrono::milliseconds(300));
    save_png(*window, "page_keys_procedure_run");

    // Back to the model by its tab: Ctrl+S asks again.
    auto* model = pages.front();
    auto* frame = gtk_widget_get_ancestor(GTK_WIDGET(model->gobj()), PANEL_TYPE_FRAME);
    ASSERT_NE(frame, nullptr);
    GtkWidget* tab = shown_label(GTK_WIDGET(panel_frame_get_header(PANEL_FRAME(frame))),
                                 panel_widget_get_title(model->panel_gobj()));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tests::pointer_click(tab));
    ASSERT_TRUE(iterate_until([&] { return has_keyboard(*model); }));
    auto asked = saves(*model);
    ASSERT_TRUE(xdotool({"key", "ctrl+s"}));
    EXPECT_TRUE(iterate_until(asked));

    // The tree opening the table again brings its data page forward, ready for F5.
    ASSERT_TRUE(open_from_tree(*workspace, "items"));
    auto* data = front_page(*workspace, "ContentView");
    ASSERT_EQ(data, pages[2]);
    ASSERT_TRUE(iterate_until([&] { return has_keyboard(*data); }));
    const auto before = rows_of(*data);
    ASSERT_TRUE(tests::run_client(m_account, m_db, "INSERT INTO items VALUES (100, 'last')").ok);
    ASSERT_TRUE(xdotool({"key", "F5"}));
    EXPECT_TRUE(iterate_until([&] { return rows_of(*data) > before; }, std::chrono::seconds(20)));
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  ASSERT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::workspace
