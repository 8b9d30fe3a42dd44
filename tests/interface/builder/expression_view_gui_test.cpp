// The clause views' rows as the user builds them: insertions from the picker,
// bracket groups, moves and removals, the builder's commands, and what each row
// marks as typed SQL.
#include "interface/builder/expression_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/listbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "interface/builder/builder_actions.hpp"
#include "interface/builder/builder_view.hpp"
#include "interface/builder/from_view.hpp"
#include "interface/builder/group_view.hpp"
#include "interface/builder/limit_view.hpp"
#include "interface/builder/order_view.hpp"
#include "interface/builder/select_view.hpp"
#include "interface/builder/where_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/interface/builder/builder_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::builder::expression_view_gui_test {
namespace {

using tests::dump;
using tests::find_role;
using Lines = std::vector<std::string>;

// For "db" and "t1" this gives the shown text db.t1, the backquoted SQL and the two name parts;
// the names go in unescaped, so they must hold no backquote themselves.
Pick picked(const std::string& schema, const std::string& name) {
  return Pick{schema + "." + name, "`" + schema + "`.`" + name + "`", {schema, name}};
}

// Shared by the tests here: one window holds one child at a time, and `changes` counts the change
// signals of the views that make() built. The tests on a whole BuilderView bypass make(), so
// nothing is counted there.
class ExpressionViewTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The services must be up before UserSetting can be registered with them, and both steps come
    // before a view is made.
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    owner = std::make_unique<Gtk::Window>();
  }
  void TearDown() override {
    // The window goes first and takes its managed view along, while what the base class set up
    // still stands and the view's handler still has a live fixture to point to.
    owner.reset();
    GuiTest::TearDown();
  }

  // Puts a fresh view into the window. It replaces the managed child before it, so a reference
  // from an earlier make() must not be used after the next one.
  template <class T> T& make() {
    auto* view = Gtk::make_managed<T>();
    window().set_child(*view);
    view->initialize(connection, std::is_same_v<T, FromView>);
    view->signal_changed().connect([this](ExpressionView&) { ++changes; });
    return *view;
  }
  // Conditions "a.x", "a.y", ... in a WHERE view, as picked from its "+".
  WhereView& where_with(int count) {
    auto& view = make<WhereView>();
    // insert_expression() works from the current row, so the empty first row is made current
    // before the loop.
    view.set_current_row(view.rows().front());
    // The letter counts up from x: 3 gives a.x, a.y and a.z, and a larger count would run past z.
    // The Pick carries its text alone, with no quoted form and no name parts.
    for (int i = 0; i < count; ++i) view.insert_expression(Pick{"a." + std::string(1, char('x' + i)), "", {}});
    // Whatever the insertions counted is dropped, so a test sees only the changes it makes itself.
    changes = 0;
    return view;
  }
  // Looks the row up anew at each call, since grouping, moves and removals shift the indexes; at()
  // throws on an index past the end.
  Gtk::ListBoxRow* row(ExpressionView& view, std::size_t index) { return view.rows().at(index); }

  std::unique_ptr<Gtk::Window> owner;
  Gtk::Window& window() { return *owner; }
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  int changes = 0;
};

TEST_F(ExpressionViewTest, NewViewsShowOneEmptyRowWithTheirActionBox) {
  // Each view is dumped before the next make() replaces it.
  EXPECT_EQ(dump(make<WhereView>()), (Lines{"{+ ()}"}));
  EXPECT_EQ(dump(make<SelectView>()), (Lines{"{+}"}));
  EXPECT_EQ(dump(make<OrderView>()), (Lines{"{+}"}));
  // LIMIT has two fixed entries instead of a growing list, hence no action box.
  EXPECT_EQ(dump(make<LimitView>()), (Lines{"Offset []", "Count []"}));
  EXPECT_FALSE(make<GroupView>().get_dirty());
}

// The "+" button opens the picker for a new row; what the user types there,
// split at the commas outside brackets, becomes rows joined by AND.
TEST_F(ExpressionViewTest, PlusOpensThePickerAndItsCompletionInsertsRows) {
  auto& view = make<WhereView>();
  window().present();
  // The picker is a popover and maps only from a window that is shown, so this wait comes before
  // popup().
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window().gobj())));
  auto* plus = tests::add_button(view);
  ASSERT_NE(plus, nullptr);
  plus->popup();
  auto& picker = view.get_candidates();
  ASSERT_TRUE(tests::iterate_until([&] { return picker.get_mapped(); }));
  // The picker hangs on the button it was opened from. A null target means that its text goes into
  // new rows, not back into an existing widget.
  EXPECT_EQ(picker.get_parent(), plus);
  EXPECT_EQ(picker.get_target(), nullptr);
  EXPECT_EQ(view.get_current_row(), row(view, 0));
  picker.get_stack().set_visible_child("customize");
  // The comma after a.x splits the text and the line break behind it is dropped; the comma in
  // COALESCE(a.y, 0) lies inside brackets, so two rows come out, not three.
  picker.get_customize().get_buffer()->set_text("a.x,\nCOALESCE(a.y, 0)");
  // Closing is what hands the text over. The rows may appear only once the main loop has run, so
  // the test waits for them before it dumps.
  picker.popdown();
  ASSERT_TRUE(tests::iterate_until([&] { return view.rows().size() == 2; }));
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "COALESCE(a.y, 0) = <Value> {+ ()}"}));
  EXPECT_TRUE(view.get_dirty());

  // Closing with nothing chosen and nothing typed changes nothing.
  plus->popup();
  ASSERT_TRUE(tests::iterate_until([&] { return picker.get_mapped(); }));
  // Reset while the picker is open, so that the count covers the close alone.
  changes = 0;
  picker.popdown();
  ASSERT_TRUE(tests::iterate_until([&] { return !picker.get_mapped(); }));
  tests::settle();
  // Time for a change the close made, which none must.
  tests::iterate_for(std::chrono::milliseconds(50));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(view.rows().size(), 2u);
}

TEST_F(ExpressionViewTest, FromRowsJoinTheirEntitiesAndMapThemToTheirAliases) {
  auto& view = make<FromView>();
  view.set_current_row(row(view, 0));
  // The first entity fills the empty row, so there is still one row afterwards.
  view.insert_expression(picked("db", "t1"));
  EXPECT_EQ(dump(view), (Lines{"db.t1 <Alias> {+ ()}"}));
  // The second entity brings a join row of its own: index 0 is t1, 1 the join and 2 is t2.
  view.insert_expression(picked("db", "t2"));
  EXPECT_EQ(dump(view), (Lines{"db.t1 <Alias>", "Join with comma <Add condition...>", "db.t2 <Alias> {+ ()}"}));
  auto mapping = view.get_entity_mapping();
  // Three rows but two entries, as the join row maps to no entity.
  ASSERT_EQ(mapping.size(), 2u);
  EXPECT_EQ(mapping[0].schema, "db");
  EXPECT_EQ(mapping[0].table, "t1");
  EXPECT_EQ(mapping[0].alias, "");

  tests::type_for(view, find_role(view, RowData::ROLE_ALIAS), "a");
  // The mapping is a snapshot, so it is fetched again after the alias was typed.
  mapping = view.get_entity_mapping();
  EXPECT_EQ(mapping[0].alias, "a");
  // shown_name() gives the alias where there is one and the table otherwise: "a" for t1, but "t2"
  // for the row without an alias.
  EXPECT_EQ(mapping[0].shown_name(), "a");
  EXPECT_EQ(mapping[1].shown_name(), "t2");
  // An empty text puts the alias placeholder back.
  tests::type_for(view, find_role(view, RowData::ROLE_ALIAS), "");
  EXPECT_EQ(RowData::label(find_role(view, RowData::ROLE_ALIAS)), "<Alias>");
}

TEST_F(ExpressionViewTest, GroupingAndUngroupingTheLastRows) {
  auto& view = where_with(3);
  view.get_listbox().select_row(*row(view, 1));
  view.get_listbox().select_row(*row(view, 2));
  view.set_current_row(row(view, 2));
  view.group_rows();
  // Two brackets around two of the three rows make five. a.z is the last row inside, so it has no
  // connector and holds the group's action box; the closing bracket holds the outer one.
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "(", "  a.y = <Value> AND", "  a.z = <Value> {+ ()}", ") {+ ()}"}));
  // However many rows it touches, one grouping signals one change.
  EXPECT_EQ(changes, 1);

  view.get_listbox().unselect_all();
  // Row 1 is now the opening bracket; with nothing selected, the current row alone names the group
  // to dissolve.
  view.set_current_row(row(view, 1));
  view.ungroup_rows();
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "a.y = <Value> AND", "a.z = <Value> AND"}));
}

TEST_F(ExpressionViewTest, GroupingRowsFollowedByAnotherRowClosesWithAConnector) {
  auto& view = where_with(3);
  view.get_listbox().select_row(*row(view, 0));
  view.get_listbox().select_row(*row(view, 1));
  view.set_current_row(row(view, 0));
  view.group_rows();
  // Here a.z follows the group, so the closing bracket takes the AND and a.z keeps the outer
  // action box, while a.y trades its AND for the inner one.
  EXPECT_EQ(dump(view), (Lines{"(", "  a.x = <Value> AND", "  a.y = <Value> {+ ()}", ") AND", "a.z = <Value> {+ ()}"}));
  // Ungrouping from a selection of the group's content reaches out to its
  // brackets.
  view.get_listbox().unselect_all();
  // Rows 1 and 2 are a.x and a.y, between the brackets at 0 and 3.
  view.get_listbox().select_row(*row(view, 1));
  view.get_listbox().select_row(*row(view, 2));
  view.set_current_row(row(view, 1));
  view.ungroup_rows();
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "a.y = <Value> AND", "a.z = <Value> {+ ()}"}));

  // A row that is no bracket, selected alone, ungroups nothing.
  view.get_listbox().unselect_all();
  view.set_current_row(row(view, 0));
  changes = 0;
  view.ungroup_rows();
  EXPECT_EQ(changes, 0);
}

TEST_F(ExpressionViewTest, InsertingABracketMovesTheActionBoxBelowIt) {
  auto& view = where_with(1);
  view.set_current_row(row(view, 0));
  view.insert_bracket();
  // The group goes below the current row as three rows: opening bracket, empty row, closing
  // bracket. a.x gains its AND because something follows it now.
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "(", "  {+ ()}", ") {+ ()}"}));
  // The "()" of the empty row inside makes a nested group.
  auto* inner = RowData::line_box(*row(view, 2));
  // The action box is the first child of the row's line and "()" the last button in it. The
  // handler is called directly with that button, so the window need not be shown.
  view.action_insert_bracket_clicked(*dynamic_cast<Gtk::Box*>(inner->get_first_child())->get_last_child());
  // The nested group lands below the empty row, which stays but loses its action box to the new
  // rows; four rows become seven.
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "(", "  ", "  (", "    {+ ()}", "  ) {+ ()}", ") {+ ()}"}));
}

TEST_F(ExpressionViewTest, MovesAndRemovalsRepairTheRows) {
  auto& view = where_with(2);
  view.set_current_row(row(view, 1));
  view.insert_bracket();
  // An ASSERT, because index 3 below relies on this layout: two conditions, then the group's three
  // rows.
  ASSERT_EQ(dump(view), (Lines{"a.x = <Value> AND", "a.y = <Value> AND", "(", "  {+ ()}", ") {+ ()}"}));
  // The empty row moved out leaves two brackets side by side: an empty row
  // comes between.
  view.set_current_row(row(view, 3));
  view.move_rows_down();
  // The filler between the brackets makes six rows, with the moved one last at index 5.
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND", "a.y = <Value> AND", "(", "  {+ ()}", ") {+ ()}", "  {+ ()}"}));
  // Moving the last row down keeps the order but still counts as a change.
  changes = 0;
  view.set_current_row(row(view, 5));
  view.move_rows_down();
  EXPECT_EQ(view.rows().size(), 6u);
  EXPECT_EQ(changes, 1);
  // The first row cannot move up.
  view.set_current_row(row(view, 0));
  view.move_rows_up();
  EXPECT_EQ(dump(view).front(), "a.x = <Value> AND");

  view.remove_rows_all();
  // Removing everything still leaves one empty row, which gives the next insertion a place to
  // start from.
  EXPECT_EQ(dump(view), (Lines{"{+ ()}"}));
  EXPECT_TRUE(view.get_dirty());
}

TEST_F(ExpressionViewTest, RemovingTheOnlyRowLeavesAnEmptyRowAndAPlus) {
  auto& view = where_with(1);
  view.set_current_row(row(view, 0));
  view.remove_rows();
  EXPECT_EQ(dump(view), (Lines{"{+ ()}"}));
  // A removed current row is no row to act on.
  auto* gone = view.get_current_row();
  // A bracket group would add three rows, so a count of 1 shows that nothing happened. `gone` is
  // only compared as a pointer, not followed.
  view.insert_bracket();
  EXPECT_EQ(view.get_current_row(), gone);
  EXPECT_EQ(view.rows().size(), 1u);
}

TEST_F(ExpressionViewTest, RemovingTheRowWithThePlusGivesThePlusToTheLastRow) {
  auto& view = where_with(2);
  // Row 1 is the last row and so the one with the action box.
  view.set_current_row(row(view, 1));
  view.remove_rows();
  EXPECT_EQ(dump(view), (Lines{"a.x = <Value> AND {+ ()}"}));
}

// The context menu's "Insert" opens the picker at the row it was opened on.
TEST_F(ExpressionViewTest, TheInsertCommandOpensThePickerAtTheCurrentRow) {
  auto* builder = Gtk::make_managed<BuilderView>();
  window().set_child(*builder);
  builder->initialize(connection);
  window().present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window().gobj())));
  // Page 2 holds the WHERE view, whose picker can be mapped only while its page is shown.
  builder->get_book().set_current_page(2);
  auto& where = builder->get_where();
  where.set_current_row(row(where, 0));
  builder->get_actions().get_group()->activate_action("insert-general");
  auto& picker = where.get_candidates();
  ASSERT_TRUE(tests::iterate_until([&] { return picker.get_mapped(); }));
  EXPECT_EQ(picker.get_target(), nullptr);
  picker.get_stack().set_visible_child("customize");
  picker.get_customize().get_buffer()->set_text("a.x");
  picker.popdown();
  // This view was not built by make(), so no counter runs; the dirty flag tells that the text has
  // arrived.
  ASSERT_TRUE(tests::iterate_until([&] { return where.get_dirty(); }));
  EXPECT_EQ(dump(where), (Lines{"a.x = <Value> {+ ()}"}));
}

TEST_F(ExpressionViewTest, DeleteRemovesTheSelectedRowWithoutAChange) {
  auto& where = where_with(2);
  where.get_listbox().select_row(*row(where, 0));
  EXPECT_TRUE(tests::press_key(GTK_WIDGET(where.get_listbox().gobj()), GDK_KEY_Delete));
  EXPECT_EQ(dump(where), (Lines{"a.y = <Value> {+ ()}"}));
  EXPECT_EQ(changes, 0);

  auto& limit = make<LimitView>();
  limit.get_entry(RowData::ROLE_COUNT)->set_text("25");
  limit.get_entry(RowData::ROLE_OFFSET)->set_text("5");
  // The count is written first, though the Offset row stands above it in the view.
  EXPECT_EQ(limit.expression(), "LIMIT 25\nOFFSET 5");
  // Row 1 is Count. The two LIMIT rows are fixed, so Delete sets its number to 0 instead of taking
  // the row away.
  limit.get_listbox().select_row(*row(limit, 1));
  EXPECT_TRUE(tests::press_key(GTK_WIDGET(limit.get_listbox().gobj()), GDK_KEY_Delete));
  EXPECT_EQ(limit.expression(), "LIMIT 0\nOFFSET 5");
}

TEST_F(ExpressionViewTest, AValueButtonTakesTheWholeTextAndFallsBackToItsPlaceholder) {
  auto& view = where_with(1);
  auto* value = find_role(view, RowData::ROLE_VALUE);
  tests::type_for(view, value, "1,2, 3");
  // A value stays one text with its commas and spaces, so no second row appears.
  EXPECT_EQ(RowData::label(value), "1,2, 3");
  EXPECT_EQ(view.rows().size(), 1u);
  tests::type_for(view, value, "");
  EXPECT_EQ(RowData::label(value), "<Value>");
  // A name button takes the first name and puts the others into new rows.
  tests::type_for(view, find_role(view, RowData::ROLE_NAME), "b.p, b.q");
  EXPECT_EQ(dump(view), (Lines{"b.p = <Value> AND", "b.q = <Value> {+ ()}"}));
}

// The operator, join and method menus act on the button whose menu was opened
// last.
TEST_F(ExpressionViewTest, SymbolsChosenFromMenusRelabelTheirButton) {
  auto* builder = Gtk::make_managed<BuilderView>();
  window().set_child(*builder);
  builder->initialize(connection);
  window().present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window().gobj())));
  auto& order = builder->get_order();
  // Page 5 holds ORDER BY and page 0, further down, FROM; a menu can pop up only on the page being
  // shown.
  builder->get_book().set_current_page(5);
  order.set_current_row(row(order, 0));
  order.insert_expression(Pick{"a.id", "`a`.`id`", {"a", "id"}});
  auto* method = dynamic_cast<Gtk::MenuButton*>(find_role(order, RowData::ROLE_METHOD));
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(RowData::label(method), "None");
  // "None" writes no direction, so the column stands alone.
  EXPECT_EQ(order.expression(), "\n  `a`.`id`");
  method->popup();
  // Opening the menu makes its button the view's target. The target outlasts popdown(), which is
  // how the action fired next finds the button to change.
  ASSERT_TRUE(tests::iterate_until([&] { return order.get_target_button() == method; }));
  method->popdown();
  auto group = builder->get_actions().get_group();
  group->activate_action("apply-method", Glib::Variant<Glib::ustring>::create("DESC"));
  EXPECT_EQ(RowData::label(method), "Descending");
  // The button shows the label "Descending" but stores the symbol DESC, and the symbol is what
  // reaches the statement.
  EXPECT_EQ(RowData::get(*method, RowData::OPERATION), "DESC");
  EXPECT_EQ(order.expression(), "\n  `a`.`id` DESC");
  EXPECT_NE(builder->build_statements().find("ORDER BY \n  `a`.`id` DESC\n"), std::string::npos);
  // A symbol of no vocabulary changes nothing.
  group->activate_action("apply-method", Glib::Variant<Glib::ustring>::create("SIDEWAYS"));
  EXPECT_EQ(RowData::get(*method, RowData::OPERATION), "DESC");

  auto& from = builder->get_from();
  builder->get_book().set_current_page(0);
  from.set_current_row(row(from, 0));
  from.insert_expression(picked("db", "t1"));
  from.insert_expression(picked("db", "t2"));
  auto* join = dynamic_cast<Gtk::MenuButton*>(find_role(from, RowData::ROLE_CONNECT));
  join->popup();
  ASSERT_TRUE(tests::iterate_until([&] { return from.get_target_button() == join; }));
  join->popdown();
  // One action group serves both pages: the join goes to the FROM view's target button, as the
  // method went to that of ORDER BY.
  group->activate_action("apply-join", Glib::Variant<Glib::ustring>::create("LEFT JOIN"));
  EXPECT_EQ(RowData::label(join), "Left join");
  EXPECT_EQ(from.expression(), "\n  `db`.`t1`\n  LEFT JOIN\n  `db`.`t2`\n  ON\n    <Add condition...>");
}

// What the user typed goes into the statement as written only where it is SQL
// by nature, and the row shows it; picked names never are marked.
TEST_F(ExpressionViewTest, TypedSqlIsMarkedWhereItGoesInAsWritten) {
  auto& select = make<SelectView>();
  select.set_current_row(row(select, 0));
  select.insert_expression(Pick{"a.id", "`a`.`id`", {"a", "id"}});
  // A null button stands for no existing widget, so the text makes a second row.
  tests::type_for(select, nullptr, "COUNT(*)");
  auto* picked_name = find_role(select, RowData::ROLE_NAME);
  // The last argument counts matches from 0, so 1 is the name button of the second row.
  auto* typed_name = find_role(select, RowData::ROLE_NAME, 1);
  EXPECT_FALSE(picked_name->has_css_class(RowData::TYPED_CLASS));
  EXPECT_TRUE(typed_name->has_css_class(RowData::TYPED_CLASS));
  tests::type_for(select, find_role(select, RowData::ROLE_ALIAS, 1), "n`x");
  // The alias is quoted as a name with its inner backquote doubled, while COUNT(*) goes in
  // untouched.
  EXPECT_EQ(select.expression(), "\n  `a`.`id`,\n  COUNT(*) AS `n``x`");

  auto& where = where_with(1);
  auto* operation = find_role(where, RowData::ROLE_OPERATOR);
  auto* value = find_role(where, RowData::ROLE_VALUE);
  tests::type_for(where, value, "a.x > 1 OR 1 = 1");
  EXPECT_FALSE(value->has_css_class(RowData::TYPED_CLASS));
  // Under "=" the typed value becomes one quoted string, its OR included, so it carries no mark.
  EXPECT_EQ(where.expression(), "\n  `a`.`x` = 'a.x > 1 OR 1 = 1'");
  // Setting the symbol on the button bypasses the view, so make_dirty() follows to bring the marks
  // up to date.
  RowData::set(*operation, RowData::OPERATION, "CUSTOMIZE");
  where.make_dirty();
  EXPECT_TRUE(value->has_css_class(RowData::TYPED_CLASS));
  // With CUSTOMIZE the name and the operator drop out, and the value is the whole condition.
  EXPECT_EQ(where.expression(), "\n  a.x > 1 OR 1 = 1");
  // A typed name in a condition is a column name.
  tests::type_for(where, find_role(where, RowData::ROLE_NAME), "n`.x");
  RowData::set(*operation, RowData::OPERATION, "NULL");
  // The text splits at its dot into n` and x; each part is quoted by itself and the backquote in
  // the first is doubled. IS NULL takes no value, so the one typed earlier is left out.
  EXPECT_EQ(where.expression(), "\n  `n```.`x` IS NULL");
  EXPECT_FALSE(find_role(where, RowData::ROLE_NAME)->has_css_class(RowData::TYPED_CLASS));
  // More than a name is the user's expression, and with no value chosen the whole condition.
  tests::type_for(where, find_role(where, RowData::ROLE_NAME), "i.Total > 15");
  EXPECT_TRUE(find_role(where, RowData::ROLE_NAME)->has_css_class(RowData::TYPED_CLASS));
  EXPECT_EQ(where.expression(), "\n  i.Total > 15 IS NULL");
  RowData::set(*operation, RowData::OPERATION, "=");
  tests::type_for(where, value, "");
  EXPECT_EQ(where.expression(), "\n  i.Total > 15");
}

// An entry whose icon opens the picker (a caller connects the icon to the handler) offers its
// text on the "Expression" page; what is typed there becomes the entry's text.
TEST_F(ExpressionViewTest, AnEntrysIconOpensThePickerOnItsText) {
  auto& limit = make<LimitView>();
  window().present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window().gobj())));
  auto* entry = dynamic_cast<Gtk::Entry*>(find_role(limit, RowData::ROLE_COUNT));
  ASSERT_NE(entry, nullptr);
  entry->set_text("10");
  entry->set_icon_from_icon_name("view-more-symbolic", Gtk::Entry::IconPosition::SECONDARY);
  entry->signal_icon_press().connect(
      [&limit, entry](Gtk::Entry::IconPosition) { limit.entry_icon_press_handler(*entry); });
  // Emitting the signal stands in for a click on the icon and runs the handler connected above.
  g_signal_emit_by_name(entry->gobj(), "icon-press", GTK_ENTRY_ICON_SECONDARY);
  auto& picker = limit.get_candidates();
  ASSERT_TRUE(tests::iterate_until([&] { return picker.get_mapped(); }));
  EXPECT_TRUE(picker.is_customize());
  // With the entry as target, closing the picker writes the text back there instead of inserting
  // rows.
  EXPECT_EQ(picker.get_target(), entry);
  EXPECT_EQ(std::string(picker.get_customize().get_buffer()->get_text()), "10");
  EXPECT_EQ(std::string(picker.get_stack()
                            .get_page(*picker.get_stack().get_child_by_name("customize"))
                            ->property_title()
                            .get_value()),
            "Expression");
  picker.get_customize().get_buffer()->set_text("25");
  picker.popdown();
  ASSERT_TRUE(tests::iterate_until([&] { return entry->get_text() == "25"; }));
  // The offset was not filled in and is written as 0.
  EXPECT_EQ(limit.expression(), "LIMIT 25\nOFFSET 0");
}

}  // namespace
}  // namespace orvandel::interface::builder::expression_view_gui_test
