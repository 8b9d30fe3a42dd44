// Popovers close when another window takes the focus, so this runs alone.
// The query builder as a user reaches it: from a SQL worksheet's "SQL builder" command, tables
// joined, columns picked, a condition whose value holds quotes, a backslash and "%", grouping,
// order and limit; Execute and OK hand the statement to the worksheet, and however the dialog
// closes the main window is usable again.
#include "interface/builder/sql_builder_dialog.hpp"

#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include "interface/builder/builder_actions.hpp"
#include "interface/builder/builder_view.hpp"
#include "interface/builder/from_view.hpp"
#include "interface/builder/group_view.hpp"
#include "interface/builder/limit_view.hpp"
#include "interface/builder/order_view.hpp"
#include "interface/builder/select_view.hpp"
#include "interface/builder/where_view.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/editor/code_view.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/builder/builder_test_support.hpp"
#include "tests/interface/objects/query/query_view_test.hpp"

namespace orvandel::interface::builder::sql_builder_dialog_focus_gui_test {
namespace {

using tests::find_role;

class SqlBuilder : public objects::QueryViewTest {
protected:
  void SetUp() override {
    QueryViewTest::SetUp();
    if (HasFatalFailure()) return;
    m_db.sql(
        "CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20));"
        "INSERT INTO customers VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy');"
        "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, note VARCHAR(40), qty INT);"
        "INSERT INTO orders VALUES (1, 1, 'it''s \\\\ 50% off', 2), (2, 1, 'so it''s \\\\ 50%', 3),"
        " (3, 2, 'it''s \\\\ 50% too', 1), (4, 2, 'it''s \\\\ 50x', 5), (5, 3, 'plain', 7);");
  }

  // Runs the worksheet's "SQL builder" command and returns the dialog it opened.
  SqlBuilderDialog& open() {
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(m_view->gobj()), "query.builder", nullptr));
    SqlBuilderDialog* dialog = nullptr;
    EXPECT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (auto* found = dynamic_cast<SqlBuilderDialog*>(window); found && found->get_mapped()) dialog = found;
      return dialog != nullptr;
    }));
    return *dialog;
  }
  // Opens `button`'s picker on the page of `view`, as a click does.
  Candidates& popup(BuilderView& builder, ExpressionView& view, Gtk::Widget* button) {
    builder.get_book().set_current_page(builder.get_book().page_num(*view.get_parent()));
    auto& picker = view.get_candidates();
    auto* menu = dynamic_cast<Gtk::MenuButton*>(button);
    EXPECT_NE(menu, nullptr);
    if (menu) menu->popup();
    EXPECT_TRUE(
        tests::iterate_until([&] { return picker.get_mapped() && !picker.is_loading(); }, std::chrono::seconds(20)));
    return picker;
  }
  // Closes the picker, which hands its choice over.
  void close(ExpressionView& view) {
    int changes = 0;
    auto counted = view.signal_changed().connect([&](ExpressionView&) { ++changes; });
    view.get_candidates().popdown();
    EXPECT_TRUE(tests::iterate_until([&] { return changes > 0; }));
    counted.disconnect();
  }
  // Picks the row reading `text` (the `skip`-th such row) from `button`'s list.
  void pick(BuilderView& builder, ExpressionView& view, Gtk::Widget* button, const std::string& text,
            std::size_t skip = 0, unsigned aggregate = 0) {
    auto& picker = popup(builder, view, button);
    const auto rows = picker.get_row_texts();
    bool found = false;
    for (std::size_t i = 0; i < rows.size() && !found; ++i)
      if (rows[i] == text && skip-- == 0) {
        picker.get_selection().select_item(static_cast<guint>(i), true);
        found = true;
      }
    EXPECT_TRUE(found) << text;
    picker.get_combo_aggregate().set_selected(aggregate);
    close(view);
  }
  // Types `text` into the picker of `button` (an alias, a value, a condition).
  void type(BuilderView& builder, ExpressionView& view, Gtk::Widget* button, const std::string& text) {
    auto& picker = popup(builder, view, button);
    picker.get_stack().set_visible_child("customize");
    picker.get_customize().get_buffer()->set_text(text);
    close(view);
  }
  void choose(BuilderView& builder, ExpressionView& view, Gtk::Widget* button, const char* action, const char* symbol) {
    builder.get_book().set_current_page(builder.get_book().page_num(*view.get_parent()));
    auto* menu = dynamic_cast<Gtk::MenuButton*>(button);
    menu->popup();
    ASSERT_TRUE(tests::iterate_until([&] { return view.get_target_button() == menu; }));
    menu->popdown();
    builder.get_actions().get_group()->activate_action(action, Glib::Variant<Glib::ustring>::create(symbol));
  }
  // The whole query, built with the dialog's pages as a user builds it.
  void build(BuilderView& builder) {
    auto& from = builder.get_from();
    pick(builder, from, tests::add_button(from), "customers");
    pick(builder, from, tests::add_button(from), "orders");
    type(builder, from, find_role(from, RowData::ROLE_ALIAS), "c");
    type(builder, from, find_role(from, RowData::ROLE_ALIAS, 2), "o");
    choose(builder, from, find_role(from, RowData::ROLE_CONNECT), "apply-join", "INNER JOIN");
    type(builder, from, find_role(from, RowData::ROLE_CONDITION), "c.id = o.customer_id");

    auto& select = builder.get_select();
    pick(builder, select, tests::add_button(select), "name");
    pick(builder, select, tests::add_button(select), "qty", 0, 1);
    type(builder, select, find_role(select, RowData::ROLE_ALIAS, 1), "total");
    auto& where = builder.get_where();
    pick(builder, where, tests::add_button(where), "note");
    choose(builder, where, find_role(where, RowData::ROLE_OPERATOR), "apply-inner", "CONTAINS");
    type(builder, where, find_role(where, RowData::ROLE_VALUE), "it's \\ 50%");
    auto& group = builder.get_group();
    pick(builder, group, tests::add_button(group), "name");
    auto& order = builder.get_order();
    pick(builder, order, tests::add_button(order), "name");
    choose(builder, order, find_role(order, RowData::ROLE_METHOD), "apply-method", "DESC");
    builder.get_book().set_current_page(6);
    builder.get_limit().get_entry(RowData::ROLE_COUNT)->set_text("10");
  }
  std::string expected() const {
    const std::string db = "`" + m_db.database() + "`";
    return "SELECT \n  `c`.`name`,\n  SUM(`o`.`qty`) AS `total` \n"
           "FROM \n  " +
           db + ".`customers` `c`\n  INNER JOIN\n  " + db +
           ".`orders` `o`\n  ON\n    c.id = o.customer_id \n"
           "WHERE \n  `o`.`note` LIKE '%it\\'s \\\\\\\\ 50\\\\%%' \n"
           "GROUP BY \n  `c`.`name` \n"
           "ORDER BY \n  `c`.`name` DESC\n"
           "LIMIT 10\nOFFSET 0\n";
  }
  bool usable() { return m_workspace->window().get_sensitive(); }
  std::string editor_text() { return m_view->get_view_editor().get_text(); }
};

TEST_F(SqlBuilder, ExecuteInsertsTheBuiltQueryAndRunsIt) {
  m_view->set_sql("-- report\n");
  auto& dialog = open();
  EXPECT_FALSE(usable());
  auto& builder = dialog.get_builder();
  build(builder);
  EXPECT_EQ(builder.build_statements(), expected());
  EXPECT_EQ(builder.get_statement().get_text(), expected());
  save_png(dialog, "sql_builder_dialog");

  m_done = false;
  auto ran = m_view->signal_command_executed().connect([this](const std::string&) { m_done = true; });
  tests::click(GTK_WIDGET(dialog.get_button_execute().gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return m_done; }, std::chrono::seconds(20))) << messages();
  ran.disconnect();
  EXPECT_TRUE(usable());
  EXPECT_EQ(editor_text(), "-- report\n" + expected());
  EXPECT_EQ(m_view->get_view_editor().get_selection(), expected());
  auto& book = m_view->get_book_results();
  ASSERT_EQ(book.get_n_pages(), 2) << messages();
  EXPECT_EQ(tab_title(1), "Result 1");
  auto* grid = dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(1));
  ASSERT_NE(grid, nullptr);
  auto rows = grid->get_model_active();
  ASSERT_EQ(rows->get_n_rows(), 2u);
  EXPECT_EQ(rows->get_text_at(0, 0).value_or(""), "Bob");
  EXPECT_EQ(rows->get_text_at(1, 0).value_or(""), "1");
  EXPECT_EQ(rows->get_text_at(0, 1).value_or(""), "Ann");
  EXPECT_EQ(rows->get_text_at(1, 1).value_or(""), "5");
  save_png(m_workspace->window(), "sql_builder_executed");
}

// A value compared with a picked column of numbers is written as a number, one compared with a
// text column stays a string; the server finds the row either way.
TEST_F(SqlBuilder, ValuesFollowTheColumnsType) {
  auto& dialog = open();
  auto& builder = dialog.get_builder();
  auto& from = builder.get_from();
  pick(builder, from, tests::add_button(from), "orders");
  auto& where = builder.get_where();
  pick(builder, where, tests::add_button(where), "qty");
  type(builder, where, find_role(where, RowData::ROLE_VALUE), " 7 ");
  pick(builder, where, tests::add_button(where), "note");
  type(builder, where, find_role(where, RowData::ROLE_VALUE, 1), "plain");
  pick(builder, where, tests::add_button(where), "customer_id");
  choose(builder, where, find_role(where, RowData::ROLE_OPERATOR, 2), "apply-inner", "IN");
  type(builder, where, find_role(where, RowData::ROLE_VALUE, 2), "3,x");
  const std::string text = builder.build_statements();
  EXPECT_NE(text.find("`qty` = 7 "), std::string::npos) << text;
  EXPECT_NE(text.find("`note` = 'plain'"), std::string::npos) << text;
  // A text that is no number stays a string, even for a column of numbers.
  EXPECT_NE(text.find("`customer_id` IN (3, 'x')"), std::string::npos) << text;
  EXPECT_EQ(m_db.sql(text), "5\t3\tplain\t7\n");
  tests::click(GTK_WIDGET(dialog.get_button_cancel().gobj()));
}

// OK puts the statement at the cursor and selects it; Cancel and the dialog's own close put
// nothing; each gives the main window back.
TEST_F(SqlBuilder, EveryWayOutGivesTheWindowBackAndOnlyOkInserts) {
  m_view->set_sql("SELECT 1;\n");
  m_view->get_view_editor().set_cursor_position(1, 1);
  auto& first = open();
  auto& from = first.get_builder().get_from();
  pick(first.get_builder(), from, tests::add_button(from), "customers");
  // Text typed into the statement pane is not what OK takes.
  first.get_builder().get_statement().set_text("DROP TABLE customers;");
  tests::click(GTK_WIDGET(first.get_button_ok().gobj()));
  EXPECT_TRUE(usable());
  const std::string text = "SELECT \n  * \nFROM \n  `" + m_db.database() + "`.`customers` \n";
  EXPECT_EQ(editor_text(), text + "SELECT 1;\n");
  EXPECT_EQ(m_view->get_view_editor().get_selection(), text);

  auto& second = open();
  EXPECT_FALSE(usable());
  tests::click(GTK_WIDGET(second.get_button_cancel().gobj()));
  EXPECT_TRUE(usable());

  auto& third = open();
  EXPECT_FALSE(usable());
  third.close();
  EXPECT_TRUE(usable());
  EXPECT_EQ(editor_text(), text + "SELECT 1;\n");
  // The dialogs are gone and the window takes commands again.
  EXPECT_TRUE(tests::iterate_until([] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (dynamic_cast<SqlBuilderDialog*>(window)) return false;
    return true;
  }));
  run("SELECT 1;");
  EXPECT_NE(messages().find("rows returned: 1"), std::string::npos) << messages();
}

}  // namespace
}  // namespace orvandel::interface::builder::sql_builder_dialog_focus_gui_test
