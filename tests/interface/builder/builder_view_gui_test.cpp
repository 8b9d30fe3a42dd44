// The SELECT statements the builder writes, byte for byte, from rows set up as a user sets them up;
// each one then runs on the test server and gives the rows it asks for.
#include "interface/builder/builder_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/notebook.h>
#include <gtkmm/window.h>

#include "interface/builder/builder_actions.hpp"
#include "interface/builder/from_view.hpp"
#include "interface/builder/group_view.hpp"
#include "interface/builder/limit_view.hpp"
#include "interface/builder/order_view.hpp"
#include "interface/builder/select_view.hpp"
#include "interface/builder/where_view.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/builder/builder_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::builder::builder_view_gui_test {
namespace {

using tests::find_role;

// Each test calls fresh() for an empty builder on a shown window, fills its pages through start(),
// insert_expression(), type_for() and choose(), compares build_statements() with the exact text,
// and hands that text to run(). The tables and the connection are made once per test in SetUp, so
// a test that calls fresh() several times runs each statement against the same rows.
class BuilderTexts : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal assertion only leaves the function it stands in, so a failed base SetUp comes back
    // here as if it had worked; without this check the code below would go on without its server.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::ensure_gtk());
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    // The rows are picked so that wrong SQL gives wrong ids. Row 4 holds a quote, one backslash
    // (four in C++, two in SQL) and a percent sign; row 5 would match "50_" if the underscore
    // acted as a wildcard. In t2, ids 10 and 11 belong to t1 row 1 and id 12 to row 2, while 13
    // points to a missing row 9; t1 rows 3, 4 and 5 have no partner.
    sql("CREATE TABLE t1 (id INT PRIMARY KEY, name VARCHAR(40));"
        "INSERT INTO t1 VALUES (1, 'bolt'), (2, 'nut'), (3, 'gear'), (4, 'O''Brien \\\\ 50% off'), (5, 'O''Brien 50x');"
        "CREATE TABLE t2 (id INT PRIMARY KEY, t1_id INT, qty INT);"
        "INSERT INTO t2 VALUES (10, 1, 5), (11, 1, 7), (12, 2, 1), (13, 9, 2);");
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), log.uuid()), nullptr);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 500);
  }
  void TearDown() override {
    // The window goes first because it holds the builder, which works on the connection closed
    // next. This also runs after a SetUp that stopped early, hence the null check on the
    // connection.
    window.reset();
    if (connection) connection->close();
    ServerTest::TearDown();
  }

  // A builder untouched but for its connection.
  BuilderView& fresh() {
    // The window owns the managed builder, and setting a new child drops the previous one.
    // References to a builder or its pages taken before another call of fresh() must not be used
    // after it.
    builder = Gtk::make_managed<BuilderView>();
    window->set_child(*builder);
    builder->initialize(connection);
    window->present();
    // The pickers open over the window and take their place from it.
    EXPECT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
    return *builder;
  }
  std::string db() const { return "`" + database() + "`"; }
  // The pick carries a label, the SQL to write and the bare name parts: for t1 in database d these
  // are d.t1, `d`.`t1` and {d, t1}. The label has no quotes, so a statement built from it by
  // mistake fails the text comparison.
  Pick entity(const std::string& table) const {
    return Pick{database() + "." + table, db() + ".`" + table + "`", {database(), table}};
  }
  // The qualifier is the alias given on the FROM page, so column("a", "id") is written as `a`.`id`
  // and runs only if some entity there is called a.
  static Pick column(const std::string& qualifier, const std::string& name) {
    return Pick{qualifier + "." + name, "`" + qualifier + "`.`" + name + "`", {qualifier, name}};
  }
  // Makes the first row current, as a page needs before expressions are inserted into it. The page
  // must have at least one row, since front() of an empty list is undefined.
  static void start(ExpressionView& view) { view.set_current_row(view.rows().front()); }
  // Chooses `symbol` from the menu of `button` (operator, join or method), as a user does.
  void choose(ExpressionView& view, Gtk::Widget* button, const char* action, const char* symbol) {
    auto* menu = dynamic_cast<Gtk::MenuButton*>(button);
    // A failure here leaves only choose(); the calling test goes on and then also fails on the
    // statement text.
    ASSERT_NE(menu, nullptr);
    // The commands act on the page shown, as the page of a menu a user opens is.
    builder->get_book().set_current_page(builder->get_book().page_num(*view.get_parent()));
    // The action below carries only the symbol and not the button it is meant for. So the menu is
    // opened and the main loop run until the view names this button as its target; activating the
    // action earlier could change another row or none.
    menu->popup();
    ASSERT_TRUE(tests::iterate_until([&] { return view.get_target_button() == menu; }));
    menu->popdown();
    builder->get_actions().get_group()->activate_action(action, Glib::Variant<Glib::ustring>::create(symbol));
  }
  // FROM t1 a.
  void from_t1() {
    auto& from = builder->get_from();
    start(from);
    from.insert_expression(entity("t1"));
    tests::type_for(from, find_role(from, RowData::ROLE_ALIAS), "a");
  }
  // FROM t1 a, then t2 b joined by `join` on `condition` (typed; none for the comma join).
  void from_two(const char* join, const std::string& condition) {
    // The search for the second alias starts at row 2, because from row 0 it would find the alias
    // of t1 again. The join button and the ON condition are the first of their roles, so they need
    // no offset.
    auto& from = builder->get_from();
    start(from);
    from.insert_expression(entity("t1"));
    from.insert_expression(entity("t2"));
    tests::type_for(from, find_role(from, RowData::ROLE_ALIAS), "a");
    tests::type_for(from, find_role(from, RowData::ROLE_ALIAS, 2), "b");
    choose(from, find_role(from, RowData::ROLE_CONNECT), "apply-join", join);
    if (!condition.empty()) tests::type_for(from, find_role(from, RowData::ROLE_CONDITION), condition);
  }
  // The first column of every row of `statement` as the server returns it.
  std::vector<std::string> run(const std::string& statement) {
    // Only column 0 is kept, so a test puts the column it checks first in its select list, or
    // relies on id being the first column of t1 under "*". SQL NULL becomes the text "NULL" to
    // stay apart from an empty string.
    std::vector<std::string> values;
    try {
      auto rows = connection->execute_as_model(statement);
      for (guint row = 0; row < rows->get_n_rows(); ++row)
        values.emplace_back(rows->get_text_at(0, row).value_or("NULL"));
    } catch (const Glib::Error& error) {
      // The failure is recorded here because the empty list returned after an error would
      // otherwise pass in cases that expect no rows.
      ADD_FAILURE() << statement << "\n" << error.what();
    }
    return values;
  }

  tests::ServerLog log;
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<Gtk::Window> window;
  // Not owned: it points to the child of the window and is null until the first fresh().
  BuilderView* builder = nullptr;
};

using Values = std::vector<std::string>;

TEST_F(BuilderTexts, SelectListsWithAndWithoutDistinct) {
  auto& view = fresh();
  // With nothing chosen the select list falls back to "*" and FROM stays empty. This text is
  // compared only and never run, as it is no complete statement.
  EXPECT_EQ(view.build_statements(), "SELECT \n  * \nFROM  \n");

  view.get_book().set_current_page(1);
  view.get_actions().get_group()->activate_action("toggle-distinct");
  from_t1();
  EXPECT_EQ(view.build_statements(), "SELECT DISTINCT\n  * \nFROM \n  " + db() + ".`t1` `a` \n");
  // DISTINCT drops nothing here, since the primary key is part of "*" and makes all five rows
  // differ.
  EXPECT_EQ(run(view.build_statements()).size(), 5u);

  auto& select = view.get_select();
  start(select);
  select.insert_expression(column("a", "id"));
  select.insert_expression(column("a", "name"));
  // The first alias widget belongs to the first column, so only `a`.`id` gets AS `x` and
  // `a`.`name` stays without an alias.
  tests::type_for(select, find_role(select, RowData::ROLE_ALIAS), "x");
  const std::string text = view.build_statements();
  EXPECT_EQ(text, "SELECT DISTINCT\n  `a`.`id` AS `x`,\n  `a`.`name` \nFROM \n  " + db() + ".`t1` `a` \n");
  EXPECT_EQ(run(text), (Values{"1", "2", "3", "4", "5"}));
  // The pane shows what the pages say.
  EXPECT_EQ(view.get_statement().get_text(), text);
}

TEST_F(BuilderTexts, JoinsWriteTheirOnConditionAfterTheEntityTheyJoin) {
  struct Case {
    const char* join;
    const char* written;
    Values ids;
  };
  // The inner join keeps the three matching rows. The left join adds t1 rows 3, 4 and 5, whose
  // b.id is NULL; the right join adds id 13, whose t1_id 9 matches nothing.
  const std::vector<Case> cases = {
      {"INNER JOIN", "\n  INNER JOIN", {"10", "11", "12"}},
      {"LEFT JOIN", "\n  LEFT JOIN", {"10", "11", "12", "NULL", "NULL", "NULL"}},
      {"RIGHT JOIN", "\n  RIGHT JOIN", {"10", "11", "12", "13"}},
  };
  for (const auto& each : cases) {
    auto& view = fresh();
    from_two(each.join, "a.id = b.t1_id");
    auto& select = view.get_select();
    start(select);
    select.insert_expression(column("b", "id"));
    auto& order = view.get_order();
    start(order);
    order.insert_expression(column("b", "id"));
    const std::string text = view.build_statements();
    EXPECT_EQ(text, "SELECT \n  `b`.`id` \nFROM \n  " + db() + ".`t1` `a`" + each.written + "\n  " + db() +
                        ".`t2` `b`\n  ON\n    a.id = b.t1_id \nORDER BY \n  `b`.`id`\n");
    auto ids = run(text);
    // MySQL puts NULL first in ascending order, while the expected lists have it last. A "NULL" on
    // the left is never less, not even than another "NULL", which keeps the ordering valid for
    // std::sort. Comparing ids as text works because they all have two digits.
    std::sort(ids.begin(), ids.end(), [](const std::string& x, const std::string& y) {
      return x == "NULL" ? false : y == "NULL" ? true : x < y;
    });
    EXPECT_EQ(ids, each.ids) << each.join;
  }

  // The comma joins without ON: the comma follows the first entity and its alias directly.
  auto& view = fresh();
  from_two(",", "");
  const std::string text = view.build_statements();
  EXPECT_EQ(text, "SELECT \n  * \nFROM \n  " + db() + ".`t1` `a`,\n  " + db() + ".`t2` `b` \n");
  // Without a condition each of the 5 rows of t1 meets each of the 4 rows of t2, which makes 20.
  EXPECT_EQ(run(text).size(), 20u);
}

// The two conditions are first joined directly, then put into a group that a third one follows, so
// the same rows are checked at two bracket levels.
TEST_F(BuilderTexts, ConditionsWithConnectorsAndGroupsQuoteNamesAndValues) {
  auto& view = fresh();
  from_t1();
  auto& where = view.get_where();
  // Untouched, the WHERE page writes nothing.
  EXPECT_EQ(view.build_statements().find("WHERE"), std::string::npos);

  start(where);
  where.insert_expression(column("a", "id"));
  where.insert_expression(column("a", "name"));
  tests::type_for(where, find_role(where, RowData::ROLE_VALUE), "1");
  tests::type_for(where, find_role(where, RowData::ROLE_VALUE, 1), "gear");
  // A connector that nobody clicks writes AND, as the one behind the group does below; this click
  // turns the first into OR.
  tests::click(GTK_WIDGET(find_role(where, RowData::ROLE_CONNECT)->gobj()));
  std::string text = view.build_statements();
  EXPECT_EQ(text,
            "SELECT \n  * \nFROM \n  " + db() + ".`t1` `a` \nWHERE \n  `a`.`id` = '1' OR\n  `a`.`name` = 'gear' \n");
  EXPECT_EQ(run(text), (Values{"1", "3"}));

  // Both conditions in a bracket group, which a third condition follows.
  where.get_listbox().select_row(*where.rows()[0]);
  where.get_listbox().select_row(*where.rows()[1]);
  where.set_current_row(where.rows()[1]);
  where.group_rows();
  where.set_current_row(where.rows()[3]);
  where.insert_expression(column("a", "id"));
  // Grouping has put a bracket row before and after the two conditions: the rows are now "(", id,
  // name, ")" and the new condition at index 4. The typed "1,x'y" is split at the comma into two
  // literals, and the quote inside the second is escaped.
  choose(where, find_role(where, RowData::ROLE_OPERATOR, 4), "apply-inner", "!IN");
  tests::type_for(where, find_role(where, RowData::ROLE_VALUE, 4), "1,x'y");
  text = view.build_statements();
  EXPECT_EQ(text, "SELECT \n  * \nFROM \n  " + db() +
                      ".`t1` `a` \nWHERE \n  (\n    `a`.`id` = '1' OR\n    `a`.`name` = 'gear'\n  ) AND\n  `a`.`id` "
                      "NOT IN ('1', 'x\\'y') \n");
  // The group lets ids 1 and 3 through, and NOT IN then removes 1.
  EXPECT_EQ(run(text), (Values{"3"}));
}

// A value holding quotes, a backslash and "%" is matched literally by "contains"; "between" takes
// each bound as a literal of its own.
TEST_F(BuilderTexts, ValuesAreLiteralsAndPatternsMatchThemLiterally) {
  struct Case {
    const char* symbol;
    std::string value;
    std::string condition;
    Values ids;
  };
  // Patterns are escaped twice, once for LIKE and once for the string literal: the single
  // backslash in the value becomes two and then four, and its "%" becomes "\\%" in the SQL. Only
  // the "%" added by the operator stays a wildcard. PREFIX finds nothing because "50_" must not
  // match "50x". The upper BETWEEN bound stays one string, which MySQL compares with the integer
  // id as 3. NULL drops the typed value.
  const std::vector<Case> cases = {
      {"CONTAINS", "O'Brien \\ 50%", "`a`.`name` LIKE '%O\\'Brien \\\\\\\\ 50\\\\%%'", {"4"}},
      {"PREFIX", "O'Brien 50_", "`a`.`name` LIKE 'O\\'Brien 50\\\\_%'", {}},
      {"BETWEEN", "2,3' OR '1'='1", "`a`.`id` BETWEEN '2' AND '3\\' OR \\'1\\'=\\'1'", {"2", "3"}},
      {"NULL", "ignored", "`a`.`name` IS NULL", {}},
  };
  for (const auto& each : cases) {
    auto& view = fresh();
    from_t1();
    auto& where = view.get_where();
    start(where);
    where.insert_expression(column("a", std::string(each.symbol) == "BETWEEN" ? "id" : "name"));
    choose(where, find_role(where, RowData::ROLE_OPERATOR), "apply-inner", each.symbol);
    tests::type_for(where, find_role(where, RowData::ROLE_VALUE), each.value);
    const std::string text = view.build_statements();
    EXPECT_EQ(text, "SELECT \n  * \nFROM \n  " + db() + ".`t1` `a` \nWHERE \n  " + each.condition + " \n");
    EXPECT_EQ(run(text), each.ids) << each.symbol;
  }
}

// Fills all the pages in one statement to fix the order of the clauses, then changes only the
// limit entries, so each later text is the same head with another ending.
TEST_F(BuilderTexts, GroupHavingOrderAndLimit) {
  auto& view = fresh();
  from_two("INNER JOIN", "a.id = b.t1_id");
  auto& select = view.get_select();
  start(select);
  select.insert_expression(column("a", "name"));
  select.insert_expression(Pick{"SUM(b.qty)", "SUM(`b`.`qty`)", {"b", "qty"}});
  auto& group = view.get_group();
  start(group);
  group.insert_expression(column("a", "name"));
  group.insert_expression(column("a", "id"));
  auto& having = view.get_having();
  start(having);
  having.insert_expression(Pick{"SUM(b.qty)", "SUM(`b`.`qty`)", {"b", "qty"}});
  having.insert_expression(column("a", "name"));
  // This changes the first operator, the one of the sum; the name condition keeps the "=" it
  // started with.
  choose(having, find_role(having, RowData::ROLE_OPERATOR), "apply-inner", ">");
  tests::type_for(having, find_role(having, RowData::ROLE_VALUE), "0");
  tests::type_for(having, find_role(having, RowData::ROLE_VALUE, 1), "nut");
  tests::click(GTK_WIDGET(find_role(having, RowData::ROLE_CONNECT)->gobj()));
  auto& order = view.get_order();
  start(order);
  order.insert_expression(column("a", "id"));
  order.insert_expression(column("a", "name"));
  choose(order, find_role(order, RowData::ROLE_METHOD), "apply-method", "DESC");
  auto& limit = view.get_limit();
  // The limit page has not been touched yet, so the head ends after ORDER BY. `a`.`name` has no
  // sort word because DESC was chosen for the first row only.
  const std::string head =
      "SELECT \n  `a`.`name`,\n  SUM(`b`.`qty`) \nFROM \n  " + db() + ".`t1` `a`\n  INNER JOIN\n  " + db() +
      ".`t2` `b`\n  ON\n    a.id = b.t1_id \nGROUP BY \n  `a`.`name`,\n  `a`.`id` \n" +
      "HAVING \n  SUM(`b`.`qty`) > '0' OR\n  `a`.`name` = 'nut'\n \n" + "ORDER BY \n  `a`.`id` DESC,\n  `a`.`name`\n";
  EXPECT_EQ(view.build_statements(), head);
  // The sums are 5 + 7 = 12 for bolt and 1 for nut, so both pass HAVING; id DESC puts nut (2)
  // before bolt (1).
  EXPECT_EQ(run(head), (Values{"nut", "bolt"}));

  // A count that is no number reads 1000, an empty offset 0; an empty count 0.
  limit.get_entry(RowData::ROLE_COUNT)->set_text(" abc ");
  EXPECT_EQ(view.build_statements(), head + "LIMIT 1000\nOFFSET 0\n");
  EXPECT_EQ(run(view.build_statements()).size(), 2u);
  limit.get_entry(RowData::ROLE_COUNT)->set_text("1");
  // The offset reads as 0, not as hexadecimal 16, so the single row returned is still the first
  // one, nut.
  limit.get_entry(RowData::ROLE_OFFSET)->set_text("0x10");
  EXPECT_EQ(view.build_statements(), head + "LIMIT 1\nOFFSET 0\n");
  EXPECT_EQ(run(view.build_statements()), (Values{"nut"}));
  limit.get_entry(RowData::ROLE_COUNT)->set_text("");
  limit.get_entry(RowData::ROLE_OFFSET)->set_text("1");
  EXPECT_EQ(view.build_statements(), head + "LIMIT 0\nOFFSET 1\n");
  EXPECT_TRUE(run(view.build_statements()).empty());
}

// An entity typed with its alias and a condition typed whole are the user's SQL: they go in as
// typed, the alias qualifies the columns the other pages offer, and the statement runs.
TEST_F(BuilderTexts, TypedEntitiesAndConditionsAreTheUsersSql) {
  auto& view = fresh();
  auto& from = view.get_from();
  start(from);
  // A null widget stands for the "+" of the current row, so the text becomes a new entity instead
  // of changing an existing one.
  tests::type_for(from, nullptr, database() + ".t1 i");
  const auto mapping = from.get_entity_mapping();
  // Must be fatal, because the lines below index the first element.
  ASSERT_EQ(mapping.size(), 1u);
  EXPECT_EQ(mapping[0].schema, database());
  EXPECT_EQ(mapping[0].table, "t1");
  EXPECT_EQ(mapping[0].alias, "i");
  auto& where = view.get_where();
  start(where);
  tests::type_for(where, nullptr, "i.id > 3");
  const std::string statement = view.build_statements();
  // The typed name appears without backquotes, unlike a picked entity, which shows that it was not
  // rewritten.
  EXPECT_NE(statement.find("\n  " + database() + ".t1 i"), std::string::npos) << statement;
  EXPECT_NE(statement.find("\n  i.id > 3"), std::string::npos) << statement;
  EXPECT_EQ(run(statement), (Values{"4", "5"}));
}

}  // namespace
}  // namespace orvandel::interface::builder::builder_view_gui_test
