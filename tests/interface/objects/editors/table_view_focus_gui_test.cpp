// Moves the keyboard focus through the designer's grid and presses through the display, so it runs
// alone.
// Tab goes from cell to cell as it went from entry to entry: the cell it reaches edits, the cell it
// leaves shows text again, a check box takes the space bar, and what is typed reaches the statement.
#include "interface/objects/editors/table_view.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/settings.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/query/query_view.hpp"
#include "marnel/meta/meta_column.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/stall_proxy.hpp"

namespace orvandel::interface::objects::table_view_focus_gui_test {
namespace {

using orvandel::model::meta::MetaColumn;

class TableViewFocus : public tests::EditorTest {
protected:
  // Moves the focus as Tab (or Shift+Tab) does.
  void tab(GtkDirectionType direction = GTK_DIR_TAB_FORWARD) {
    g_signal_emit_by_name(m_workspace->window().gobj(), "move-focus", direction);
  }
  // The editable that has the keyboard, or null.
  GtkEditable* focused_editable() {
    auto* focus = m_workspace->window().get_focus();
    return focus && GTK_IS_EDITABLE(focus->gobj()) ? GTK_EDITABLE(focus->gobj()) : nullptr;
  }
  static bool holds_focus(MetaCell& cell, Gtk::Widget* focus) {
    return cell.editing() && focus && cell.get_editor() &&
           (focus == cell.get_editor() || focus->is_ancestor(*cell.get_editor()));
  }
  // Opens the designer on `table` with the keyboard of the display, and its columns page once the
  // details' lists are in; null when it does not come.
  mysql::MySQLPageColumn* open_columns(const std::string& table) {
    EXPECT_TRUE(tests::iterate_until([&] { return m_workspace->window().is_active(); }));
    auto& view = open<TableView>("TableView", table, table);
    view.get_book().set_current_page(0);
    EXPECT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
    auto* columns = dynamic_cast<mysql::MySQLPageColumn*>(view.get_active_page());
    EXPECT_TRUE(columns && tests::iterate_until([&] { return columns->get_collations()->get_n_items() > 10; }));
    return columns;
  }
  // Types `body` into the first trigger's body cell, pressed as a user does; false when the text does
  // not reach the statement.
  bool type_trigger_body(TableView& view, const std::string& body) {
    view.get_book().set_current_page(4);
    if (!tests::iterate_until([&] { return view.get_page_ready(4); })) return false;
    auto* triggers = dynamic_cast<ListPage*>(view.get_active_page());
    if (!triggers) return false;
    auto made = triggers->get_rows().at(0);
    std::vector<MetaCell*> cells;
    if (!tests::iterate_until([&] {
          cells = text_cells_of(triggers->get_view(), *made);
          return cells.size() > 1 && cells[1]->get_mapped();
        }))
      return false;
    // Cells: name, body, time, event. The body's entry takes the keyboard with its text selected.
    return tests::pointer_click_at(GTK_WIDGET(cells[1]->gobj()), 20, cells[1]->get_height() / 2.0) &&
           tests::iterate_until([&] { return holds_focus(*cells[1], m_workspace->window().get_focus()); }) &&
           tests::type_text(body) && tests::iterate_until([&] { return view.make().find(body) != std::string::npos; });
  }
  // The message box on show, once there is one, with the button `label` pressed with the pointer.
  static bool press_in_box(const std::string& label) {
    GtkWidget* button = nullptr;
    tests::iterate_until(
        [&] {
          auto* box = find_window("AdwMessageDialog");
          button = box ? tests::find_button(GTK_WIDGET(box), label) : nullptr;
          return button && gtk_widget_get_mapped(button);
        },
        std::chrono::seconds(20));
    return button && tests::pointer_click(button);
  }
  // Drops the column at `position` as a user does: its row picked, Delete pressed, the question
  // answered.
  bool drop_column(TableView& view, mysql::MySQLPageColumn& columns, guint position) {
    const auto before = columns.get_rows().size();
    columns.get_model()->select_item(position, true);
    return tests::pointer_click(tests::find_button(GTK_WIDGET(view.gobj()), "Delete")) && press_in_box("Yes") &&
           tests::iterate_until([&] { return columns.get_rows().size() == before - 1; });
  }
  static GtkWidget* first_of(GtkWidget* root, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
      if (auto* found = first_of(child, type)) return found;
    return nullptr;
  }
  // The designer's session through `proxy`, in a workspace of its own.
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> through(tests::StallProxy& proxy) {
    auto connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(proxy.in_front_of(account()), database(), "designer-proxy"), nullptr);
    m_workspace = std::make_unique<tests::TestWorkspace>(connection);
    m_workspace->window().set_default_size(1100, 700);
    m_workspace->window().present();
    // Message boxes and presses go over it.
    EXPECT_TRUE(tests::laid_out(GTK_WIDGET(m_workspace->window().gobj())));
    return connection;
  }

  static constexpr const char* MEASURES =
      "CREATE TABLE measures (id INT NOT NULL PRIMARY KEY, reading INT, note VARCHAR(20)) ENGINE=InnoDB;"
      "INSERT INTO measures VALUES (1, 11, 'a'), (2, 22, 'b');"
      "CREATE TRIGGER trg_measures_bi BEFORE INSERT ON measures FOR EACH ROW SET NEW.note = UPPER(NEW.note)";
};

TEST_F(TableViewFocus, TabEditsCellAfterCellAndWhatIsTypedReachesTheStatement) {
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->window().is_active(); }));
  auto& view = open<TableView>("TableView", "orders", "orders");
  view.get_book().set_current_page(0);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
  auto* columns = dynamic_cast<mysql::MySQLPageColumn*>(view.get_active_page());
  ASSERT_NE(columns, nullptr);
  auto note = std::static_pointer_cast<MetaColumn>(columns->get_rows().at(3));
  ASSERT_EQ(note->get_name(), "note");
  std::vector<MetaCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells = text_cells_of(columns->get_view(), *note);
    return cells.size() == 8;
  }));

  edit(*cells[0]);
  ASSERT_TRUE(holds_focus(*cells[0], m_workspace->window().get_focus()));
  // Tab: the type cell edits, the name shows text again.
  tab();
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[1], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[0]->editing(); }));
  ASSERT_NE(focused_editable(), nullptr);
  gtk_editable_set_text(focused_editable(), "mediumtext");
  // On through length and scale to the "Not Null" box, which the space bar ticks.
  for (int cell : {2, 3, 4}) {
    tab();
    ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[cell], m_workspace->window().get_focus()); }))
        << cell;
  }
  auto* not_null = dynamic_cast<Gtk::CheckButton*>(cells[4]->get_editor());
  ASSERT_NE(not_null, nullptr);
  EXPECT_TRUE(not_null->activate());
  EXPECT_TRUE(note->get_not_null());
  // Tab leaves the box for the "Virtual" one; the cells left behind show text again.
  tab();
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[5], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[1]->editing() && !cells[4]->editing(); }));
  EXPECT_EQ(cells[1]->get_text(), "mediumtext");
  EXPECT_EQ(cells[4]->get_text(), "1");
  const std::string statement = view.make();
  for (const char* part : {"MODIFY COLUMN `note` mediumtext ", " NOT NULL "})
    EXPECT_NE(statement.find(part), std::string::npos) << part << " in " << statement;
}

// A press anywhere on a column's Key cell, delivered by the display and picked by GTK, moves the
// column one step along the key's cycle, whether the cell shows a key yet or not; the preview and
// the saved table follow.
TEST_F(TableViewFocus, APressOnAKeyCellMovesItsColumnAlongTheKeyCycle) {
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->window().is_active(); }));
  auto& view = open<TableView>("TableView", "New table", "");
  view.get_book().set_current_page(0);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
  auto* columns = dynamic_cast<mysql::MySQLPageColumn*>(view.get_active_page());
  ASSERT_NE(columns, nullptr);
  activate("table.row_append");
  auto row = [&](guint position) {
    std::shared_ptr<orvandel::model::meta::MetaObject> object;
    EXPECT_TRUE(tests::iterate_until([&] {
      auto rows = columns->get_rows();
      object = rows.size() > position ? rows.at(position) : nullptr;
      return object && !text_cells_of(columns->get_view(), *object).empty();
    }));
    return std::static_pointer_cast<MetaColumn>(object);
  };
  auto title = row(0);
  auto* name = edit(columns->get_view(), *title, 0);
  name->set_text("title");
  // Enter opens the second row.
  g_signal_emit_by_name(name->gobj(), "activate");
  auto id = row(1);
  edit(columns->get_view(), *id, 0)->set_text("id");
  edit(columns->get_view(), *id, 1)->set_text("int");

  const int preview_page = view.get_book().get_n_pages() - 1;
  auto preview = [&] {
    view.get_book().set_current_page(preview_page);
    EXPECT_TRUE(tests::iterate_until([&] { return view.get_page_ready(preview_page); }));
    auto* page = dynamic_cast<PreviewPage*>(view.get_active_page());
    const std::string text = page ? page->get_text() : "no preview";
    view.get_book().set_current_page(0);
    return text;
  };
  ASSERT_EQ(preview().find("PRIMARY KEY"), std::string::npos);
  // Presses closer together than this, however far apart in time, would be one double click, whose
  // second press changes nothing.
  int double_click_distance = 5;
  Gtk::Settings::get_default()->get_property("gtk-double-click-distance", double_click_distance);
  double last_x = -1000, last_y = -1000;
  // The cell as the user sees it: the column view's cell around the key box.
  auto press_key_cell = [&](double across, double down) {
    auto boxes = cells_of<Gtk::Box>(columns->get_view(), *id);
    ASSERT_EQ(boxes.size(), 1u);
    Gtk::Widget* cell = boxes[0]->get_parent();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(tests::iterate_until([&] { return cell->get_mapped() && cell->get_height() > 0; }));
    const double x = cell->get_width() * across, y = cell->get_height() * down;
    ASSERT_GE(std::max(std::abs(x - last_x), std::abs(y - last_y)), double_click_distance);
    last_x = x;
    last_y = y;
    ASSERT_TRUE(tests::pointer_click_at(cell->gobj(), x, y));
  };
  // Each press at another place of the cell, whether it shows a key or nothing: all of it takes
  // the press, not only its middle.
  struct Step {
    double across, down;
    bool in_key;
    int order;
    const char* key_clause;
  };
  const Step cycle[] = {{0.25, 0.25, true, 0, "PRIMARY KEY (`id`)"},
                        // Ascending is the server's own order: the clause names only DESC.
                        {0.5, 0.5, true, 1, "PRIMARY KEY (`id`)"},
                        {0.75, 0.85, true, 2, "PRIMARY KEY (`id` DESC)"},
                        {0.25, 0.75, false, 0, nullptr},
                        {0.75, 0.2, true, 0, "PRIMARY KEY (`id`)"}};
  for (const auto& step : cycle) {
    Gtk::Widget* focus = m_workspace->window().get_focus();
    press_key_cell(step.across, step.down);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::iterate_until([&] {
      return id->get_is_primary_key() == step.in_key && id->get_primary_order() == step.order;
    })) << "press at "
        << step.across << ", " << step.down;
    // The row does not take the press too: no other cell of it starts editing.
    EXPECT_EQ(m_workspace->window().get_focus(), focus)
        << "focus " << (focus ? G_OBJECT_TYPE_NAME(focus->gobj()) : "none") << " became "
        << (m_workspace->window().get_focus() ? G_OBJECT_TYPE_NAME(m_workspace->window().get_focus()->gobj()) : "none");
    EXPECT_EQ(id->get_primary_ordinal(), step.in_key ? 1 : 0);
    EXPECT_FALSE(title->get_is_primary_key());
    const std::string text = preview();
    if (step.key_clause) EXPECT_NE(text.find(step.key_clause), std::string::npos) << text;
    else EXPECT_EQ(text.find("PRIMARY KEY"), std::string::npos) << text;
  }

  EXPECT_EQ(save_as(view, "keyed"), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  const std::string created = show_create("TABLE", "`keyed`");
  EXPECT_NE(created.find("PRIMARY KEY (`id`)"), std::string::npos) << created;
}

// A row appended while the user goes on in another cell before the row comes in sight (a busy machine
// draws late) leaves the keyboard where the user went.
TEST_F(TableViewFocus, AnAppendedRowLeavesTheKeyboardWhereTheUserWentMeanwhile) {
  auto* columns = open_columns("orders");
  ASSERT_NE(columns, nullptr);
  auto note = columns->get_rows().at(3);
  auto in_sight = [&](const std::shared_ptr<orvandel::model::meta::MetaObject>& row) {
    std::vector<MetaCell*> cells;
    Gtk::Widget& list = columns->get_view();
    EXPECT_TRUE(tests::iterate_until([&] {
      cells = text_cells_of(list, *row);
      double x = 0, y = 0;
      return cells.size() == 8 && cells[0]->get_mapped() && cells[0]->translate_coordinates(list, 0, 0, x, y) &&
             y >= 0 && y + cells[0]->get_height() <= list.get_height();
    }));
    // Frames begin by looking whether the row is in sight: the second frame drawn after it came in
    // sight has edited it, were it to be edited.
    for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(columns->gobj())));
    return cells;
  };

  activate("table.row_append");
  ASSERT_NE(edit(columns->get_view(), *note, 7), nullptr);
  auto added = columns->get_rows().back();
  auto cells = in_sight(added);
  ASSERT_FALSE(cells.empty());
  EXPECT_FALSE(cells[0]->editing());
  EXPECT_TRUE(holds_focus(*text_cells_of(columns->get_view(), *note)[7], m_workspace->window().get_focus()));
}

// A press on a cell of another row, delivered by the display, selects that row, so the details
// below show that column's settings; a press on the empty part of a cell beside its text edits
// that cell, and what is typed goes there, never into the row's name.
TEST_F(TableViewFocus, APressOnACellSelectsItsRowAndEditsThatCell) {
  auto* columns = open_columns("customer");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  auto cells_of_row = [&](guint position) {
    auto object = columns->get_rows().at(position);
    std::vector<MetaCell*> cells;
    EXPECT_TRUE(tests::iterate_until([&] {
      cells = text_cells_of(columns->get_view(), *object);
      return cells.size() == 8 && cells[7]->get_mapped();
    }));
    return cells;
  };
  ASSERT_TRUE(columns->get_model()->is_selected(0));

  // Cells: name, type, length, scale, not null, virtual, default, comment.
  auto email = std::static_pointer_cast<MetaColumn>(columns->get_rows().at(3));
  ASSERT_EQ(email->get_name(), "email");
  auto cells = cells_of_row(3);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[7]->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return columns->get_detail_column() == email; }));
  EXPECT_TRUE(columns->get_model()->is_selected(3));
  EXPECT_FALSE(columns->get_model()->is_selected(0));
  EXPECT_TRUE(holds_focus(*cells[7], m_workspace->window().get_focus()));

  // The empty part of the mood row's comment cell: the row's own space around the cell's text.
  auto mood = std::static_pointer_cast<MetaColumn>(columns->get_rows().at(4));
  ASSERT_EQ(mood->get_name(), "mood");
  cells = cells_of_row(4);
  Gtk::Widget* cell = cells[7]->get_parent();
  ASSERT_TRUE(cell && cell->get_parent());
  Gtk::Widget* row = cell->get_parent();
  double x = 0, y = 0;
  ASSERT_TRUE(cell->translate_coordinates(*row, 0, 0, x, y));
  ASSERT_GE(y, 2) << "no space above the cells";
  ASSERT_TRUE(tests::pointer_click_at(row->gobj(), x + cell->get_width() / 2.0, y / 2));
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[7], m_workspace->window().get_focus()); }));
  EXPECT_TRUE(columns->get_model()->is_selected(4));
  EXPECT_EQ(columns->get_detail_column(), mood);
  ASSERT_TRUE(tests::type_text("happy"));
  ASSERT_TRUE(tests::iterate_until([&] { return mood->get_comment() == "happy"; }));
  EXPECT_EQ(mood->get_name(), "mood");
  EXPECT_EQ(email->get_comment(), "where we write, it's checked");
  const std::string statement = view.make();
  EXPECT_NE(statement.find("MODIFY COLUMN `mood` enum("), std::string::npos) << statement;
  EXPECT_EQ(statement.find("CHANGE COLUMN"), std::string::npos) << statement;
}

// As a user saves: a table whose first column has a character set opens with Save insensitive, as
// nothing is changed; a trigger body typed into its cell that the server refuses, saved with a
// press on Save, leaves the trigger and the session's SQL mode as they were.
TEST_F(TableViewFocus, SaveWaitsForAChangeAndARefusedOneLosesNothing) {
  sql("CREATE TABLE products (productCode VARCHAR(15) NOT NULL, productLine VARCHAR(50) NOT NULL, "
      "PRIMARY KEY (productCode)) DEFAULT CHARSET=latin1 COLLATE=latin1_general_cs;"
      "CREATE TRIGGER trg_products_bi BEFORE INSERT ON products FOR EACH ROW "
      "SET NEW.productLine = UPPER(NEW.productLine)");
  m_connection->execute_no_query("SET SESSION sql_mode = 'ANSI_QUOTES'");
  const std::string trigger = show_create("TRIGGER", "`trg_products_bi`");
  ASSERT_NE(open_columns("products"), nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  // What the opening left to run has run: a change it made would show now.
  tests::take_display_events();
  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(save));
  EXPECT_FALSE(view.get_dirty());

  ASSERT_TRUE(type_trigger_body(view, "SET NEW.nope = 1")) << view.make();
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));
  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_NE(message_headings().front().find("nope"), std::string::npos) << message_headings().front();
  EXPECT_EQ(show_create("TRIGGER", "`trg_products_bi`"), trigger);
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT @@session.sql_mode")->to_string(), "ANSI_QUOTES");
  EXPECT_TRUE(view.get_dirty());
}

// A save of a column's comment and a trigger body the server refuses, pressed as a user does: the
// column is altered first and put back once the trigger is refused, and the box says so.
TEST_F(TableViewFocus, ASaveRefusedPartWayIsTakenBackWhole) {
  sql("CREATE TABLE products (code VARCHAR(15) NOT NULL PRIMARY KEY, line VARCHAR(50) NOT NULL);"
      "CREATE TRIGGER trg_products_bi BEFORE INSERT ON products FOR EACH ROW SET NEW.line = UPPER(NEW.line)");
  const std::string table = show_create("TABLE", "`products`");
  const std::string trigger = show_create("TRIGGER", "`trg_products_bi`");
  auto* columns = open_columns("products");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  auto code = columns->get_rows().at(0);
  std::vector<MetaCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells = text_cells_of(columns->get_view(), *code);
    return cells.size() == 8 && cells[7]->get_mapped();
  }));
  // Cells: name, type, length, scale, not null, virtual, default, comment.
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[7]->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[7], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::type_text("the key"));
  ASSERT_TRUE(tests::iterate_until([&] { return view.make().find("COMMENT 'the key'") != std::string::npos; }));

  ASSERT_TRUE(type_trigger_body(view, "SET NEW.nope = 1")) << view.make();

  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));
  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_NE(message_headings().front().find("nope"), std::string::npos) << message_headings().front();
  EXPECT_NE(message_bodies().front().find("Nothing of the change was kept."), std::string::npos)
      << message_bodies().front();
  EXPECT_EQ(show_create("TABLE", "`products`"), table);
  EXPECT_EQ(show_create("TRIGGER", "`trg_products_bi`"), trigger);
  EXPECT_TRUE(view.get_dirty());
}

// A column dropped with its values and a trigger the server refuses after the ALTER TABLE ran: Save
// first says the values cannot be taken back (Cancel leaves everything), and the box after the
// refusal says they were not, though the column is back.
TEST_F(TableViewFocus, ValuesADroppedColumnHeldAreToldLostWhenALaterStatementIsRefused) {
  sql(MEASURES);
  const std::string trigger = show_create("TRIGGER", "`trg_measures_bi`");
  const std::string table = show_create("TABLE", "`measures`");
  auto* columns = open_columns("measures");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  ASSERT_TRUE(drop_column(view, *columns, 1));
  ASSERT_TRUE(type_trigger_body(view, "SET NEW.nope = 1")) << view.make();
  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_TRUE(save && tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));

  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  EXPECT_EQ(message_headings().front(), "Some changes cannot be taken back");
  EXPECT_NE(message_bodies().front().find("column `reading` dropped, with its values"), std::string::npos)
      << message_bodies().front();
  ASSERT_TRUE(press_in_box("Cancel"));
  ASSERT_TRUE(tests::iterate_until([&] { return message_headings().empty() && !view.get_saving(); }));
  EXPECT_EQ(show_create("TABLE", "`measures`"), table);
  EXPECT_TRUE(view.get_dirty());

  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(press_in_box("Save"));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_NE(message_headings().front().find("nope"), std::string::npos) << message_headings().front();
  const std::string body = message_bodies().front();
  EXPECT_NE(body.find("Put back as it was: measures"), std::string::npos) << body;
  EXPECT_NE(body.find("Could not be put back: column `reading` dropped, with its values"), std::string::npos) << body;
  EXPECT_EQ(body.find("Nothing of the change was kept"), std::string::npos) << body;
  struct Shot : tests::GuiTest {
    using GuiTest::save_png;
  };
  Shot::save_png(m_workspace->window(), "designer-save-values-lost");
  // What the box says: the column is back, its values are not.
  EXPECT_EQ(sql("SELECT id, IFNULL(reading, 'NULL'), note FROM measures ORDER BY id"), "1\tNULL\ta\n2\tNULL\tb\n");
  EXPECT_EQ(show_create("TRIGGER", "`trg_measures_bi`"), trigger);
  EXPECT_TRUE(view.get_dirty());
}

// A save of one ALTER TABLE that drops a column holding values asks first, naming the column and
// its rows: Cancel leaves the values; a column holding none goes without a question.
TEST_F(TableViewFocus, ASaveThatDropsAColumnWithValuesAsksFirst) {
  sql("CREATE TABLE readings (id INT NOT NULL PRIMARY KEY, reading INT, spare INT, note TEXT);"
      "INSERT INTO readings VALUES (1, 11, NULL, 'a'), (2, 22, NULL, 'b'), (3, NULL, NULL, 'c')");
  const std::string table = show_create("TABLE", "`readings`");
  auto* columns = open_columns("readings");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  ASSERT_TRUE(drop_column(view, *columns, 1));
  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_TRUE(save && tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));

  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  EXPECT_EQ(message_headings().front(), "Some changes cannot be taken back");
  EXPECT_EQ(message_bodies().front(),
            "This save loses these values for good:\ncolumn `reading` dropped, with its values (rows: 2)");
  ASSERT_TRUE(press_in_box("Cancel"));
  ASSERT_TRUE(tests::iterate_until([&] { return message_headings().empty() && !view.get_saving(); }));
  EXPECT_EQ(show_create("TABLE", "`readings`"), table);
  EXPECT_EQ(sql("SELECT id, IFNULL(reading, 'NULL') FROM readings ORDER BY id"), "1\t11\n2\t22\n3\tNULL\n");
  EXPECT_TRUE(view.get_dirty());

  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(press_in_box("Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return !view.get_dirty() && !view.get_saving(); }, std::chrono::seconds(20)));
  EXPECT_EQ(sql("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'readings'"),
            "id,spare,note\n");

  ASSERT_TRUE(tests::iterate_until([&] { return columns->get_rows().size() == 3; }));
  ASSERT_TRUE(drop_column(view, *columns, 1));
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));
  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([&] { return !view.get_dirty() && !view.get_saving(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(sql("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'readings'"),
            "id,note\n");
}

// A new table's key may refer to the table itself from the start: the Referenced table list offers
// it, picked with the pointer, and the key is on the server once the table is saved under a name.
TEST_F(TableViewFocus, ANewTablesKeyRefersToItselfByClicks) {
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->window().is_active(); }));
  auto& view = open<TableView>("TableView", "New table", "");
  view.get_book().set_current_page(0);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
  auto& columns = dynamic_cast<mysql::MySQLPageColumn&>(*view.get_active_page());
  activate("table.row_append");
  for (const char* name : {"id", "parent_id"}) {
    std::vector<MetaCell*> cells;
    ASSERT_TRUE(tests::iterate_until([&] {
      auto rows = columns.get_rows();
      cells = rows.empty() ? cells : text_cells_of(columns.get_view(), *rows.back());
      return !cells.empty() && cells[0]->get_mapped() && cells[0]->get_height() > 0;
    }));
    auto* entry = edit(*cells[0]);
    ASSERT_NE(entry, nullptr);
    entry->set_text(name);
    if (std::string(name) == "id") g_signal_emit_by_name(entry->gobj(), "activate");
  }
  auto id = std::static_pointer_cast<MetaColumn>(columns.get_rows().front());
  id->set_is_primary_key(true);
  id->set_primary_ordinal(1);

  view.get_book().set_current_page(2);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(2); }));
  auto* foreign = dynamic_cast<ListPage*>(view.get_active_page());
  ASSERT_NE(foreign, nullptr);
  activate("table.row_append");
  std::vector<MetaCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    auto rows = foreign->get_rows();
    cells = rows.empty() ? cells : text_cells_of(foreign->get_view(), *rows.front());
    return cells.size() > 4 && cells[3]->get_mapped() && cells[3]->get_height() > 0;
  }));
  // Cells: name, local columns, database, table, referred columns.
  edit(*cells[1])->set_text("parent_id");
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[3]->gobj())));
  GtkWidget* self = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    // The list's entry, in the popover, not the one the closed drop-down shows.
    auto* popover =
        cells[3]->get_editor() ? first_of(GTK_WIDGET(cells[3]->get_editor()->gobj()), GTK_TYPE_POPOVER) : nullptr;
    self = popover ? tests::find_label(popover, "(this table)") : nullptr;
    return self && gtk_widget_get_mapped(self);
  })) << (cells[3]->get_editor() ? "no such entry" : "no drop-down");
  ASSERT_TRUE(tests::pointer_click(self));
  auto key = foreign->get_rows().front();
  ASSERT_TRUE(tests::iterate_until([&] { return key->get_attribute_or("__self__") == "true"; }))
      << tests::last_press_trace();
  edit(*cells[4])->set_text("id");
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[0]->gobj())));

  EXPECT_EQ(save_as(view, "nodes"), "");
  EXPECT_EQ(sql("SELECT CONCAT(TABLE_NAME, ' ', REFERENCED_TABLE_NAME) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                "WHERE CONSTRAINT_SCHEMA = DATABASE() AND TABLE_NAME = 'nodes'"),
            "nodes nodes\n");
  EXPECT_EQ(sql("SELECT CONCAT(COLUMN_NAME, ' ', REFERENCED_COLUMN_NAME) FROM information_schema.KEY_COLUMN_USAGE "
                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'nodes' AND REFERENCED_TABLE_NAME IS NOT NULL"),
            "parent_id id\n");
}

// The connection is lost at the statement after the ALTER TABLE, so the table cannot be read again:
// the box says its state is unknown, which statements ran and which was sent as the connection went.
TEST_F(TableViewFocus, ATableThatCannotBeReadAgainIsToldUnknownWithTheStatementsThatRan) {
  sql(MEASURES);
  tests::StallProxy proxy(account().host, account().port);
  auto connection = through(proxy);
  auto* columns = open_columns("measures");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  ASSERT_TRUE(drop_column(view, *columns, 1));
  ASSERT_TRUE(type_trigger_body(view, "SET NEW.note = LOWER(NEW.note)")) << view.make();
  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_TRUE(save && tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));

  proxy.cut_at("OR REPLACE", false);
  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(press_in_box("Save"));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(proxy.get_cut());
  EXPECT_NE(message_headings().front().find("Lost connection"), std::string::npos) << message_headings().front();
  const std::string body = message_bodies().front();
  EXPECT_NE(body.find("Could not be read again, so its state is unknown: measures: "), std::string::npos) << body;
  EXPECT_NE(body.find("Statements that ran:\nALTER TABLE `" + database() + "`.`measures`\n    DROP COLUMN `reading`"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("Sent as the connection was lost, and may have run:\nCREATE OR REPLACE "), std::string::npos)
      << body;
  EXPECT_NE(body.find("Could not be put back: column `reading` dropped, with its values"), std::string::npos) << body;
  EXPECT_EQ(body.find("Nothing of the change was kept"), std::string::npos) << body;
  EXPECT_EQ(sql("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                "'measures' ORDER BY ORDINAL_POSITION"),
            "id\nnote\n");
  ASSERT_TRUE(answer("close"));
  m_workspace.reset();
  connection->close();
}

// A worksheet of the same session holds a transaction open: the designer's save, which the server
// would commit it before, is refused with the reason and leaves the transaction as it was.
TEST_F(TableViewFocus, ASaveIsRefusedWhileAWorksheetOfTheSessionHoldsATransactionOpen) {
  sql("CREATE TABLE ledger (id INT NOT NULL PRIMARY KEY, amount INT) ENGINE=InnoDB;"
      "INSERT INTO ledger VALUES (1, 10), (2, 20)");
  const std::string table = show_create("TABLE", "`ledger`");
  auto* columns = open_columns("ledger");
  ASSERT_NE(columns, nullptr);
  auto& view = dynamic_cast<TableView&>(*m_workspace->get_worksheet());
  auto* sheet = dynamic_cast<QueryView*>(m_workspace->build_page(contracts::ide::PageType::of<QueryView>("QueryView"),
                                                                 "Query", "orvandel-object-query", database(),
                                                                 database(), "", "", false, false));
  ASSERT_NE(sheet, nullptr);
  auto run = [&](const std::string& text) {
    sheet->set_sql(text);
    bool done = false;
    sheet->parse_and_execute_sql([&](const auto&) { done = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return done && !sheet->is_running(); }, std::chrono::seconds(20)));
  };
  run("START TRANSACTION;\nDELETE FROM ledger WHERE id = 1");
  m_workspace->show_worksheet(view);
  ASSERT_TRUE(tests::iterate_until([&] { return columns->get_mapped(); }));

  auto amount = columns->get_rows().at(1);
  std::vector<MetaCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells = text_cells_of(columns->get_view(), *amount);
    return cells.size() == 8 && cells[7]->get_mapped();
  }));
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[7]->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[7], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::type_text("in cents"));
  ASSERT_TRUE(tests::iterate_until([&] { return view.make().find("COMMENT 'in cents'") != std::string::npos; }));
  GtkWidget* save = tests::find_button(GTK_WIDGET(view.gobj()), "Save");
  ASSERT_TRUE(save && tests::iterate_until([&] { return gtk_widget_get_sensitive(save); }));

  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(message_headings().front(), "A transaction is open in this session");
  EXPECT_EQ(message_bodies().front().rfind("This session has a transaction open", 0), 0u) << message_bodies().front();
  EXPECT_EQ(show_create("TABLE", "`ledger`"), table);
  EXPECT_EQ(sql("SELECT id FROM ledger ORDER BY id"), "1\n2\n");
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT @@in_transaction")->to_string(), "1");
  EXPECT_TRUE(view.get_dirty());
  ASSERT_TRUE(press_in_box("Close"));

  // Once the worksheet ends it, the same save goes.
  run("ROLLBACK");
  m_workspace->show_worksheet(view);
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_mapped(save) && message_headings().empty(); }));
  ASSERT_TRUE(tests::pointer_click(save));
  ASSERT_TRUE(tests::iterate_until([&] { return !view.get_dirty() && !view.get_saving(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(message_headings().empty());
  EXPECT_NE(show_create("TABLE", "`ledger`").find("COMMENT 'in cents'"), std::string::npos);
  EXPECT_EQ(sql("SELECT id FROM ledger ORDER BY id"), "1\n2\n");
}

}  // namespace
}  // namespace orvandel::interface::objects::table_view_focus_gui_test
