#include "interface/objects/editors/table_view.hpp"

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listbox.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/popover.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/input_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "interface/objects/mysql/my_sql_page_foreign.hpp"
#include "interface/objects/mysql/my_sql_page_index.hpp"
#include "interface/objects/mysql/my_sql_page_option.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::objects::table_view_gui_test {
namespace {

using mysql::FormRows;
using orvandel::model::meta::MetaColumn;
using orvandel::model::meta::MetaObject;

class TableViewTest : public tests::EditorTest {
protected:
  // The list page at `position`, shown.
  template <class T> T& show_page(TableView& view, int position) {
    view.get_book().set_current_page(position);
    EXPECT_TRUE(tests::iterate_until([&] { return view.get_page_ready(position); }));
    auto* page = dynamic_cast<T*>(view.get_active_page());
    EXPECT_NE(page, nullptr);
    return *page;
  }

  // The row object at `position` of a list page, once its cells are on screen.
  static std::shared_ptr<MetaObject> row(ListPage& page, guint position) {
    auto rows = page.get_rows();
    EXPECT_LT(position, rows.size());
    auto object = rows.at(position);
    EXPECT_TRUE(tests::iterate_until([&] { return !text_cells_of(page.get_view(), *object).empty(); }));
    return object;
  }

  // The first row of a form whose title reads `title`.
  static GtkWidget* form_row(Gtk::Widget& root, const std::string& title) {
    if (ADW_IS_PREFERENCES_ROW(root.gobj()) && title == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(root.gobj())))
      return root.gobj();
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
      if (auto* found = form_row(*child, title)) return found;
    return nullptr;
  }
  static Gtk::Switch* form_switch(Gtk::Widget& root, const std::string& title) {
    GtkWidget* found = form_row(root, title);
    return found ? first<Gtk::Switch>(*Glib::wrap(found)) : nullptr;
  }
  template <class T> static T* first(Gtk::Widget& root) {
    if (auto* widget = dynamic_cast<T*>(&root)) return widget;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
      if (auto* found = first<T>(*child)) return found;
    return nullptr;
  }
  static void choose(Gtk::DropDown& drop, const std::string& text) {
    auto list = std::dynamic_pointer_cast<Gtk::StringList>(drop.get_model());
    drop.set_selected(MetaCells::position_of(list, text));
  }

  // Starts a save whose end sets `done` and, on a failure, `error`.
  static void start_save(TableView& view, bool& done, std::string& error) {
    view.save_async([&](const auto& result) {
      try {
        view.save_finish(result);
      } catch (const Glib::Error& e) {
        error = e.what();
      }
      done = true;
    });
  }

  // Saves a new table under `name`, answering the name prompt.
  std::string save_new(TableView& view, const std::string& name) {
    bool done = false;
    std::string error;
    start_save(view, done, error);
    EXPECT_TRUE(tests::iterate_until([] { return find_window("OrvandelInputDialog") != nullptr; }));
    auto* dialog = dynamic_cast<dialogs::InputDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelInputDialog"))));
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return "no prompt";
    EXPECT_EQ(dialog->entry_user_text.get_text(), "Untitled");
    dialog->entry_user_text.set_text(name);
    tests::click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Save"));
    EXPECT_TRUE(
        tests::iterate_until([&] { return done && view.get_ready() && !view.get_saving(); }, std::chrono::seconds(20)));
    return error;
  }
};

// The grid shows text until a cell is clicked; the click brings the cell's own editing widget (an
// entry, a drop-down open on its list, a ticked box), its edit reaches the statement, and once
// another cell takes over the first one shows the edited value as text again.
TEST_F(TableViewTest, ACellEditsWhereItIsClickedAndShowsTextAgainAfterwards) {
  struct Shot : tests::GuiTest {
    using GuiTest::save_png;
    void TestBody() override {}
  };
  auto& view = open<TableView>("TableView", "orders", "orders");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  auto note = std::static_pointer_cast<MetaColumn>(row(columns, 3));
  ASSERT_EQ(note->get_name(), "note");
  auto cells = text_cells_of(columns.get_view(), *note);
  // Name, type, length, scale, not null, virtual, default, comment.
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[0]->get_text(), "note");
  EXPECT_EQ(cells[1]->get_text(), "text");
  EXPECT_EQ(cells[4]->get_text(), "");
  EXPECT_TRUE(cells[4]->shows_check());
  // Nothing in the grid is an editing widget before a click.
  EXPECT_TRUE(cells_of<Gtk::Entry>(columns.get_view(), *note).empty());
  for (auto* cell : text_cells_of(columns.get_view(), *row(columns, 0))) EXPECT_EQ(cell->get_editor(), nullptr);

  auto* comment = edit(*cells[7]);
  ASSERT_NE(comment, nullptr);
  auto* focus = m_workspace->window().get_focus();
  EXPECT_TRUE(focus && focus->is_ancestor(*comment));
  comment->set_text("what the buyer asked");
  EXPECT_FALSE(Shot::save_png(m_workspace->window(), "table_view_cell_editing").empty());
  auto* not_null = edit<Gtk::CheckButton>(*cells[4]);
  ASSERT_NE(not_null, nullptr);
  EXPECT_TRUE(not_null->get_active());
  EXPECT_TRUE(note->get_not_null());
  const std::string statement = view.make();
  for (const char* part : {"MODIFY COLUMN `note` text", " NOT NULL ", " COMMENT 'what the buyer asked'"})
    EXPECT_NE(statement.find(part), std::string::npos) << part << " in " << statement;
  // The comment gave the keyboard to the check box and went back to text.
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[7]->editing(); }));
  EXPECT_EQ(cells[7]->get_text(), "what the buyer asked");

  // A drop-down cell opens its list at the click.
  auto& indexes = show_page<mysql::MySQLPageIndex>(view, 1);
  auto index = row(indexes, 0);
  auto index_cells = text_cells_of(indexes.get_view(), *index);
  ASSERT_EQ(index_cells.size(), 5u);
  auto* kind = edit<Gtk::DropDown>(*index_cells[2]);
  ASSERT_NE(kind, nullptr);
  auto* opened = first<Gtk::Popover>(*kind);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(tests::iterate_until([&] { return opened->get_visible(); }));
  choose(*kind, "UNIQUE");
  opened->popdown();
  edit(*index_cells[4]);
  ASSERT_TRUE(tests::iterate_until([&] { return !index_cells[2]->editing() && !cells[4]->editing(); }));
  EXPECT_EQ(index_cells[2]->get_text(), "UNIQUE");
  EXPECT_EQ(cells[4]->get_text(), "1");
  EXPECT_NE(view.make().find("ADD UNIQUE INDEX `ix_customer`"), std::string::npos) << view.make();
}

// A table made in the designer's pages, as a user would: typing names (Enter opens the next row and
// presets the type from the name), choosing types, keys, details, an index, a check and options.
TEST_F(TableViewTest, BuildsANewTableInItsPages) {
  auto& view = open<TableView>("TableView", "New table", "");
  EXPECT_EQ(view.get_book().get_n_pages(), 8);
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  activate("table.row_append");
  const char* names[] = {"id", "title", "price"};
  for (guint i = 0; i < 3; ++i) {
    auto column = row(columns, i);
    auto* name = edit(columns.get_view(), *column, 0);
    name->set_text(names[i]);
    g_signal_emit_by_name(name->gobj(), "activate");
  }
  auto mood = row(columns, 3);
  edit(columns.get_view(), *mood, 0)->set_text("mood");

  auto id = std::static_pointer_cast<MetaColumn>(row(columns, 0));
  EXPECT_EQ(id->get_raw_type(), "INTEGER");
  EXPECT_TRUE(id->get_not_null());
  // The key cell: one click makes the column the primary key.
  auto* key = cells_of<Gtk::Box>(columns.get_view(), *id).front();
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(key->gobj()));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = g_list_model_get_item(controllers, i);
    if (GTK_IS_GESTURE_CLICK(controller)) g_signal_emit_by_name(controller, "pressed", 1, 1.0, 1.0);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  EXPECT_TRUE(id->get_is_primary_key());
  EXPECT_EQ(id->get_primary_ordinal(), 1);
  columns.get_model()->select_item(0, true);
  form_switch(columns.get_preferences(), "Auto increment")->set_active(true);
  EXPECT_TRUE(id->get_auto_increment());

  auto price = row(columns, 2);
  // Cells: name, type, length, scale, not null, virtual, (key,) default, comment.
  edit(columns.get_view(), *price, 1)->set_text("decimal");
  edit(columns.get_view(), *price, 2)->set_text("10");
  edit(columns.get_view(), *price, 3)->set_text("2");
  // One click ticks "Not Null".
  EXPECT_TRUE(edit<Gtk::CheckButton>(columns.get_view(), *price, 4)->get_active());
  edit(columns.get_view(), *price, 6)->set_text("0.00");

  edit(columns.get_view(), *mood, 1)->set_text("enum");
  columns.get_model()->select_item(3, true);
  auto* values = form_row(columns.get_preferences(), "Enum values");
  ASSERT_NE(values, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(values));
  gtk_editable_set_text(GTK_EDITABLE(values), "'new','it''s used'");

  auto& indexes = show_page<mysql::MySQLPageIndex>(view, 1);
  activate("table.row_append");
  auto index = row(indexes, 0);
  // Cells: name, columns, type, method, comment.
  edit(indexes.get_view(), *index, 0)->set_text("ix_title");
  edit(indexes.get_view(), *index, 1)->set_text("title(20), price DESC");
  choose(*edit<Gtk::DropDown>(indexes.get_view(), *index, 2), "UNIQUE");

  auto& checks = show_page<ListPage>(view, 3);
  activate("table.row_append");
  auto check = row(checks, 0);
  edit(checks.get_view(), *check, 0)->set_text("chk_price");
  edit(checks.get_view(), *check, 1)->set_text("`price` >= 0");

  auto& options = show_page<mysql::MySQLPageOption>(view, 5);
  for (const auto& [title, value] : std::vector<std::pair<std::string, std::string>>{
           {"Engine", "InnoDB"}, {"Character set", "utf8mb4"}, {"Collation", "utf8mb4_unicode_ci"}}) {
    auto* combo = form_row(options.get_preferences(), title);
    ASSERT_NE(combo, nullptr) << title;
    EXPECT_TRUE(FormRows::select(ADW_COMBO_ROW(combo), value)) << value;
  }
  view.get_book().set_current_page(6);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(6); }));
  dynamic_cast<CommentPage*>(view.get_active_page())->get_editor().set_text("things to sell");
  EXPECT_TRUE(view.get_dirty());
  // Before a name is given the preview shows where it goes, not an empty name.
  view.get_book().set_current_page(view.get_book().get_n_pages() - 1);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_preview() && view.get_page_ready(7); }));
  const std::string previewed = view.get_preview()->get_text();
  EXPECT_NE(previewed.find("`" + database() + "`.`<name>` ("), std::string::npos) << previewed;
  EXPECT_EQ(previewed.find("``"), std::string::npos) << previewed;

  EXPECT_EQ(save_new(view, "gadget"), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(show_create("TABLE", "`gadget`"),
            "gadget\tCREATE TABLE `gadget` (\\n"
            "  `id` int(11) NOT NULL AUTO_INCREMENT,\\n"
            "  `title` varchar(64) DEFAULT NULL,\\n"
            "  `price` decimal(10,2) NOT NULL DEFAULT 0.00,\\n"
            "  `mood` enum('new','it''s used') DEFAULT NULL,\\n"
            "  PRIMARY KEY (`id`),\\n"
            "  UNIQUE KEY `ix_title` (`title`(20),`price` DESC),\\n"
            "  CONSTRAINT `chk_price` CHECK (`price` >= 0)\\n"
            ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci COMMENT='things to sell'\n");
  // The editor now edits the saved table.
  EXPECT_EQ(view.get_object(), "gadget");
  EXPECT_FALSE(view.get_dirty());
  EXPECT_EQ(view.make(), "");
}

// Whatever the type, character set and collation (the table's or its own) of its first column, a
// table opens clean once the details' lists are in, its first column shows its own character set,
// Save sends nothing, and an edit goes out as the one clause it is and leaves it clean again.
TEST_F(TableViewTest, OpensCleanWhateverItsFirstColumnAndSurvivesSaves) {
  struct Case {
    std::string name;
    std::string columns;
    std::string options;
  };
  const std::vector<Case> cases = {
      {"products",
       "`productCode` VARCHAR(15) NOT NULL, `productName` VARCHAR(70) NOT NULL, `buyPrice` DECIMAL(10,2) NOT NULL, "
       "PRIMARY KEY (`productCode`)",
       "DEFAULT CHARSET=latin1 COLLATE=latin1_general_cs"},
      {"offices",
       "`officeCode` VARCHAR(10) NOT NULL, `phone` VARCHAR(50) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
       "PRIMARY KEY (`officeCode`)",
       "DEFAULT CHARSET=latin1"},
      {"moods",
       "`mood` ENUM('happy','it''s sad') NOT NULL DEFAULT 'happy', `tags` SET('a','b''c') DEFAULT NULL, "
       "`born` YEAR DEFAULT NULL",
       "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"},
      {"codes",
       "`code` CHAR(3) CHARACTER SET ascii COLLATE ascii_bin NOT NULL, `label` VARCHAR(20) COLLATE utf8mb4_general_ci "
       "COMMENT 'it''s \"quoted\"', `size` INT AS (LENGTH(`label`)) VIRTUAL, `due` DATETIME DEFAULT "
       "(CURRENT_TIMESTAMP + INTERVAL 1 DAY), `note` TINYTEXT, `spot` POINT REF_SYSTEM_ID=4326 NOT NULL, "
       "FULLTEXT KEY `ft_label` (`label`), SPATIAL KEY `sp_spot` (`spot`)",
       "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"},
      {"notes", "`body` TEXT CHARACTER SET utf8mb3 NOT NULL, `id` INT NOT NULL",
       "DEFAULT CHARSET=latin1 COLLATE=latin1_bin"},
      {"counters", "`id` INT NOT NULL, `label` VARCHAR(20) NOT NULL, PRIMARY KEY (`id`)",
       "DEFAULT CHARSET=latin1 COLLATE=latin1_general_cs"},
      {"days", "`day` DATE NOT NULL, `note` VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_general_cs",
       "DEFAULT CHARSET=utf8mb4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql("CREATE TABLE `" + c.name + "` (" + c.columns + ") " + c.options);
    const std::string before = show_create("TABLE", "`" + c.name + "`");
    auto& view = open<TableView>("TableView", c.name, c.name);
    auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
    auto* charset = form_row(columns.get_preferences(), "Character set");
    auto* collation = form_row(columns.get_preferences(), "Collation");
    ASSERT_TRUE(charset && collation);
    auto size = [](GtkWidget* row) {
      GListModel* list = adw_combo_row_get_model(ADW_COMBO_ROW(row));
      return list ? g_list_model_get_n_items(list) : 0u;
    };
    // The lists come after the grid; the column shown meanwhile keeps what it has.
    auto first = std::static_pointer_cast<MetaColumn>(row(columns, 0));
    ASSERT_TRUE(tests::iterate_until([&] {
      return size(charset) > 10 && size(collation) > 10 &&
             FormRows::selected(ADW_COMBO_ROW(charset)) == first->get_charset() &&
             FormRows::selected(ADW_COMBO_ROW(collation)) == first->get_collation();
    }));
    tests::settle();
    EXPECT_FALSE(view.get_dirty());
    EXPECT_EQ(view.make(), "");
    EXPECT_EQ(FormRows::selected(ADW_COMBO_ROW(charset)), first->get_charset());
    EXPECT_EQ(FormRows::selected(ADW_COMBO_ROW(collation)), first->get_collation());
    std::size_t mark = log_size();
    EXPECT_EQ(save(view), "");
    EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
    EXPECT_EQ(show_create("TABLE", "`" + c.name + "`"), before);

    auto last = row(columns, static_cast<guint>(columns.get_rows().size() - 1));
    edit(columns.get_view(), *last, 7)->set_text("checked");
    const std::string statement = view.make();
    EXPECT_EQ(
        statement.rfind(
            "ALTER TABLE `" + database() + "`.`" + c.name + "`\n    MODIFY COLUMN `" + last->get_name() + "` ", 0),
        0u)
        << statement;
    EXPECT_EQ(statement.find(",\n"), std::string::npos) << statement;
    mark = log_size();
    EXPECT_EQ(save(view), "");
    EXPECT_EQ(ddl_since(mark).size(), 1u);
    // Only the comment changed.
    std::string after = show_create("TABLE", "`" + c.name + "`");
    const auto comment = after.find(" COMMENT 'checked'");
    ASSERT_NE(comment, std::string::npos) << after;
    EXPECT_EQ(after.erase(comment, std::string(" COMMENT 'checked'").size()), before);
    // The geometry kept its spatial reference system, which the server does not show.
    if (c.name == "codes") {
      EXPECT_EQ(sql("SELECT SRID FROM information_schema.GEOMETRY_COLUMNS WHERE G_TABLE_SCHEMA = DATABASE() AND "
                    "G_TABLE_NAME = 'codes'"),
                "4326\n");
    }
    // Read back after the save: clean again, and nothing more to send.
    EXPECT_FALSE(view.get_dirty());
    EXPECT_EQ(view.make(), "");
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    m_workspace->close_worksheet(c.name);
  }
}

// The dirty mark follows what differs from the server: a value typed and then set back by hand
// leaves the designer clean. A preview on screen shows what a save would send, and nothing once
// the save has sent it.
TEST_F(TableViewTest, AValueSetBackLeavesItCleanAndTheShownPreviewFollowsASave) {
  sql("CREATE TABLE marks (id INT NOT NULL, label VARCHAR(20) COMMENT 'first', PRIMARY KEY (id)) COMMENT 'table'");
  auto& view = open<TableView>("TableView", "marks", "marks");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  auto label = row(columns, 1);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> write;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a column's comment", [&](const std::string& text) { edit(columns.get_view(), *label, 7)->set_text(text); },
       "first"},
      {"the table's comment",
       [&](const std::string& text) {
         view.get_book().set_current_page(6);
         ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(6); }));
         dynamic_cast<CodePage&>(*view.get_active_page()).get_editor().set_text(text);
       },
       "table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.write("other");
    EXPECT_TRUE(view.get_dirty());
    c.write(c.stored);
    EXPECT_TRUE(tests::iterate_until([&] { return !view.get_dirty(); })) << view.make();
  }

  show_page<mysql::MySQLPageColumn>(view, 0);
  edit(columns.get_view(), *label, 7)->set_text("second");
  view.get_book().set_current_page(view.get_book().get_n_pages() - 1);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_preview() != nullptr && view.get_page_ready(7); }));
  auto* preview = view.get_preview();
  EXPECT_NE(preview->get_text().find("COMMENT 'second'"), std::string::npos) << preview->get_text();
  EXPECT_EQ(save(view), "");
  EXPECT_EQ(preview->get_text(), "");
  EXPECT_NE(show_create("TABLE", "marks").find("COMMENT 'second'"), std::string::npos);
}

// One save that adds, renames, moves and drops columns, changes an index and adds a foreign key to
// a table of another database keeps every row.
TEST_F(TableViewTest, AltersATableAndKeepsItsRows) {
  const std::string rows_before = sql("SELECT id, customer_id, total, note FROM orders ORDER BY id");
  auto& view = open<TableView>("TableView", "orders", "orders");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  auto find = [&](const std::string& name) -> guint {
    auto rows = columns.get_rows();
    for (guint i = 0; i < rows.size(); ++i)
      if (rows[i]->get_name() == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  };
  // Rename: the data stays with the column.
  edit(columns.get_view(), *row(columns, find("note")), 0)->set_text("remark");
  // Move total before customer_id.
  columns.get_model()->select_item(find("total"), true);
  activate("table.rows_moveup");
  // Drop legacy, after saying yes.
  columns.get_model()->select_item(find("legacy"), true);
  activate("table.rows_delete");
  ASSERT_TRUE(tests::iterate_until([] { return find_window("AdwMessageDialog") != nullptr; }));
  EXPECT_TRUE(answer("yes"));
  ASSERT_TRUE(tests::iterate_until([&] { return columns.get_rows().size() == 4; }));
  // Add parent_code CHAR(4) at the end.
  columns.get_model()->select_item(3, true);
  activate("table.row_append");
  auto added = row(columns, 4);
  edit(columns.get_view(), *added, 0)->set_text("parent_code");
  edit(columns.get_view(), *added, 1)->set_text("char");
  edit(columns.get_view(), *added, 2)->set_text("4");

  auto& indexes = show_page<mysql::MySQLPageIndex>(view, 1);
  edit(indexes.get_view(), *row(indexes, 0), 1)->set_text("customer_id, total DESC");

  auto& foreign = show_page<mysql::MySQLPageForeign>(view, 2);
  activate("table.row_append");
  auto key = row(foreign, 1);
  // A new key refers to the table's own database until another is chosen.
  EXPECT_EQ(std::static_pointer_cast<orvandel::model::meta::MetaForeignKey>(key)->get_refer_schema(), database());
  EXPECT_TRUE(
      tests::iterate_until([&] { return text_cells_of(foreign.get_view(), *key).at(2)->get_text() == database(); }));
  // Cells: name, local columns, database, table, referred columns, match, on update, on delete.
  edit(foreign.get_view(), *key, 0)->set_text("fk_orders_parent");
  edit(foreign.get_view(), *key, 1)->set_text("parent_code");
  choose(*edit<Gtk::DropDown>(foreign.get_view(), *key, 2), ref_database());
  // The table choices follow the database picked in the row.
  ASSERT_TRUE(tests::iterate_until([&] { return foreign.tables_of(ref_database())->get_n_items() == 1; }));
  choose(*edit<Gtk::DropDown>(foreign.get_view(), *key, 3), "parent");
  edit(foreign.get_view(), *key, 4)->set_text("code");

  // The dropped column held values: the save asks before it runs.
  bool done = false;
  std::string error;
  start_save(view, done, error);
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(message_bodies().front(),
            "This save loses these values for good:\ncolumn `legacy` dropped, with its values (rows: 2)");
  ASSERT_TRUE(answer("yes"));
  ASSERT_TRUE(
      tests::iterate_until([&] { return done && view.get_ready() && !view.get_saving(); }, std::chrono::seconds(20)));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(show_create("TABLE", "`orders`"),
            "orders\tCREATE TABLE `orders` (\\n"
            "  `id` int(11) NOT NULL AUTO_INCREMENT,\\n"
            "  `total` decimal(10,2) NOT NULL,\\n"
            "  `customer_id` int(11) NOT NULL,\\n"
            "  `remark` text DEFAULT NULL,\\n"
            "  `parent_code` char(4) DEFAULT NULL,\\n"
            "  PRIMARY KEY (`id`),\\n"
            "  KEY `ix_customer` (`customer_id`,`total` DESC),\\n"
            "  KEY `fk_orders_parent` (`parent_code`),\\n"
            "  CONSTRAINT `fk_customer` FOREIGN KEY (`customer_id`) REFERENCES `customer` (`id`) ON DELETE CASCADE,\\n"
            "  CONSTRAINT `fk_orders_parent` FOREIGN KEY (`parent_code`) REFERENCES `" +
                ref_database() +
                "`.`parent` (`code`),\\n"
                "  CONSTRAINT `chk_total` CHECK (`total` > 0)\\n"
                ") ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci\n");
  EXPECT_EQ(sql("SELECT id, customer_id, total, remark FROM orders ORDER BY id"), rows_before);
  EXPECT_FALSE(view.get_dirty());
  EXPECT_EQ(view.make(), "");
}

// A geometry column shows its spatial reference system among its details; a new one is saved with
// the column and read back, and none (empty) takes it away.
TEST_F(TableViewTest, AGeometryColumnsSpatialReferenceSystemIsSavedAndReadBack) {
  sql("CREATE TABLE places (id INT NOT NULL PRIMARY KEY, spot POINT REF_SYSTEM_ID=4326 NOT NULL, "
      "area POLYGON NULL, label VARCHAR(20))");
  auto& view = open<TableView>("TableView", "places", "places");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  auto* srid = form_row(columns.get_preferences(), "Spatial reference system (SRID)");
  ASSERT_NE(srid, nullptr);
  auto srid_of = [&](const char* table_column) {
    return sql(std::string("SELECT SRID FROM information_schema.GEOMETRY_COLUMNS WHERE G_TABLE_SCHEMA = DATABASE() "
                           "AND G_TABLE_NAME = 'places' AND G_GEOMETRY_COLUMN = '") +
               table_column + "'");
  };
  auto show = [&](guint position) {
    row(columns, position);
    columns.get_model()->select_item(position, true);
    EXPECT_TRUE(tests::iterate_until([&] { return columns.get_detail_column() == columns.get_rows().at(position); }));
  };
  struct Step {
    guint position;
    bool shown;
    const char* before;
    const char* typed;
    const char* stored;
  };
  // Rows: id, spot, area, label; only a geometry shows the row.
  for (const Step& step :
       {Step{0, false, "", nullptr, nullptr}, Step{1, true, "4326", "3857", "3857\n"},
        Step{2, true, "", "4326", "4326\n"}, Step{3, false, "", nullptr, nullptr}, Step{1, true, "3857", "", "0\n"}}) {
    SCOPED_TRACE(step.position);
    show(step.position);
    EXPECT_EQ(gtk_widget_get_visible(srid), step.shown);
    EXPECT_EQ(FormRows::text(ADW_ENTRY_ROW(srid)), step.before);
    if (!step.typed) continue;
    FormRows::set_text(ADW_ENTRY_ROW(srid), step.typed);
    EXPECT_EQ(save(view), "");
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    EXPECT_EQ(srid_of(columns.get_rows().at(step.position)->get_name().c_str()), step.stored);
    EXPECT_FALSE(view.get_dirty());
    EXPECT_EQ(view.make(), "");
  }
  // What is not a number is not taken.
  show(2);
  FormRows::set_text(ADW_ENTRY_ROW(srid), "43x");
  EXPECT_TRUE(gtk_widget_has_css_class(srid, "error"));
  EXPECT_EQ(view.make(), "");
}

// An index is left out of the statement until it names a column: the server would refuse it.
TEST_F(TableViewTest, AnIndexWithoutAColumnStaysOutOfTheStatement) {
  auto& view = open<TableView>("TableView", "orders", "orders");
  auto& indexes = show_page<mysql::MySQLPageIndex>(view, 1);
  activate("table.row_append");
  auto added = row(indexes, static_cast<guint>(indexes.get_rows().size() - 1));
  edit(indexes.get_view(), *added, 0)->set_text("ix_new");
  EXPECT_EQ(view.make().find("ix_new"), std::string::npos) << view.make();
  edit(indexes.get_view(), *row(indexes, 0), 1)->set_text(" ");
  EXPECT_EQ(view.make().find("INDEX"), std::string::npos) << view.make();
  edit(indexes.get_view(), *added, 1)->set_text("customer_id");
  EXPECT_NE(view.make().find("ADD INDEX `ix_new` (`customer_id`)"), std::string::npos) << view.make();
}

// A save the server refuses changes nothing, says why and leaves the edits in place.
TEST_F(TableViewTest, AFailedSaveLeavesTheTableAsItWas) {
  const std::string before = show_create("TABLE", "`orders`");
  auto& view = open<TableView>("TableView", "orders", "orders");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  edit(columns.get_view(), *row(columns, 3), 0)->set_text("remark");
  auto& checks = show_page<ListPage>(view, 3);
  activate("table.row_append");
  auto check = row(checks, 1);
  edit(checks.get_view(), *check, 0)->set_text("chk_big");
  // An existing row breaks it.
  edit(checks.get_view(), *check, 1)->set_text("`total` > 100");
  const std::string error = save(view);
  EXPECT_NE(error.find("chk_big"), std::string::npos) << error;
  ASSERT_EQ(message_headings().size(), 1u);
  EXPECT_EQ(message_headings().front(), error);
  EXPECT_EQ(show_create("TABLE", "`orders`"), before);
  EXPECT_TRUE(view.get_dirty());
  EXPECT_NE(view.make().find("chk_big"), std::string::npos);
}

// A change the server refuses leaves what it changes in place: a foreign key that can no longer
// hold, a trigger whose body names no column. The session keeps its SQL mode, whichever mode the
// trigger is made in; a change the server takes keeps the key's name.
TEST_F(TableViewTest, ARefusedChangeLeavesTheKeyAndTheTriggerInPlace) {
  m_connection->execute_no_query("SET SESSION sql_mode = 'ANSI_QUOTES,STRICT_ALL_TABLES'");
  auto mode = [&] { return m_connection->execute_as_scalar("SELECT @@session.sql_mode")->to_string(); };
  const std::string table = show_create("TABLE", "`orders`");
  const std::string trigger = show_create("TRIGGER", "`trg_orders_bi`");
  auto& view = open<TableView>("TableView", "orders", "orders");

  // Rows refer to customers that cannot be nobody.
  auto& foreign = show_page<mysql::MySQLPageForeign>(view, 2);
  auto key = row(foreign, 0);
  ASSERT_EQ(key->get_name(), "fk_customer");
  // Cells: name, local columns, database, table, referred columns, match, on delete, on update.
  choose(*edit<Gtk::DropDown>(foreign.get_view(), *key, 6), "SET NULL");
  EXPECT_NE(save(view), "");
  ASSERT_EQ(message_headings().size(), 1u);
  EXPECT_EQ(show_create("TABLE", "`orders`"), table);
  EXPECT_TRUE(view.get_dirty());
  ASSERT_TRUE(answer("close"));
  ASSERT_TRUE(tests::iterate_until([] { return message_headings().empty(); }));

  choose(*edit<Gtk::DropDown>(foreign.get_view(), *key, 6), "CASCADE");
  choose(*edit<Gtk::DropDown>(foreign.get_view(), *key, 7), "CASCADE");
  EXPECT_EQ(save(view), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  const std::string changed = show_create("TABLE", "`orders`");
  EXPECT_NE(changed.find("CONSTRAINT `fk_customer` FOREIGN KEY (`customer_id`) REFERENCES `customer` (`id`) ON "
                         "DELETE CASCADE ON UPDATE CASCADE"),
            std::string::npos)
      << changed;
  EXPECT_EQ(changed.find("__new"), std::string::npos) << changed;
  EXPECT_FALSE(view.get_dirty());

  auto& triggers = show_page<ListPage>(view, 4);
  auto made = row(triggers, 0);
  ASSERT_EQ(made->get_name(), "trg_orders_bi");
  edit(triggers.get_view(), *made, 1)->set_text("SET NEW.`nope` = 1");
  EXPECT_NE(save(view), "");
  ASSERT_EQ(message_headings().size(), 1u);
  EXPECT_EQ(show_create("TRIGGER", "`trg_orders_bi`"), trigger);
  EXPECT_EQ(mode(), "ANSI_QUOTES,STRICT_ALL_TABLES");
  EXPECT_TRUE(view.get_dirty());
}

// Rows copied from one table's column page paste into another's; another page refuses them.
TEST_F(TableViewTest, ClipboardRowsTravelBetweenTables) {
  auto& customer = open<TableView>("TableView", "customer", "customer");
  auto& from = show_page<mysql::MySQLPageColumn>(customer, 0);
  from.get_model()->select_item(1, true);
  from.get_model()->select_item(4, false);
  activate("table.rows_copy");
  EXPECT_FALSE(customer.get_dirty());

  auto& aria = open<TableView>("TableView", "aria_log", "aria_log");
  auto& to = show_page<mysql::MySQLPageColumn>(aria, 0);
  to.get_model()->select_item(0, true);
  activate("table.rows_paste");
  ASSERT_TRUE(tests::iterate_until([&] { return to.get_rows().size() == 4; }));
  auto rows = to.get_rows();
  EXPECT_EQ(rows[1]->get_name(), "first_name");
  EXPECT_EQ(rows[2]->get_name(), "mood");
  auto mood = std::static_pointer_cast<MetaColumn>(rows[2]);
  EXPECT_EQ(mood->get_raw_type(), "enum");
  EXPECT_EQ(mood->get_enum_values(), from.get_rows()[4]->get_name() == "mood"
                                         ? std::static_pointer_cast<MetaColumn>(from.get_rows()[4])->get_enum_values()
                                         : "");
  EXPECT_EQ(rows[3]->get_name(), "line");
  EXPECT_EQ(std::static_pointer_cast<MetaColumn>(rows[3])->get_ordinal(), 3);
  EXPECT_TRUE(aria.get_dirty());
  EXPECT_NE(aria.make().find("ADD COLUMN `mood` enum('it\\'s fine','a,b','say \\\"hi\\\"')"), std::string::npos)
      << aria.make();

  show_page<mysql::MySQLPageForeign>(aria, 2);
  activate("table.rows_paste");
  ASSERT_TRUE(tests::iterate_until([] { return !message_headings().empty(); }));
  EXPECT_EQ(message_headings().front(), "Failed to paste data: Data type not match");
}

// A loaded column keeps its type whatever name it takes; only a new column takes one from its name.
TEST_F(TableViewTest, ANameGivesATypeToNewColumnsOnly) {
  auto& view = open<TableView>("TableView", "customer", "customer");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  auto email = std::static_pointer_cast<MetaColumn>(row(columns, 3));
  ASSERT_EQ(email->get_name(), "email");
  columns.get_model()->select_item(3, true);
  auto* name = edit(columns.get_view(), *email, 0);
  name->set_text("note");
  g_signal_emit_by_name(name->gobj(), "activate");
  EXPECT_EQ(email->get_raw_type(), "varchar");
  EXPECT_EQ(email->get_length(), 120);
  EXPECT_EQ(email->get_attribute_or("__name__"), "email");
  EXPECT_NE(view.make().find("CHANGE COLUMN `email` `note` varchar(120)"), std::string::npos) << view.make();
  // A new column takes its type from its name when the name is committed.
  columns.get_model()->select_item(columns.get_rows().size() - 1, true);
  activate("table.row_append");
  auto added = std::static_pointer_cast<MetaColumn>(row(columns, 10));
  auto* added_name = edit(columns.get_view(), *added, 0);
  added_name->set_text("user_id");
  EXPECT_EQ(added->get_raw_type(), "");
  g_signal_emit_by_name(added_name->gobj(), "activate");
  EXPECT_EQ(added->get_raw_type(), "INTEGER");
  EXPECT_TRUE(added->get_not_null());
  // Enter opened the next row; passing through its empty name gives it no type.
  auto next = std::static_pointer_cast<MetaColumn>(row(columns, 11));
  g_signal_emit_by_name(edit(columns.get_view(), *next, 0)->gobj(), "activate");
  EXPECT_EQ(next->get_raw_type(), "");
}

// A column appended below the rows on screen is scrolled to and its name takes the keyboard; a
// type of another family brings its own length, so a VARCHAR(64) made an INT is no INT(64).
TEST_F(TableViewTest, AnAppendedColumnShowsAndATypeBringsItsOwnLength) {
  std::string columns_sql = "CREATE TABLE wide (`label` VARCHAR(64)";
  for (int i = 1; i <= 40; ++i) columns_sql += ", c" + std::to_string(i) + " INT";
  sql(columns_sql + ")");
  auto& view = open<TableView>("TableView", "wide", "wide");
  auto& columns = show_page<mysql::MySQLPageColumn>(view, 0);
  ASSERT_EQ(columns.get_model()->get_n_items(), 41u);
  activate("table.row_append");
  ASSERT_EQ(columns.get_rows().size(), 42u);
  auto added = columns.get_rows().back();
  auto focused = [&]() -> std::shared_ptr<MetaObject> {
    auto* focus = m_workspace->window().get_focus();
    while (focus && !dynamic_cast<Gtk::Entry*>(focus)) focus = focus->get_parent();
    return focus ? MetaCells::object_of(*focus) : nullptr;
  };
  ASSERT_TRUE(tests::iterate_until([&] { return focused() == added; }));
  auto* added_name = dynamic_cast<Gtk::Entry*>(text_cells_of(columns.get_view(), *added).front()->get_editor());
  ASSERT_NE(added_name, nullptr);
  EXPECT_EQ(added_name->get_text(), "");
  // In sight: the grid scrolled down to it.
  double x = 0, y = -1;
  tests::iterate_until([&] {
    return added_name->translate_coordinates(columns.get_view(), 0, 0, x, y) && added_name->get_height() > 0 &&
           y >= 0 && y + added_name->get_height() <= columns.get_view().get_height();
  });
  EXPECT_TRUE(added_name->translate_coordinates(columns.get_view(), 0, 0, x, y));
  EXPECT_GT(added_name->get_height(), 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(y + added_name->get_height(), columns.get_view().get_height());
  struct Shot : tests::GuiTest {
    using GuiTest::save_png;
    void TestBody() override {}
  };
  EXPECT_FALSE(Shot::save_png(m_workspace->window(), "table_view_appended_column").empty());

  auto label = std::static_pointer_cast<MetaColumn>(row(columns, 0));
  ASSERT_EQ(label->get_name(), "label");
  auto* type = edit(columns.get_view(), *label, 1);
  ASSERT_EQ(type->get_text(), "varchar");
  // A word on its way changes nothing; the integer type takes no length.
  for (const char* typed : {"i", "in", "int"}) type->set_text(typed);
  EXPECT_EQ(label->get_length(), 0);
  EXPECT_NE(view.make().find("`label` int"), std::string::npos) << view.make();
  EXPECT_EQ(view.make().find("int(64)"), std::string::npos) << view.make();
  ASSERT_TRUE(tests::iterate_until([&] { return text_cells_of(columns.get_view(), *label).at(2)->get_text() == "0"; }));
  // Back to a character type: the preset length, not the integer's.
  type->set_text("varchar");
  EXPECT_EQ(label->get_length(), 64);
  type->set_text("decimal");
  EXPECT_EQ(label->get_length(), 10);
  EXPECT_NE(view.make().find("`label` decimal(10,0)"), std::string::npos) << view.make();
}

}  // namespace
}  // namespace orvandel::interface::objects::table_view_gui_test
