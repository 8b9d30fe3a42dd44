/*
 * Drives the function and procedure editors as a user would and checks three things against each
 * other: the text the editor would send, what the server then reports for the routine, and what
 * the result pages show. Each test opens an editor through the fixture, reaches its definition
 * page with definition_of(), changes the parameter store or the body, then saves or activates an
 * action. Runs finish asynchronously, so a test waits with iterate_until() before it reads result
 * pages or message boxes. An empty string from make() means there is nothing to send, and one from
 * save() means the save went through.
 */
#include "interface/objects/editors/routine_view.hpp"

#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/textview.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/objects/mysql/function_general_my_sql.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/objects/editors/more_editors_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::objects::routine_editor_gui_test {
namespace {

using RoutineEditorTest = tests::MoreEditorsTest;

// Finds the button by its label on each call, so the answer is its state at that moment and no
// widget pointer is kept between saves.
bool debug_sensitive(ObjectEditor& editor) {
  return gtk_widget_get_sensitive(tests::find_button(GTK_WIDGET(editor.gobj()), "Execute routine"));
}

// Page 0 of either editor is the definition page, which holds the name, parameters, body and test
// values. The reference belongs to the editor and is valid only while that editor is open.
mysql::FunctionGeneralMySQL& definition_of(ObjectEditor& editor) {
  auto* page = dynamic_cast<mysql::FunctionGeneralMySQL*>(editor.get_page(0));
  EXPECT_NE(page, nullptr);
  return *page;
}

// Opening a function and a procedure and saving them unchanged sends nothing.
TEST_F(RoutineEditorTest, UnchangedRoutinesSendNothing) {
  for (const std::string& kind : std::vector<std::string>{"FUNCTION", "PROCEDURE"}) {
    SCOPED_TRACE(kind);
    const std::string name = kind == "FUNCTION" ? "f_add" : "p_io";
    // The two view types share only a base class, so one branch is cast to ObjectEditor* to give
    // the conditional a common type; the other then converts by itself.
    ObjectEditor* editor = kind == "FUNCTION"
                               ? static_cast<ObjectEditor*>(&open<FunctionView>("FunctionView", name, name))
                               : &open<ProcedureView>("ProcedureView", name, name);
    // The streamed front() is evaluated only when the expectation fails, so it is not called on an
    // empty list. The same pattern recurs below.
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    // Pages are shown before make() is asked, so a difference caused merely by displaying them
    // would be caught here.
    show_pages(*editor);
    EXPECT_EQ(editor->make(), "");
    const std::string before = show_create(kind, name);
    // Taken right before the save, so that ddl_since() covers the save's own statements and not
    // those from opening the editor.
    const std::size_t mark = log_size();
    EXPECT_EQ(save(*editor), "");
    EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
    EXPECT_EQ(show_create(kind, name), before);
    m_workspace->close_worksheet(name);
  }
}

// "Execute routine" calls the saved procedure with its test values, IN, OUT and INOUT, and shows
// what the OUT and INOUT parameters came back with.
TEST_F(RoutineEditorTest, RunsAProcedureWithTestValues) {
  auto& editor = open<ProcedureView>("ProcedureView", "p_io", "p_io");
  auto& page = definition_of(editor);
  ASSERT_EQ(page.get_store()->get_n_items(), 3u);
  // Row 1, the OUT parameter, gets no value: it only brings something back, so the call needs just
  // a variable for it.
  page.get_store()->get_item(0)->text.value = "3";
  page.get_store()->get_item(2)->text.value = "4";
  // The IN value 3 goes into the call as a literal. The INOUT value 4 has to be put in @`c`
  // beforehand, because the server writes the result back to that variable, and the final SELECT
  // reads both variables.
  EXPECT_EQ(editor.make_caller(),
            "SET @`c` = 4;\nCALL `" + database() + "`.`p_io`(3, @`b`, @`c`);\nSELECT @`b` AS `b`, @`c` AS `c`;");
  activate("routine.debug");
  // The results land on page 1, so more than one page must exist before that page can be fetched.
  ASSERT_TRUE(tests::iterate_until([&] { return editor.get_book_results().get_n_pages() > 1; }));
  auto* grid = dynamic_cast<datagrid::DataGridView*>(editor.get_book_results().get_nth_page(1));
  ASSERT_NE(grid, nullptr);
  // The page can exist before its rows have arrived, so the model is awaited separately, up to its
  // single row.
  ASSERT_TRUE(
      tests::iterate_until([&] { return grid->get_model_active() && grid->get_model_active()->get_n_rows() == 1; }));
  // The arguments are column, then row: column 0 is `b` and column 1 is `c`. With 3 and 4 passed
  // in, `c` comes back as 7.
  EXPECT_EQ(grid->get_model_active()->get_text_at(0, 0), "x;3");
  EXPECT_EQ(grid->get_model_active()->get_text_at(1, 0), "7");
  // The test values stay out of the routine.
  EXPECT_EQ(editor.make(), "");
  shoot("routine_editor_run");
}

// A new body keeps the parameters' types as written; a body the server refuses leaves the
// routine as it was.
TEST_F(RoutineEditorTest, BodiesReplaceTheRoutineOrLeaveIt) {
  auto& editor = open<ProcedureView>("ProcedureView", "p_io", "p_io");
  auto& page = definition_of(editor);
  // The semicolon inside 'y;z' is deliberate: cutting the body at semicolons without regard to
  // quotes would break the routine, and the stored text is searched for the whole assignment
  // below.
  page.get_editor().set_text("BEGIN\n  SET b = 'y;z';\n  SET c = c * 2;\nEND");
  EXPECT_TRUE(editor.get_dirty());
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  std::string created = show_create("PROCEDURE", "p_io");
  EXPECT_NE(created.find("SET b = 'y;z';"), std::string::npos) << created;
  EXPECT_NE(created.find("INOUT c INT UNSIGNED"), std::string::npos) << created;
  EXPECT_NE(created.find("OUT b VARCHAR(20)"), std::string::npos) << created;

  // Nothing declares `nope`, so the server rejects the routine when it is created, not when it is
  // called.
  page.get_editor().set_text("BEGIN\n  SET nope = 1;\nEND");
  EXPECT_NE(save(editor), "");
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  // rfind() with position 0 can match only at the start, so this tests for a prefix; the server's
  // reason may follow it.
  EXPECT_EQ(message_headings().front().rfind("Failed to save routine: ", 0), 0u) << message_headings().front();
  // The comparison is with the text read after the successful save above, so the refused body must
  // leave that version in place, not the one the test began with.
  EXPECT_EQ(show_create("PROCEDURE", "p_io"), created);
}

// A new function takes its name from its definition page; it runs only once saved as shown.
TEST_F(RoutineEditorTest, CreatesAFunction) {
  auto& editor = open<FunctionView>("FunctionView", "New function", "");
  auto& page = definition_of(editor);
  page.get_name_entry().set_text("f_twice");
  auto* return_type = tests::MoreEditorsTest::widgets_of(GTK_WIDGET(page.gobj()), GTK_TYPE_DROP_DOWN).front();
  auto list = std::dynamic_pointer_cast<Gtk::StringList>(Glib::wrap(GTK_DROP_DOWN(return_type))->get_model());
  ASSERT_TRUE(list);
  // Selects by text, not by a fixed index, so the order of the type list does not matter. If "int"
  // were not listed, the signature check below would fail.
  for (guint i = 0; i < list->get_n_items(); ++i)
    if (list->get_string(i) == "int") gtk_drop_down_set_selected(GTK_DROP_DOWN(return_type), i);
  // The text after => is the test value. It shows up in the statement as f_twice(21) but not in
  // the signature, which reads n int unsigned.
  page.get_store()->append(mysql::ParameterRow::create(mysql::ParameterText::parse("n int unsigned => 21")));
  page.get_editor().set_text("RETURN n * 2");
  page.update_signature();
  EXPECT_EQ(page.get_signature(), "int f_twice(n int unsigned)");
  EXPECT_EQ(page.get_statement(), "SELECT f_twice(21)");
  shoot("routine_editor_function");

  activate("routine.debug");
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  EXPECT_EQ(message_headings().front(), "The function or procedure is not saved yet");
  ASSERT_TRUE(answer("close"));
  // The box has to be gone before the save, since an empty list of headings is the sign of success
  // from here on.
  ASSERT_TRUE(tests::iterate_until([] { return message_headings().empty(); }));

  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(editor.get_object(), "f_twice");
  // Called directly with 5, the function gives 10, so the stored body uses its argument and not
  // the test value 21.
  EXPECT_EQ(sql("SELECT `f_twice`(5)"), "10\n");
  activate("routine.debug");
  ASSERT_TRUE(tests::iterate_until([&] { return editor.get_book_results().get_n_pages() > 1; }));
  EXPECT_TRUE(message_headings().empty());
  // A function's body returns, which only a function may: its definition runs as the saved
  // function with the test values, and the message page says so.
  ASSERT_TRUE(tests::iterate_until([&] { return !editor.is_running(); }));
  activate("routine.execute");
  ASSERT_TRUE(tests::iterate_until([&] { return !editor.is_running(); }));
  const std::string messages = editor.get_view_message().editor.get_buffer()->get_text();
  EXPECT_NE(messages.find("the saved routine runs with the test values"), std::string::npos) << messages;
  EXPECT_NE(messages.find("SELECT `" + database() + "`.`f_twice`(21)"), std::string::npos) << messages;
}

// Return after a press on "+" adds no second parameter, and Delete removes the row whose cell was
// clicked, not the row selected before.
TEST_F(RoutineEditorTest, ParameterButtonsActOnTheRowsTheUserMeant) {
  auto& editor = open<ProcedureView>("ProcedureView", "New procedure", "");
  auto& page = definition_of(editor);
  auto store = page.get_store();
  for (const char* text : {"a int", "b int", "c int"})
    store->append(mysql::ParameterRow::create(mysql::ParameterText::parse(text)));
  // Row "a" is selected on purpose: if Delete followed this old selection instead of the clicked
  // cell, "b;c;" would remain, not "a;c;".
  page.get_model()->select_item(0, true);
  auto names = [&] {
    std::string listed;
    for (guint i = 0; i < store->get_n_items(); ++i) listed += store->get_item(i)->text.name + ";";
    return listed;
  };
  // Only mapped entries count, as the pointer cannot press one that is not on screen. Null means
  // the row is not drawn yet, and the caller keeps waiting.
  auto entry_reading = [&](const std::string& text) -> GtkWidget* {
    for (auto* widget : widgets_of(GTK_WIDGET(page.gobj()), GTK_TYPE_ENTRY))
      if (gtk_widget_get_mapped(widget) && text == gtk_editable_get_text(GTK_EDITABLE(widget))) return widget;
    return nullptr;
  };
  GtkWidget* b = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (b = entry_reading("b")) != nullptr; }));
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(m_workspace->window().gobj())));
  ASSERT_TRUE(tests::pointer_click(b));
  GtkWidget* remove = nullptr;
  GtkWidget* add = nullptr;
  for (auto* button : widgets_of(GTK_WIDGET(page.gobj()), GTK_TYPE_BUTTON)) {
    // The tooltip is null for a button that has none, so it is checked before a string is made
    // from it.
    const char* tip = gtk_widget_get_tooltip_text(button);
    if (tip && std::string(tip) == "Delete selected item") remove = button;
    if (tip && std::string(tip) == "Append a new item on the end") add = button;
  }
  ASSERT_TRUE(remove && add);
  ASSERT_TRUE(tests::pointer_click(remove));
  EXPECT_EQ(names(), "a;c;");

  ASSERT_TRUE(tests::pointer_click(add));
  ASSERT_TRUE(tests::iterate_until([&] { return store->get_n_items() == 3; }));
  ASSERT_TRUE(tests::press_keys("Return"));
  // A second row would arrive only after the key press is handled, so pending work is run first;
  // counting at once could pass too early.
  tests::settle();
  EXPECT_EQ(store->get_n_items(), 3u) << names();
}

// Test values belong to the test run, not to the procedure: typing one leaves the editor clean and
// "Execute routine" usable, a save keeps them, both runs use them, and "Execute definition" runs
// the body with its parameters declared from them.
TEST_F(RoutineEditorTest, TestValuesSurviveSavesAndFeedBothRuns) {
  auto& editor = open<ProcedureView>("ProcedureView", "New procedure", "");
  auto& page = definition_of(editor);
  page.get_name_entry().set_text("p_find");
  page.get_store()->append(mysql::ParameterRow::create(mysql::ParameterText::parse("IN wanted varchar(20)")));
  page.get_store()->append(mysql::ParameterRow::create(mysql::ParameterText::parse("OUT found int")));
  page.get_editor().set_text(
      "BEGIN\n  SELECT id, name FROM region WHERE name = wanted;\n  SELECT COUNT(*) INTO found FROM region WHERE name "
      "= wanted;\nEND");
  EXPECT_EQ(save(editor), "");
  ASSERT_EQ(editor.get_object(), "p_find");
  EXPECT_FALSE(editor.get_dirty());

  // The value cells, as the user types into them.
  auto value_entries = [&] {
    std::vector<GtkWidget*> found;
    for (auto* entry : widgets_of(GTK_WIDGET(page.gobj()), GTK_TYPE_ENTRY))
      if (const char* hint = gtk_entry_get_placeholder_text(GTK_ENTRY(entry));
          hint && std::string(hint) == "Test value")
        found.push_back(entry);
    return found;
  };
  ASSERT_TRUE(tests::iterate_until([&] { return value_entries().size() == 2; }));
  // The quotes are part of the value: it is placed in the call as SQL text, so a string must be
  // typed as a literal.
  gtk_editable_set_text(GTK_EDITABLE(value_entries()[0]), "'north'");
  EXPECT_FALSE(editor.get_dirty());
  EXPECT_TRUE(debug_sensitive(editor));

  // A change saved: the value stays with its parameter.
  page.get_editor().set_text(page.get_editor().get_text() + "\n");
  EXPECT_EQ(save(editor), "");
  ASSERT_TRUE(tests::iterate_until([&] { return value_entries().size() == 2; }));
  EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(value_entries()[0]))), "'north'");
  EXPECT_EQ(editor.make_caller(),
            "CALL `" + database() + "`.`p_find`('north', @`found`);\nSELECT @`found` AS `found`;");

  // Gives an empty string unless page 1 is a grid with exactly one row, so a missing result fails
  // the comparison instead of reading a cell that is not there. Column 1 is `name` in the body's
  // SELECT id, name.
  auto first_rows = [&] {
    auto* grid = dynamic_cast<datagrid::DataGridView*>(editor.get_book_results().get_nth_page(1));
    auto model = grid ? grid->get_model_active() : nullptr;
    return model && model->get_n_rows() == 1 ? std::string(model->get_text_at(1, 0).value_or("")) : std::string();
  };
  // Counts finished runs: the signal adds 0 when a run starts and 1 when it ends. It is connected
  // before the first run, so the count is 1 after "Execute routine" and 2 after "Execute
  // definition".
  int runs = 0;
  editor.signal_running().connect([&](bool running) { runs += running ? 0 : 1; });
  activate("routine.debug");
  ASSERT_TRUE(tests::iterate_until([&] { return runs == 1; }));
  EXPECT_EQ(first_rows(), "north");

  // The body alone, with its parameters declared from the test values.
  activate("routine.execute");
  ASSERT_TRUE(tests::iterate_until([&] { return runs == 2; }));
  EXPECT_EQ(first_rows(), "north");
  auto buffer = editor.get_view_message().editor.get_buffer();
  // The server reports "Undeclared variable" for a SELECT INTO target it does not know, so the
  // word would appear if `found` were not declared ahead of the body.
  EXPECT_EQ(std::string(buffer->get_text()).find("Undeclared"), std::string::npos) << std::string(buffer->get_text());
  EXPECT_TRUE(message_headings().empty());
  shoot("routine_editor_test_values");
}

}  // namespace
}  // namespace orvandel::interface::objects::routine_editor_gui_test
