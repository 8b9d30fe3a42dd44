// Each object editor saved as a user saves it: a pointer press on its page's Save button, delivered
// by the display, and the name prompt answered where a new object asks for one.
#include <functional>

#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/stringlist.h>

#include "interface/editor/code_view.hpp"
#include "interface/objects/editors/account_view.hpp"
#include "interface/objects/editors/database_view.hpp"
#include "interface/objects/editors/index_view.hpp"
#include "interface/objects/editors/routine_view.hpp"
#include "interface/objects/editors/standard_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/editors/trigger_view.hpp"
#include "interface/objects/mysql/account_general_my_sql.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/function_general_my_sql.hpp"
#include "interface/objects/mysql/index_general_my_sql.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "tests/interface/objects/editors/more_editors_fixture.hpp"
#include "tests/support/gui/pointer.hpp"

namespace orvandel::interface::objects::editor_save_focus_gui_test {
namespace {

// One test drives eight kinds of editor through the same steps: a case fills in its editor,
// press_save presses the buttons with the pointer, and ask looks on the server through run_client
// for what was saved. The static helpers fill in form controls directly, so the pointer is used
// only for the saving itself.
class EditorSaveFocus : public tests::MoreEditorsTest {
protected:
  // The button under `root` that runs `action` ("index.save"); the table designer's Save runs it
  // from its handler.
  static GtkWidget* save_button(GtkWidget* root, const std::string& action) {
    // The action is tried first because it is exact; the label is the fallback. The result may be
    // null, which press_save checks for.
    GtkWidget* found = tests::find_action_button(root, action);
    return found ? found : tests::find_button(root, "Save");
  }

  // Presses the editor's Save button with the pointer; a new object's name prompt is answered with
  // `name` and its own Save pressed. False when a button could not be pressed.
  bool press_save(ObjectEditor& editor, const std::string& group, const std::string& name) {
    // The group is the action's prefix: "index" gives "index.save".
    GtkWidget* save = save_button(GTK_WIDGET(editor.gobj()), group + ".save");
    EXPECT_NE(save, nullptr) << group;
    // EXPECT_NE records a failure but does not return, so null is tested again here. The press is
    // repeated until pointer_click succeeds.
    if (!save || !tests::iterate_until([&] { return tests::pointer_click(save); })) return false;
    // With no prompt expected, this returns as soon as the press is delivered. The save may still
    // be running, and the caller has to wait for its outcome.
    if (name.empty()) return true;
    if (!tests::iterate_until([] { return find_window("OrvandelInputDialog") != nullptr; })) return false;
    auto* dialog = dynamic_cast<dialogs::InputDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelInputDialog"))));
    if (!dialog) return false;
    dialog->entry_user_text.set_text(name);
    // Searched under the dialog, so that the editor's own Save button is not found instead.
    GtkWidget* confirm = tests::find_button(GTK_WIDGET(dialog->gobj()), "Save");
    return confirm && tests::iterate_until([&] { return tests::pointer_click(confirm); });
  }

  // What the server answers to `statement` in the test's database; "" when it refuses.
  std::string ask(const std::string& statement) {
    // A refusal and an empty answer look the same to callers. Searching "" gives npos, so a check
    // made before the object exists is simply false and can be repeated.
    auto result = tests::run_client(account(), database(), statement);
    return result.ok ? result.output : "";
  }

  // Types the name of a new account into the first row of its general page.
  static void name_account(Gtk::Widget& general, const std::string& name) {
    // The index is not checked: the page must already hold an entry row.
    mysql::FormRows::set_text(ADW_ENTRY_ROW(widgets_of(GTK_WIDGET(general.gobj()), ADW_TYPE_ENTRY_ROW)[0]), name);
  }
  static void pick(GtkWidget* drop, const std::string& text) {
    // A failed ASSERT leaves only this function, not the test; the failure is recorded and the
    // case goes on without a selection.
    auto list = std::dynamic_pointer_cast<Gtk::StringList>(Glib::wrap(GTK_DROP_DOWN(drop))->get_model());
    ASSERT_TRUE(list);
    gtk_drop_down_set_selected(GTK_DROP_DOWN(drop), MetaCells::position_of(list, text));
  }
  static GtkWidget* form_row(ObjectEditor& editor, const std::string& title) {
    // Only the page currently shown is searched, so a caller must fill in a page's rows before it
    // turns to another page.
    auto* page = editor.get_book().get_nth_page(editor.get_book().get_current_page());
    for (auto* row : widgets_of(GTK_WIDGET(page->gobj()), ADW_TYPE_PREFERENCES_ROW))
      if (title == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row))) return row;
    return nullptr;
  }
};

TEST_F(EditorSaveFocus, EachEditorSavesItsObjectFromItsSaveButton) {
  const std::string db = database();
  struct Drop {
    tests::ServerAccount account;
    std::string name;
    // Runs on an early return from a failed ASSERT too. IF EXISTS covers a test that stopped
    // before the database case created anything.
    ~Drop() { tests::run_client(account, "", "DROP DATABASE IF EXISTS `" + name + "`"); }
  } drop{account(), db + "_pressed"};
  struct Case {
    const char* kind;
    const char* group;
    std::string name;  // the prompt's answer; none for an object that names itself
    // Called only when the loop reaches the case, so one editor is opened at a time. It fills in
    // the form but does not save.
    std::function<ObjectEditor&()> prepare;
    // Polled while the save runs, so it must be repeatable and stay false until the object or
    // change is on the server.
    std::function<bool()> on_server;
  };
  const std::vector<Case> cases = {
      {"table", "table", "",
       [&]() -> ObjectEditor& {
         auto& editor = open<TableView>("TableView", "region", "region");
         editor.get_book().set_current_page(0);
         // The column page has to be ready before row_append is activated and its rows are
         // counted.
         EXPECT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(0); }));
         activate("table.row_append");
         auto* columns = dynamic_cast<ListPage*>(editor.get_active_page());
         // The appended row is the fourth. An ASSERT cannot be used in a lambda that returns a
         // reference, so the condition is checked once to report it and again to guard the use of
         // the last row.
         EXPECT_TRUE(columns && columns->get_rows().size() == 4u);
         if (columns && columns->get_rows().size() == 4u) {
           auto column = columns->get_rows().back();
           EXPECT_TRUE(tests::iterate_until([&] { return !text_cells_of(columns->get_view(), *column).empty(); }));
           // Typed, not entered: Enter on the last row appends another.
           if (auto* name = edit(columns->get_view(), *column, 0)) name->set_text("pressed");
         }
         return editor;
       },
       [&] { return ask("SHOW CREATE TABLE region").find("`pressed` ") != std::string::npos; }},
      {"index", "index", "ix_pressed",
       [&]() -> ObjectEditor& {
         auto& editor = open<IndexView>("IndexView", "New index", "customer", "");
         auto* general = dynamic_cast<mysql::IndexGeneralMySQL*>(editor.get_page(0));
         // Waits for the names to be filled in before a part is added and its name picked.
         EXPECT_TRUE(general && tests::iterate_until([&] { return general->get_names()->get_n_items() == 10; }));
         activate("index.append");
         if (general) {
           // The part's row comes with the list's next layout: its name and its order.
           std::vector<GtkWidget*> drops;
           EXPECT_TRUE(tests::iterate_until([&] {
             drops = widgets_of(GTK_WIDGET(general->get_columns().gobj()), GTK_TYPE_DROP_DOWN);
             return drops.size() == 2u;
           })) << drops.size();
           // Only the name is picked. The order stays as offered, and the server check matches
           // only when nothing follows `mood` inside the brackets.
           if (!drops.empty()) pick(drops[0], "mood");
         }
         return editor;
       },
       [&] { return ask("SHOW CREATE TABLE customer").find("KEY `ix_pressed` (`mood`)") != std::string::npos; }},
      {"view", "sqlview", "v_pressed",
       [&]() -> ObjectEditor& {
         auto& editor = open<StandardView>("StandardView", "New view", "");
         editor.get_definition().get_editor().set_text("SELECT id FROM region");
         return editor;
       },
       [&] { return ask("SHOW CREATE VIEW v_pressed").find("`region`") != std::string::npos; }},
      {"function", "routine", "",
       [&]() -> ObjectEditor& {
         auto& editor = open<FunctionView>("FunctionView", "New function", "");
         auto* page = dynamic_cast<mysql::FunctionGeneralMySQL*>(editor.get_page(0));
         EXPECT_NE(page, nullptr);
         if (page) {
           // The function is named on its own page, so its case has no prompt answer. Its body
           // returns 7, which the client prints as "7" and a newline.
           page->get_name_entry().set_text("f_pressed");
           pick(widgets_of(GTK_WIDGET(page->gobj()), GTK_TYPE_DROP_DOWN).front(), "int");
           page->get_editor().set_text("RETURN 7");
         }
         return editor;
       },
       [&] { return ask("SELECT f_pressed()") == "7\n"; }},
      {"trigger", "trigger", "trg_pressed",
       [&]() -> ObjectEditor& {
         auto& editor = open<TriggerView>("TriggerView", "New trigger", "");
         // These rows are on the first page, so they are set before the book turns to the body.
         for (const auto& [title, value] : std::vector<std::pair<std::string, std::string>>{
                  {"Table name", "orders"}, {"Fire time", "AFTER"}, {"On event", "DELETE"}}) {
           auto* row = form_row(editor, title);
           EXPECT_TRUE(row && mysql::FormRows::select(ADW_COMBO_ROW(row), value)) << title;
         }
         editor.get_book().set_current_page(1);
         EXPECT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(1); }));
         if (auto* body = dynamic_cast<TriggerDefinition*>(editor.get_page(1)))
           body->get_editor().set_text("SET @pressed = 1");
         editor.get_book().set_current_page(0);
         return editor;
       },
       [&] { return ask("SHOW CREATE TRIGGER trg_pressed").find("AFTER DELETE ON") != std::string::npos; }},
      {"database", "database", "",
       [&]() -> ObjectEditor& {
         auto& editor = open<DatabaseView>("DatabaseView", "New database", "");
         auto* row = form_row(editor, "Database name");
         EXPECT_NE(row, nullptr);
         // The same name that Drop removes at the end of the test.
         if (row) gtk_editable_set_text(GTK_EDITABLE(row), (db + "_pressed").c_str());
         return editor;
       },
       [&] { return ask("SHOW CREATE DATABASE `" + db + "_pressed`") != ""; }},
      {"user", "user", "",
       [&]() -> ObjectEditor& {
         auto& editor = open<UserView>("UserView", "New user", "");
         auto* general = dynamic_cast<mysql::UserGeneralMySQL*>(editor.get_page(0));
         EXPECT_NE(general, nullptr);
         if (general) {
           name_account(*general, fresh_user());
           // Sets the host part to "%", which the server check expects after the user's name.
           gtk_widget_activate_action(GTK_WIDGET(general->gobj()), "user-mysql.pattern", "s", "%");
           general->set_password("Pressed-1", "Pressed-1");
         }
         return editor;
       },
       [&] {
         // Position 0 means the answer must begin with this grant; a refused statement gives npos,
         // not 0.
         return ask("SHOW GRANTS FOR " + fresh_user_sql()).find("GRANT USAGE ON *.* TO `" + fresh_user() + "`@`%`") ==
                0;
       }},
      {"role", "role", "",
       [&]() -> ObjectEditor& {
         auto& editor = open<RoleView>("RoleView", "New role", "");
         auto* general = dynamic_cast<mysql::RoleGeneralMySQL*>(editor.get_page(0));
         EXPECT_NE(general, nullptr);
         if (general) {
           name_account(*general, fresh_role());
           general->set_host("");
         }
         return editor;
       },
       [&] {
         // The text compared ends at the role's name, so the host the server prints after it does
         // not matter.
         return ask("SHOW GRANTS FOR '" + fresh_role() + "'").find("GRANT USAGE ON *.* TO `" + fresh_role() + "`") == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto& editor = c.prepare();
    // A button that cannot be pressed ends the whole test, leaving the later cases unrun.
    ASSERT_TRUE(press_save(editor, c.group, c.name));
    // A message ends the wait as well as success does, so a refused save is reported at once
    // instead of after 20 seconds.
    EXPECT_TRUE(
        tests::iterate_until([&] { return !message_headings().empty() || c.on_server(); }, std::chrono::seconds(20)));
    // front() is evaluated only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    // A message left open would lie over the next editor's Save.
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj())) gtk_window_destroy(window->gobj());
    // The server can show the object before the editor has finished its own work, so the editor
    // must be ready, not saving and not dirty before the next case opens another.
    EXPECT_TRUE(
        tests::iterate_until([&] { return editor.get_ready() && !editor.get_saving() && !editor.get_dirty(); }));
  }
}

}  // namespace
}  // namespace orvandel::interface::objects::editor_save_focus_gui_test
