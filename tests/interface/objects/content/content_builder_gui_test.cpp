/*
 * Checks that the bar for columns, conditions and sort order turns the state of its widgets into
 * the right pieces of SQL. The fixture gives it a table with two columns, code and title_text, and
 * a connection that the tests never open. Each test changes checks, row widgets or actions and
 * then reads the text back through get_columns, get_wheres and get_orders.
 */
#include "interface/objects/content/content_builder.hpp"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/window.h>

#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::content_builder_gui_test {
namespace {

// The window owns the bar as a managed child, so m_bar is a borrowed pointer that is good only
// until TearDown resets the window.
class ContentBuilderTest : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    auto table = orvandel::model::meta::MetaTable::create();
    for (const char* name : {"code", "title_text"}) {
      auto column = orvandel::model::meta::MetaColumn::create();
      column->set_name(name);
      table->get_columns().push_back(column);
    }
    m_window = std::make_unique<Gtk::Window>();
    m_bar = Gtk::make_managed<ContentBuilder>();
    m_window->set_child(*m_bar);
    m_bar->initialize(vossa::supports::database::mysql::MySQLConnection::create(), table);
  }
  void TearDown() override {
    // The window goes first, so its widgets are destroyed before the base fixture is torn down.
    m_window.reset();
    tests::GuiTest::TearDown();
  }
  // The flow box wraps each check in a child of its own, hence the second get_child. Indexes
  // follow the table's columns: 0 is code and 1 is title_text.
  Gtk::CheckButton& column_check(int index) {
    return *dynamic_cast<Gtk::CheckButton*>(m_bar->get_flowbox_column().get_child_at_index(index)->get_child());
  }

  std::unique_ptr<Gtk::Window> m_window;
  ContentBuilder* m_bar = nullptr;
};

TEST_F(ContentBuilderTest, ColumnsFollowTheChecks) {
  // No column checked reads as "*", while checking all of them gives the names written out.
  EXPECT_EQ(m_bar->get_columns(), "*");
  column_check(1).set_active(true);
  EXPECT_EQ(m_bar->get_columns(), "`title_text`");
  EXPECT_TRUE(m_bar->activate_action("contentbuilder.listbox-column-all"));
  EXPECT_EQ(m_bar->get_columns(), "`code`, `title_text`");
  EXPECT_TRUE(m_bar->activate_action("contentbuilder.listbox-column-none"));
  EXPECT_EQ(m_bar->get_columns(), "*");

  // New rows take the table's columns in turn.
  m_bar->add_where_condition();
  m_bar->add_where_condition();
  EXPECT_EQ(m_bar->get_where_widgets()[0]->column->get_label(), "code");
  // A button shows the name as it is: only a menu takes an underscore as a mnemonic.
  EXPECT_EQ(m_bar->get_where_widgets()[1]->column->get_label(), "title_text");
}

TEST_F(ContentBuilderTest, RowsBuildTheConditionAndOrder) {
  m_bar->add_where_condition();
  // Brackets count as rows, so the conditions sit at 0, 2 and 3. The first bracket added opens and
  // the second closes, as the text below shows.
  m_bar->add_where_bracket();
  m_bar->add_where_condition();
  m_bar->add_where_condition();
  m_bar->add_where_bracket();
  auto& rows = m_bar->get_where_widgets();
  ASSERT_EQ(rows.size(), 5u);
  // A row numbered past the last column takes the first one, never a made-up name.
  EXPECT_EQ(rows[2]->column->get_label(), "code");
  EXPECT_EQ(rows[3]->column->get_label(), "code");
  rows[2]->column->set_label("title_text");
  rows[0]->value->set_text("A1");
  rows[2]->value->set_text("x'y");
  tests::click(GTK_WIDGET(rows[2]->conjunction->gobj()));  // AND -> OR
  m_bar->set_operation(*rows[3], "NULL");
  // IS NULL takes no value, so the entry is switched off along with the choice.
  EXPECT_FALSE(rows[3]->value->get_sensitive());
  EXPECT_EQ(m_bar->get_wheres(), "`code` = 'A1' AND (`title_text` = 'x\\'y' OR `code` IS NULL)");

  // A custom condition goes in as typed and needs no column.
  m_bar->set_operation(*rows[0], "CUSTOMIZE");
  EXPECT_FALSE(rows[0]->column->get_sensitive());
  EXPECT_TRUE(rows[0]->value->get_sensitive());
  rows[0]->value->set_text("LENGTH(code) > 2");
  // Row 3 takes the OR in front of it along, so the parentheses are left with one condition.
  rows[3]->check->set_active(false);
  EXPECT_EQ(m_bar->get_wheres(), "LENGTH(code) > 2 AND (`title_text` = 'x\\'y')");

  m_bar->add_order_entry();
  m_bar->add_order_entry();
  m_bar->get_order_widgets()[1]->symbol = "DESC";
  // The entries take the two columns in turn, and the one without a direction is written as the
  // bare name.
  EXPECT_EQ(m_bar->get_orders(), "`code`, `title_text` DESC");

  EXPECT_TRUE(m_bar->activate_action("contentbuilder.listbox-where-delete-all"));
  // One row stays behind after everything is deleted, and it must not add a condition to the text.
  EXPECT_EQ(m_bar->get_where_widgets().size(), 1u);
  EXPECT_EQ(m_bar->get_wheres(), "");
  EXPECT_TRUE(m_bar->activate_action("contentbuilder.listbox-order-delete-all"));
  EXPECT_EQ(m_bar->get_orders(), "");
}

}  // namespace
}  // namespace orvandel::interface::objects::content_builder_gui_test
