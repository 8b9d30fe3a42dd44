#include <adwaita.h>
#include <libpanel.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/notebook.h>
#include <gtkmm/treelistrow.h>
#include <unistd.h>

#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/editors/trigger_view.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/app/app_server_fixture.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

// After the others: they declare orvandel::interface::model, which hides orvandel::model.
#include "interface/model/canvas.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::workspace::page_keys_focus_gui_test {
namespace {

using tests::iterate_until;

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

// The first mapped widget below `root` that `match` accepts.
GtkWidget* shown_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  return find_widget(root, [&](GtkWidget* widget) { return gtk_widget_get_mapped(widget) && match(widget); });
}

// A press near the start of a widget: the first line of an editor, whose middle may lie under
// its bars.
bool click_near_start(GtkWidget* widget) {
  // A part just shown gets its size with the next frame.
  if (!iterate_until([&] { return gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0; }))
    return false;
  const double x = std::min(30, gtk_widget_get_width(widget) / 2), y = std::min(8, gtk_widget_get_height(widget) / 2);
  return tests::pointer_click_at(widget, x, y);
}

// The heading of a message box left open, or "".
std::string message_heading() {
  for (auto* window : Gtk::Window::list_toplevels())
    if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) {
      const char* heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj()));
      return heading ? heading : "?";
    }
  return "";
}

using Check = std::function<bool()>;
// A part of a page that a press reaches.
using Part = std::function<GtkWidget*(objects::Worksheet&)>;
// What is typed into the clicked part before Ctrl+S, and says when the server has it.
using Typed = std::function<Check(objects::Worksheet&, int serial)>;

// A part of a page the Ctrl+S / F5 test clicks; `typed` none for a part that is only clicked.
struct Clicked {
  const char* name;
  Part part;
  Typed typed = {};
};

// A kind of page for the Ctrl+S / F5 test: how it opens and the parts clicked in it.
struct KeysCase {
  const char* kind;
  std::function<bool()> open;
  std::vector<Clicked> parts;
  // Leaves a change for Ctrl+S, different each time (`serial`); says when it is saved.
  Typed pending;
  // Readies the page for F5 and says when it ran; none for a page that does not run.
  std::function<Check(objects::Worksheet&)> run;
};

GtkWidget* editor_of(objects::Worksheet& page) {
  auto* executable = dynamic_cast<contracts::IViewExecutable*>(&page);
  return executable ? GTK_WIDGET(executable->get_view_editor().editor) : nullptr;
}

// Whether an object editor has read its object and saves nothing; any other page at once.
bool editor_ready(objects::Worksheet& page) {
  auto* editor = dynamic_cast<objects::ObjectEditor*>(&page);
  return iterate_until([&] { return !editor || (editor->get_ready() && !editor->get_saving()); },
                       std::chrono::seconds(20));
}

void set_editor_text(objects::Worksheet& page, const std::string& text) {
  dynamic_cast<contracts::IViewExecutable&>(page).get_view_editor().set_text(text);
}

objects::WorkPage* page_at(objects::Worksheet& page, int position) {
  auto& editor = dynamic_cast<objects::ObjectEditor&>(page);
  auto* made = editor.get_page(position);
  EXPECT_TRUE(iterate_until([&] { return editor.get_page_ready(position); }));
  return made;
}

void show_book_page(objects::Worksheet& page, int position) {
  auto& editor = dynamic_cast<objects::ObjectEditor&>(page);
  auto* shown = page_at(page, position);
  editor.get_book().set_current_page(position);
  EXPECT_TRUE(iterate_until([&] { return shown && shown->get_mapped() && shown->get_width() > 0; }));
}

GtkWidget* cell_in(GtkWidget* root) {
  return shown_widget(
      root, [](GtkWidget* widget) { return dynamic_cast<datagrid::GridCell*>(Glib::wrap(widget)) != nullptr; });
}

datagrid::DataGridView* grid_of(objects::Worksheet& page) {
  auto* sheet = dynamic_cast<contracts::ide::IDataSheet*>(&page);
  return sheet ? sheet->get_datagrid() : nullptr;
}

// The workspace of one connection in the running application, its tree settled on a database of
// tables, views and routines; keys come from the display and go to the window's focus.
class PageKeys : public tests::AppServerTest {
protected:
  PageKeys() : AppServerTest("ot_keys") {}
  std::string database_sql() const override {
    return "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
           " INSERT INTO items VALUES (1, 'one');"
           " CREATE VIEW items_v AS SELECT id, name FROM items;"
           " CREATE FUNCTION items_f(a INT) RETURNS INT RETURN a + 1;"
           " CREATE PROCEDURE items_p() SELECT COUNT(*) FROM items;"
           " CREATE TRIGGER items_t BEFORE INSERT ON items FOR EACH ROW SET @t = 0";
  }
  void SetUp() override {
    AppServerTest::SetUp();
    if (HasFatalFailure()) return;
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
    AppServerTest::TearDown();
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
    GtkWidget* view = GTK_WIDGET(pane.get_view().gobj());
    GtkWidget* list = find_widget(view, [](GtkWidget* w) { return GTK_IS_LIST_VIEW(w); });
    // A list keeps cells mapped a little past its ends, hidden under what lies beside them: the
    // row is pressed once a press at its middle reaches it.
    GtkWidget* cell = nullptr;
    iterate_until([&] {
      cell = find_widget(view, [&](GtkWidget* widget) {
        return GTK_IS_TREE_EXPANDER(widget) && gtk_widget_get_mapped(widget) &&
               gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(widget)) == row->gobj();
      });
      graphene_rect_t bounds;
      if (cell && gtk_widget_compute_bounds(cell, view, &bounds)) {
        GtkWidget* picked = gtk_widget_pick(view, bounds.origin.x + bounds.size.width / 2,
                                            bounds.origin.y + bounds.size.height / 2, GTK_PICK_DEFAULT);
        if (picked && (picked == cell || gtk_widget_is_ancestor(picked, cell))) return true;
      }
      for (guint i = 0; list && i < pane.get_selection()->get_n_items(); ++i)
        if (pane.get_selection()->get_object(i)->gobj() == G_OBJECT(row->gobj()))
          gtk_widget_activate_action(list, "list.scroll-to-item", "u", i);
      cell = nullptr;
      return false;
    });
    return cell && tests::pointer_click(cell, 1, 2);
  }

  // Presses the workspace's object-kind button, then the object list's row of `name` and its Edit.
  static bool edit_from_list(Workspace& workspace, const std::string& kind_tooltip, const std::string& name) {
    GtkWidget* kind = tests::find_tooltip_button(GTK_WIDGET(workspace.get_toolbar().gobj()), kind_tooltip);
    if (!kind || !tests::pointer_click(kind)) return false;
    auto* list = dynamic_cast<objects::ExplorerView*>(workspace.get_explorer());
    if (!list) return false;
    // The list of the same kind shown again reloads: a row pressed while the old one fades out
    // selects nothing, and Edit then opens what was selected before.
    auto selected = [&] {
      auto rows = list->get_selected_rows();
      if (rows.size() != 1) return false;
      for (std::size_t i = 0; i < rows.front()->get_n_values(); ++i)
        if (rows.front()->get_text_at(i) == std::optional<std::string_view>(name)) return true;
      return false;
    };
    for (int attempt = 0; attempt < 3 && !selected(); ++attempt) {
      GtkWidget* row = nullptr;
      if (!iterate_until(
              [&] { return !list->get_loading() && (row = shown_label(GTK_WIDGET(list->gobj()), name)) != nullptr; },
              std::chrono::seconds(20)))
        return false;
      // The list fades in: a press before the fade ends goes to the loading page behind it.
      GtkWidget* stack = find_widget(GTK_WIDGET(list->gobj()), [](GtkWidget* w) {
        return GTK_IS_STACK(w) && gtk_stack_get_child_by_name(GTK_STACK(w), "loading");
      });
      iterate_until([&] { return !stack || !gtk_stack_get_transition_running(GTK_STACK(stack)); });
      row = shown_label(GTK_WIDGET(list->gobj()), name);
      if (row) tests::pointer_click(row);
      iterate_until(selected, std::chrono::seconds(2));
    }
    GtkWidget* edit = tests::find_button(GTK_WIDGET(list->gobj()), "Edit");
    return selected() && edit && tests::pointer_click(edit);
  }

  Workspace* open_workspace(workbench::Workbench& window) {
    return AppServerTest::open_workspace(window, "Keys", 1400, 900);
  }

  // Whether the keyboard is inside `page`.
  static bool has_keyboard(objects::Worksheet& page) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(page.gobj()));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == GTK_WIDGET(page.gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(page.gobj())));
  }

  // Whether a run of the page has started and ended since the call: what the run shows (a result's
  // cells) is in place only once it ends.
  static std::function<bool()> runs(objects::Worksheet& page) {
    auto* executable = dynamic_cast<contracts::IViewExecutable*>(&page);
    struct Seen {
      bool started = false, ended = false;
    };
    auto seen = std::make_shared<Seen>();
    if (executable)
      executable->signal_running().connect([seen](bool running) {
        if (running) seen->started = true;
        else if (seen->started) seen->ended = true;
      });
    return [seen] { return seen->ended; };
  }

  static std::size_t rows_of(objects::Worksheet& page) {
    auto* sheet = dynamic_cast<contracts::ide::IDataSheet*>(&page);
    auto* grid = sheet ? sheet->get_datagrid() : nullptr;
    auto model = grid && !grid->get_fetching() ? grid->get_model_active() : nullptr;
    return model ? model->get_n_rows() : 0;
  }

  // The first answer of `sql` in the test's database; "" when it fails.
  std::string ask(const std::string& sql) {
    auto result = tests::run_client(m_account, m_db, sql);
    return result.ok ? result.output : "";
  }

  // The label of the page's tab in its frame's header.
  static GtkWidget* tab_of(objects::Worksheet& page) {
    auto* frame = gtk_widget_get_ancestor(GTK_WIDGET(page.gobj()), PANEL_TYPE_FRAME);
    return frame ? shown_label(GTK_WIDGET(panel_frame_get_header(PANEL_FRAME(frame))),
                               panel_widget_get_title(page.panel_gobj()))
                 : nullptr;
  }

  // What each kind of page of the Ctrl+S / F5 test is.
  std::vector<KeysCase> running_cases(Workspace& workspace);
  std::vector<KeysCase> code_cases(Workspace& workspace);
  std::vector<KeysCase> design_cases(Workspace& workspace);

  // A save that asks where to write the file.
  Typed asks_for_file() {
    return [this](objects::Worksheet&, int) {
      const auto before = m_asked.size();
      return Check(
          [this, before] { return m_asked.size() > before && m_asked.back().mode == helpers::FilePicker::Mode::SAVE; });
    };
  }
  // A worksheet saves only what was changed: the edit comes first.
  Typed edited_asks_for_file() {
    return [this](objects::Worksheet& page, int serial) {
      set_editor_text(page, "SELECT " + std::to_string(serial) + " AS edited");
      EXPECT_TRUE(page.get_dirty());
      return asks_for_file()(page, serial);
    };
  }
  // An editor's text saved: `query` reads back what the server has, which holds `expected`.
  Typed saves_text(std::function<void(objects::Worksheet&, const std::string&)> write, std::string query,
                   std::function<std::string(int)> text, std::function<std::string(int)> expected) {
    return [=, this](objects::Worksheet& page, int serial) {
      EXPECT_TRUE(editor_ready(page));
      write(page, text(serial));
      EXPECT_TRUE(page.get_dirty());
      auto* editor = dynamic_cast<objects::ObjectEditor*>(&page);
      return Check([=, this, &page] {
        return !page.get_dirty() && (!editor || !editor->get_saving()) &&
               ask(query).find(expected(serial)) != std::string::npos;
      });
    };
  }
  static Check runs_when_ready(objects::Worksheet& page) {
    EXPECT_TRUE(editor_ready(page));
    return runs(page);
  }

  std::vector<helpers::FilePicker::Request> m_asked;
  // The id of the next row another client inserts.
  int m_next_id = 10;
};

// Each kind of page that answers Ctrl+S or F5 does so as soon as it is opened the way a user opens
// it, with presses on the toolbar, the tree or the object list; and again when it comes back to the
// front by its tab or by opening its object once more.
TEST_F(PageKeys, APageOpenedOrBroughtForwardAnswersItsKeysAtOnce) {
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto* workspace = open_workspace(*window);
    ASSERT_NE(workspace, nullptr);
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
           GtkWidget* model = tests::find_tooltip_button(toolbar, "Entity relationship diagram");
           return model && tests::pointer_click(model);
         },
         saves, "ctrl+s"},
        {"QueryView",
         [&] {
           GtkWidget* split = tests::find_tooltip_button(toolbar, "Create query view");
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
      ASSERT_TRUE(tests::press_keys(c.keys));
      EXPECT_TRUE(iterate_until(done, std::chrono::seconds(20)));
    }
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
    ASSERT_TRUE(tests::press_keys("ctrl+s"));
    EXPECT_TRUE(iterate_until(asked));

    // The tree opening the table again brings its data page forward, ready for F5.
    ASSERT_TRUE(open_from_tree(*workspace, "items"));
    auto* data = front_page(*workspace, "ContentView");
    ASSERT_EQ(data, pages[2]);
    ASSERT_TRUE(iterate_until([&] { return has_keyboard(*data); }));
    const auto before = rows_of(*data);
    ASSERT_TRUE(tests::run_client(m_account, m_db, "INSERT INTO items VALUES (100, 'last')").ok);
    ASSERT_TRUE(tests::press_keys("F5"));
    EXPECT_TRUE(iterate_until([&] { return rows_of(*data) > before; }, std::chrono::seconds(20)));
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  ASSERT_EQ(status, 0);
}

// The pages of the Ctrl+S / F5 test that run: a worksheet and a table's data.
std::vector<KeysCase> PageKeys::running_cases(Workspace& workspace) {
  GtkWidget* toolbar = GTK_WIDGET(workspace.get_toolbar().gobj());
  Part result_cell = [](objects::Worksheet& page) {
    auto* grid = grid_of(page);
    return grid ? cell_in(GTK_WIDGET(grid->get_grid().gobj())) : nullptr;
  };
  return {
      {"QueryView",
       [toolbar] {
         GtkWidget* split = tests::find_tooltip_button(toolbar, "Create query view");
         return split && tests::pointer_click(gtk_widget_get_first_child(split));
       },
       {{"tab", tab_of}, {"editor", editor_of}, {"result cell", result_cell}},
       edited_asks_for_file(),
       [](objects::Worksheet& page) {
         dynamic_cast<objects::QueryView&>(page).set_sql("SELECT 1 AS one");
         return runs(page);
       }},
      {"ContentView",
       [this, &workspace] { return open_from_tree(workspace, "items"); },
       {{"tab", tab_of}, {"grid cell", result_cell}},
       [this](objects::Worksheet& page, int serial) {
         // Typed into the name of the first row and entered, as a user edits a cell.
         auto* grid = grid_of(page);
         EXPECT_TRUE(grid && iterate_until([&] { return rows_of(page) > 0; }, std::chrono::seconds(20)));
         if (!grid) return Check([] { return false; });
         grid->set_submit_mode("cache");
         auto row = grid->get_model_active()->get_row(0);
         GtkWidget* cell = shown_widget(GTK_WIDGET(grid->get_grid().gobj()), [&](GtkWidget* widget) {
           auto* each = dynamic_cast<datagrid::GridCell*>(Glib::wrap(widget));
           return each && each->get_row() == row && each->get_index() == 1;
         });
         auto* grid_cell = cell ? dynamic_cast<datagrid::GridCell*>(Glib::wrap(cell)) : nullptr;
         EXPECT_TRUE(grid_cell && tests::pointer_click(cell) &&
                     iterate_until([&] { return grid_cell->get_editing(); }));
         const std::string text = "v" + std::to_string(serial);
         EXPECT_TRUE(tests::press_keys("ctrl+a") && tests::type_text(text) && tests::press_keys("Return"));
         EXPECT_TRUE(iterate_until([&] { return page.get_dirty(); }));
         const std::string id = row->get_value_at(0)->to_string();
         return Check([=, this, &page] {
           return !page.get_dirty() && ask("SELECT name FROM items WHERE id = " + id) == text + "\n";
         });
       },
       [this](objects::Worksheet& page) {
         EXPECT_TRUE(iterate_until([&] { return rows_of(page) > 0; }, std::chrono::seconds(20)));
         const auto before = rows_of(page);
         EXPECT_TRUE(tests::run_client(m_account, m_db,
                                       "INSERT INTO items VALUES (" + std::to_string(m_next_id++) + ", 'more')")
                         .ok);
         return Check([&page, before] { return rows_of(page) > before; });
       }},
  };
}

// The pages of the Ctrl+S / F5 test that edit an object's text: a view, a function, a procedure
// and a trigger.
std::vector<KeysCase> PageKeys::code_cases(Workspace& workspace) {
  Workspace* shown = &workspace;
  return {
      {"StandardView",
       [shown] { return edit_from_list(*shown, "Data view", "items_v"); },
       {{"tab", tab_of}, {"definition", editor_of}},
       saves_text(
           set_editor_text,
           "SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() AND "
           "TABLE_NAME = 'items_v'",
           [](int serial) { return "SELECT id, name, " + std::to_string(serial) + " AS k FROM items"; },
           [](int serial) { return std::to_string(serial) + " AS `k`"; }),
       runs_when_ready},
      {"FunctionView",
       [shown] { return edit_from_list(*shown, "Function and Procedure", "items_f"); },
       {{"tab", tab_of}, {"definition", editor_of}},
       saves_text(
           set_editor_text, "SELECT items_f(0)", [](int serial) { return "RETURN a + " + std::to_string(serial); },
           [](int serial) { return std::to_string(serial) + "\n"; }),
       runs_when_ready},
      {"ProcedureView",
       [shown] { return edit_from_list(*shown, "Function and Procedure", "items_p"); },
       {{"tab", tab_of}, {"definition", editor_of}},
       saves_text(
           set_editor_text, "CALL items_p()", [](int serial) { return "SELECT " + std::to_string(serial) + " AS n"; },
           [](int serial) { return std::to_string(serial) + "\n"; }),
       runs_when_ready},
      {"TriggerView",
       [this, shown] {
         return shown->build_page(*shown->get_page_type("TriggerView"), "items_t", "orvandel-object-trigger", m_db,
                                  m_db, "items_t", "", false, false) != nullptr;
       },
       {{"tab", tab_of},
        {"body",
         [](objects::Worksheet& page) {
           show_book_page(page, 1);
           auto* body = dynamic_cast<objects::CodePage*>(page_at(page, 1));
           return body ? GTK_WIDGET(body->get_editor().editor) : nullptr;
         }}},
       saves_text(
           [](objects::Worksheet& page, const std::string& text) {
             if (auto* body = dynamic_cast<objects::CodePage*>(page_at(page, 1))) body->get_editor().set_text(text);
           },
           "SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
           "TRIGGER_NAME = 'items_t'",
           [](int serial) { return "SET @t = " + std::to_string(serial); },
           [](int serial) { return "@t = " + std::to_string(serial); }),
       {}},
  };
}

// The pages of the Ctrl+S / F5 test that design: a model and a table.
std::vector<KeysCase> PageKeys::design_cases(Workspace& workspace) {
  GtkWidget* toolbar = GTK_WIDGET(workspace.get_toolbar().gobj());
  Workspace* shown = &workspace;
  return {
      {"ModelView",
       [toolbar] {
         GtkWidget* model = tests::find_tooltip_button(toolbar, "Entity relationship diagram");
         return model && tests::pointer_click(model);
       },
       {{"tab", tab_of},
        {"canvas",
         [](objects::Worksheet& page) {
           return GTK_WIDGET(dynamic_cast<model::ModelView&>(page).get_diagram().get_canvas().gobj());
         }}},
       asks_for_file(),
       {}},
      {"TableView",
       [shown] { return edit_from_list(*shown, "Data table", "items"); },
       {{"tab", tab_of},
        {"column cell",
         [](objects::Worksheet& page) -> GtkWidget* {
           // The comment of the column "name", the last text cell of the second row.
           show_book_page(page, 0);
           auto* columns = dynamic_cast<objects::ListPage*>(page_at(page, 0));
           auto rows = columns ? columns->get_rows() : objects::ListPage::MetaList{};
           if (rows.size() < 2) return nullptr;
           GtkWidget* last = nullptr;
           find_widget(GTK_WIDGET(columns->get_view().gobj()), [&](GtkWidget* widget) {
             auto* cell = dynamic_cast<objects::MetaCell*>(Glib::wrap(widget));
             if (cell && gtk_widget_get_mapped(widget) && objects::MetaCells::object_of(*cell) == rows[1])
               last = widget;
             return false;
           });
           return last;
         },
         [this](objects::Worksheet& page, int serial) {
           const std::string text = "n" + std::to_string(serial);
           EXPECT_TRUE(tests::press_keys("ctrl+a") && tests::type_text(text));
           EXPECT_TRUE(iterate_until([&] { return page.get_dirty(); }));
           return Check([=, this] {
             return ask("SELECT COLUMN_COMMENT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                        "TABLE_NAME = 'items' AND COLUMN_NAME = 'name'") == text + "\n";
           });
         }},
        {"tab arrow",
         [](objects::Worksheet& page) {
           auto& book = dynamic_cast<objects::ObjectEditor&>(page).get_book();
           return shown_widget(GTK_WIDGET(book.gobj()), [](GtkWidget* widget) {
             return std::string_view(gtk_widget_get_css_name(widget)) == "arrow" &&
                    gtk_widget_get_child_visible(widget) && gtk_widget_get_sensitive(widget);
           });
         }},
        {"SQL Preview",
         [](objects::Worksheet& page) {
           auto& book = dynamic_cast<objects::ObjectEditor&>(page).get_book();
           show_book_page(page, book.get_n_pages() - 1);
           auto* preview = dynamic_cast<objects::ObjectEditor&>(page).get_preview();
           return preview ? GTK_WIDGET(preview->get_editor().editor) : nullptr;
         }}},
       saves_text(
           [](objects::Worksheet& page, const std::string& text) {
             if (auto* comment = dynamic_cast<objects::CodePage*>(page_at(page, 6)))
               comment->get_editor().set_text(text);
           },
           "SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
           "TABLE_NAME = 'items'",
           [](int serial) { return "c" + std::to_string(serial); },
           [](int serial) { return "c" + std::to_string(serial) + "\n"; }),
       {}},
  };
}

// Wherever a click puts the keyboard inside a page (its tab, its editor, a grid cell, the designer's
// column cells, tab arrows and SQL Preview), Ctrl+S saves what the page has pending, what was just
// typed into a cell included, and F5 runs a page that runs.
TEST_F(PageKeys, AfterAClickOnAnyPartOfAPageCtrlSSavesAndF5Runs) {
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto* workspace = open_workspace(*window);
    ASSERT_NE(workspace, nullptr);
    auto cases = running_cases(*workspace);
    for (auto& more : {code_cases(*workspace), design_cases(*workspace)})
      cases.insert(cases.end(), more.begin(), more.end());

    int serial = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      ASSERT_TRUE(c.open());
      auto* page = front_page(*workspace, c.kind);
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(editor_ready(*page));
      for (const auto& [part_name, part, typed] : c.parts) {
        SCOPED_TRACE(part_name);
        auto saved = c.pending(*page, ++serial);
        GtkWidget* target = part(*page);
        EXPECT_NE(target, nullptr);
        if (!target) continue;
        ASSERT_TRUE(click_near_start(target));
        if (typed) saved = [pending = saved, also = typed(*page, serial)] { return pending() && also(); };
        ASSERT_TRUE(tests::press_keys("ctrl+s"));
        EXPECT_TRUE(iterate_until([&] { return saved() || !message_heading().empty(); }, std::chrono::seconds(20)));
        EXPECT_EQ(message_heading(), "");
        auto* editor = dynamic_cast<objects::ObjectEditor*>(page);
        EXPECT_TRUE(saved()) << "dirty " << page->get_dirty() << ", left to send: " << (editor ? editor->make() : "");
        if (!c.run) continue;
        auto ran = c.run(*page);
        target = part(*page);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(click_near_start(target));
        ASSERT_TRUE(tests::press_keys("F5"));
        EXPECT_TRUE(iterate_until(ran, std::chrono::seconds(20)));
        ASSERT_TRUE(editor_ready(*page));
      }
      save_png(*window, std::string("page_keys_") + c.kind);
      for (auto* toplevel : Gtk::Window::list_toplevels())
        if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    }
    window->close();
  });
  ASSERT_EQ(status, 0);
}

// A page that receives text takes the keyboard where the text goes: a new view's definition takes
// typing at once, and after the query builder's OK the worksheet runs on F5.
TEST_F(PageKeys, APageThatReceivesTextTakesTheKeyboardWhereItGoes) {
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    auto* workspace = open_workspace(*window);
    ASSERT_NE(workspace, nullptr);

    // A new view: typed into without a click.
    ASSERT_TRUE(workspace->build_page(*workspace->get_page_type("StandardView"), "New view", "orvandel-object-view",
                                      m_db, m_db, "", "", false, false));
    auto* view = front_page(*workspace, "StandardView");
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<objects::ObjectEditor*>(view);
    ASSERT_TRUE(iterate_until([&] { return editor->get_ready(); }, std::chrono::seconds(20)));
    auto& definition = dynamic_cast<contracts::IViewExecutable&>(*view).get_view_editor();
    EXPECT_TRUE(iterate_until([&] { return has_keyboard(*view); }));
    ASSERT_TRUE(tests::type_text("SELECT 7"));
    EXPECT_TRUE(iterate_until([&] { return definition.get_text() == "SELECT 7"; }))
        << definition.get_text() << " focus: "
        << (gtk_root_get_focus(GTK_ROOT(window->gobj()))
                ? G_OBJECT_TYPE_NAME(gtk_root_get_focus(GTK_ROOT(window->gobj())))
                : "none");

    // The builder's OK: the statement goes into the worksheet, and F5 runs it.
    GtkWidget* split = tests::find_tooltip_button(GTK_WIDGET(workspace->get_toolbar().gobj()), "Create query view");
    ASSERT_TRUE(split && tests::pointer_click(gtk_widget_get_first_child(split)));
    auto* query = front_page(*workspace, "QueryView");
    ASSERT_NE(query, nullptr);
    dynamic_cast<objects::QueryView&>(*query).set_sql("SELECT 1 AS one");
    GtkWidget* builder_button = tests::find_tooltip_button(GTK_WIDGET(query->gobj()), "Make SQL with builder");
    ASSERT_TRUE(builder_button && tests::pointer_click(builder_button));
    builder::SqlBuilderDialog* dialog = nullptr;
    ASSERT_TRUE(iterate_until([&] {
      for (auto* toplevel : Gtk::Window::list_toplevels())
        if (auto* found = dynamic_cast<builder::SqlBuilderDialog*>(toplevel); found && found->get_mapped())
          dialog = found;
      return dialog != nullptr;
    }));
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(dialog->get_button_ok().gobj())));
    ASSERT_TRUE(iterate_until([&] { return window->is_active(); }));
    auto ran = runs(*query);
    ASSERT_TRUE(tests::press_keys("F5"));
    EXPECT_TRUE(iterate_until(ran, std::chrono::seconds(20)));
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(toplevel->gobj())) toplevel->destroy();
    window->close();
  });
  ASSERT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::workspace::page_keys_focus_gui_test
