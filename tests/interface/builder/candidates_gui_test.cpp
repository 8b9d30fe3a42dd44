// The picker's lists read from the test server, what it hands over for the chosen rows, and when
// it says it completed; the entity tree and what a drag out of it carries.
#include "interface/builder/candidates.hpp"

#include <adwaita.h>

#include <gtest/gtest.h>
#include <gtkmm/bitset.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>
#include <functional>

#include "interface/builder/entity_view.hpp"
#include "interface/builder/where_view.hpp"
#include "tests/interface/builder/builder_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::builder::candidates_gui_test {
namespace {

using Texts = std::vector<std::string>;

class Picker : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::ensure_gtk());
    sql("CREATE TABLE orders (id INT PRIMARY KEY, qty INT, note VARCHAR(40));"
        "INSERT INTO orders VALUES (1, 2, 'plain'), (2, 5, 'x'' OR ''1''=''1'), (3, 1, NULL);"
        "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
        "CREATE VIEW v_orders AS SELECT id FROM orders;");
    window = std::make_unique<Gtk::Window>();
    button = Gtk::make_managed<Gtk::MenuButton>();
    window->set_child(*button);
  }
  void TearDown() override {
    if (picker) button->unset_popover();
    picker.reset();
    entities.reset();
    window.reset();
    if (connection) connection->close();
    if (!extra.empty()) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + extra + "`");
    ServerTest::TearDown();
  }

  // A picker on a connection that opens `initial`.
  Candidates& open_picker(bool from, const std::string& initial) {
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), initial, log.uuid()), nullptr);
    picker = std::make_unique<Candidates>();
    picker->initialize(connection, from);
    button->set_popover(*picker);
    picker->signal_completed().connect([this](Gtk::Widget* target) {
      ++completed;
      completed_target = target;
    });
    return *picker;
  }
  void wait(const Candidates& candidates) {
    ASSERT_TRUE(tests::iterate_until([&] { return !candidates.is_loading(); }, std::chrono::seconds(20)));
  }
  void select(Candidates& candidates, const std::string& text, std::size_t skip = 0) {
    const auto rows = candidates.get_row_texts();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == text && skip-- == 0) {
        candidates.get_selection().select_item(static_cast<guint>(i), false);
        return;
      }
    ADD_FAILURE() << "no row " << text;
  }
  static Texts labels(const std::vector<Pick>& picks) {
    Texts texts;
    for (const auto& pick : picks) texts.push_back(pick.label + " = " + pick.sql);
    return texts;
  }
  std::string db() const { return "`" + database() + "`"; }

  tests::ServerLog log;
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<Gtk::Window> window;
  Gtk::MenuButton* button = nullptr;
  std::unique_ptr<Candidates> picker;
  std::unique_ptr<EntityView> entities;
  std::string extra;
  int completed = 0;
  Gtk::Widget* completed_target = nullptr;
};

// MySQL names with "temp" or "toast" in them are ordinary names: a database named like
// "attempts" lists its tables, views after tables.
TEST_F(Picker, TheEntityListShowsTheSchemaWithItsTablesThenItsViews) {
  extra = "ot_attempts_toast_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(account(), "",
                                "DROP DATABASE IF EXISTS `" + extra + "`; CREATE DATABASE `" + extra +
                                    "`; CREATE TABLE `" + extra + "`.`b` (id INT); CREATE TABLE `" + extra +
                                    "`.`a.b` (id INT); CREATE VIEW `" + extra + "`.`a` AS SELECT 1 AS one;")
                  .ok);
  auto& candidates = open_picker(true, extra);
  candidates.load_entities();
  wait(candidates);
  // The other databases follow, closed.
  const Texts rows = candidates.get_row_texts();
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(Texts(rows.begin(), rows.begin() + 4), (Texts{extra, "a.b", "b", "a"}));
  select(candidates, "a.b");
  select(candidates, "a");
  // A name with a dot stays one name.
  EXPECT_EQ(labels(candidates.get_picks()),
            (Texts{extra + ".a.b = `" + extra + "`.`a.b`", extra + ".a = `" + extra + "`.`a`"}));
  EXPECT_EQ(candidates.get_expression(), extra + ".a.b," + extra + ".a");
}

// The builder lists the worksheet's database first and open, every other database of the server
// closed below it, read when opened; Enter on a row picks it and closes the list.
TEST_F(Picker, TheWorksheetsDatabaseComesFirstAndEveryOtherOneOpens) {
  extra = "ot_builder_other_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(account(), "",
                                "DROP DATABASE IF EXISTS `" + extra + "`; CREATE DATABASE `" + extra +
                                    "`; CREATE TABLE `" + extra + "`.`invoice` (total INT);")
                  .ok);
  auto& candidates = open_picker(true, database());
  candidates.set_database(extra);
  candidates.load_entities();
  wait(candidates);
  Texts rows = candidates.get_row_texts();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(Texts(rows.begin(), rows.begin() + 2), (Texts{extra, "invoice"}));
  auto at = std::find(rows.begin(), rows.end(), database());
  ASSERT_NE(at, rows.end());
  const auto position = static_cast<guint>(at - rows.begin());
  // The profile's database is closed until the user opens it.
  EXPECT_TRUE(at + 1 == rows.end() || *(at + 1) != "items");
  auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(candidates.get_selection().get_object(position));
  ASSERT_TRUE(row);
  row->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until(
      [&] {
        const auto now = candidates.get_row_texts();
        return now.size() > position + 4 && now[position + 1] == "items";
      },
      std::chrono::seconds(20)));
  rows = candidates.get_row_texts();
  EXPECT_EQ(Texts(rows.begin() + position, rows.begin() + position + 4),
            (Texts{database(), "items", "orders", "v_orders"}));

  // Enter (the list's activation) on a table picks it and closes the list.
  window->present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
  candidates.set_autohide(false);
  candidates.reset("", "");
  candidates.start(button, "", false);
  button->popup();
  ASSERT_TRUE(tests::iterate_until([&] { return candidates.get_mapped(); }));
  struct Shot : tests::GuiTest {
    using GuiTest::save_png;
    void TestBody() override {}
  };
  EXPECT_FALSE(Shot::save_png(candidates, "builder_picker_databases").empty());
  auto* list = candidates.get_stack().get_child_by_name("candidate");
  ASSERT_NE(list, nullptr);
  // The column view's inner list answers the keys.
  std::function<GtkWidget*(GtkWidget*)> inner_list = [&](GtkWidget* widget) -> GtkWidget* {
    if (GTK_IS_LIST_VIEW(widget)) return widget;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (auto* found = inner_list(child)) return found;
    return nullptr;
  };
  GtkWidget* inner = inner_list(GTK_WIDGET(list->gobj()));
  ASSERT_NE(inner, nullptr);
  gtk_widget_activate_action(inner, "list.activate-item", "u", position + 2);
  ASSERT_TRUE(tests::iterate_until([&] { return completed == 1; }));
  EXPECT_FALSE(candidates.get_mapped());
  EXPECT_EQ(labels(candidates.get_picks()), (Texts{database() + ".orders = " + db() + ".`orders`"}));
}

TEST_F(Picker, ColumnListsQualifyByAliasAndWrapAggregates) {
  auto& candidates = open_picker(false, database());
  candidates.load_columns_with_alias(
      {{database() + ".orders", database(), "orders", "o"}, {database() + ".items", database(), "items", ""}}, true);
  wait(candidates);
  EXPECT_EQ(candidates.get_row_texts(), (Texts{"All columns(*)", "o", "id", "qty", "note", "items", "id", "name"}));
  candidates.start(nullptr, "", true);
  select(candidates, "qty");
  select(candidates, "name");
  EXPECT_EQ(labels(candidates.get_picks()), (Texts{"o.qty = `o`.`qty`", "items.name = `items`.`name`"}));
  candidates.get_combo_aggregate().set_selected(1);
  EXPECT_EQ(candidates.get_expression(), "SUM(o.qty),SUM(items.name)");
  EXPECT_EQ(labels(candidates.get_picks()).front(), "SUM(o.qty) = SUM(`o`.`qty`)");
  // The middle click sends the names as SQL to the customize page, one a line.
  candidates.send_to_customize();
  EXPECT_TRUE(candidates.is_customize());
  EXPECT_EQ(std::string(candidates.get_customize().get_buffer()->get_text()), "SUM(`o`.`qty`),\nSUM(`items`.`name`)");
  EXPECT_TRUE(candidates.get_picks().empty());
  EXPECT_EQ(candidates.get_expression(), "SUM(`o`.`qty`),SUM(`items`.`name`)");

  // Without the aggregate box no aggregate applies; the all-columns item is the star.
  candidates.reset("", "");
  candidates.start(nullptr, "", false);
  candidates.get_combo_aggregate().set_selected(5);
  select(candidates, "All columns(*)");
  EXPECT_EQ(labels(candidates.get_picks()), (Texts{"* = *"}));
  candidates.start(nullptr, "", true);
  EXPECT_EQ(labels(candidates.get_picks()), (Texts{"COUNT(*) = COUNT(*)"}));
}

// A value read from a table is data: what the picker hands over for it is a literal.
TEST_F(Picker, ValuesAreOfferedAsLiterals) {
  auto& candidates = open_picker(false, database());
  candidates.load_values_with_alias(database(), database(), "orders", "note", 10);
  wait(candidates);
  EXPECT_EQ(candidates.get_row_texts(), (Texts{"plain", "x' OR '1'='1", ""}));
  select(candidates, "x' OR '1'='1");
  EXPECT_EQ(labels(candidates.get_picks()), (Texts{"x' OR '1'='1 = 'x\\' OR \\'1\\'=\\'1'"}));

  // Picked for a condition's value, it stays a literal even under "Customize", which takes only
  // what the user typed as SQL.
  Gtk::Window holder;
  auto* where = Gtk::make_managed<WhereView>();
  holder.set_child(*where);
  where->initialize(connection, false);
  where->set_current_row(where->rows().front());
  where->insert_expression(Pick{"note", "`note`", {"note"}});
  auto* value = tests::find_role(*where, RowData::ROLE_VALUE);
  auto& own = where->get_candidates();
  own.load_values_with_alias(database(), database(), "orders", "note", 10);
  wait(own);
  own.reset("", "");
  own.start(value, "", false);
  select(own, "x' OR '1'='1");
  where->value_completed_handler(value);
  RowData::set(*tests::find_role(*where, RowData::ROLE_OPERATOR), RowData::OPERATION, "CUSTOMIZE");
  EXPECT_EQ(where->expression(), "\n  'x\\' OR \\'1\\'=\\'1'");
}

TEST_F(Picker, ClosingCompletesOnlyWhenSomethingWasChosenOrTyped) {
  auto& candidates = open_picker(false, database());
  candidates.load_columns_with_alias({{database() + ".orders", database(), "orders", "o"}}, false);
  wait(candidates);
  // Other tests' windows on the same display take the focus, which would close the list on its own.
  candidates.set_autohide(false);
  window->present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
  auto close = [&](auto&& change) {
    candidates.reset("", "");
    candidates.start(button, "", false);
    button->popup();
    EXPECT_TRUE(tests::iterate_until([&] { return candidates.get_mapped(); }));
    change();
    const int before = completed;
    candidates.popdown();
    // The answer follows the close on the main loop; then time for a second one, which must not come.
    EXPECT_TRUE(tests::iterate_until([&] { return !candidates.get_mapped(); }));
    tests::settle();
    tests::iterate_for(std::chrono::milliseconds(50));
    return completed - before;
  };
  EXPECT_EQ(close([] {}), 0);
  // Typed text completes, without its line breaks.
  EXPECT_EQ(close([&] {
              candidates.get_stack().set_visible_child("customize");
              candidates.get_customize().get_buffer()->set_text("a = 1\nOR b = 2");
            }),
            1);
  EXPECT_EQ(completed_target, button);
  EXPECT_EQ(candidates.get_expression(), "a = 1OR b = 2");
  // Text changed while the list shows and nothing is chosen: there is nothing to hand over.
  EXPECT_EQ(close([&] { candidates.get_customize().get_buffer()->set_text("x"); }), 1);
  EXPECT_EQ(candidates.get_expression(), "Unknown");
  EXPECT_TRUE(candidates.get_picks().empty());
  // Escape closes like any other road.
  EXPECT_EQ(close([&] {
              select(candidates, "qty");
              EXPECT_TRUE(tests::press_key(GTK_WIDGET(candidates.gobj()), GDK_KEY_Escape));
            }),
            1);
  EXPECT_EQ(candidates.get_expression(), "o.qty");
}

TEST_F(Picker, AFailedListShowsTheErrorAndStaysEmpty) {
  auto& candidates = open_picker(true, database());
  connection->close();
  connection.reset();
  candidates.load_entities();
  wait(candidates);
  EXPECT_TRUE(candidates.get_row_texts().empty());
  GtkWidget* box = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) box = GTK_WIDGET(window->gobj());
    return box != nullptr;
  }));
  EXPECT_EQ(std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(box))).rfind("Load table space failed: ", 0),
            0u);
  gtk_window_destroy(GTK_WINDOW(box));
}

TEST_F(Picker, TheEntityTreeDragsQuotedNamesOfItsTablesAndViews) {
  connection = vossa::supports::database::mysql::MySQLConnection::create();
  connection->open(tests::test_profile(account(), database(), log.uuid()), nullptr);
  entities = std::make_unique<EntityView>();
  entities->initialize(connection);
  ASSERT_TRUE(tests::iterate_until([&] { return !entities->is_loading(); }, std::chrono::seconds(20)));
  // The schema, then its tables and views.
  ASSERT_EQ(entities->get_selection().get_n_items(), 4u);
  entities->get_selection().select_item(0, false);
  EXPECT_EQ(entities->drag_text(), "");
  entities->get_selection().select_item(2, false);
  entities->get_selection().select_item(3, false);
  EXPECT_EQ(entities->drag_text(), db() + ".`orders`," + db() + ".`v_orders`");
}

}  // namespace
}  // namespace orvandel::interface::builder::candidates_gui_test
