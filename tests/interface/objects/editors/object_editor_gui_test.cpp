/*
 * Drives the trigger, index, database and table editors through their widgets and compares the
 * outcome with what the server reports. The tests open an editor with the fixture's `open`, change
 * rows, cells or text, save, then read SHOW CREATE and the connection's log. The log is marked by
 * its size just before a save, so `ddl_since` returns that save's statements alone. Pages and grid
 * cells are built while the main loop runs, so the tests wait for them before touching them.
 */
#include "interface/objects/editors/object_editor.hpp"

#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stringlist.h>

#include "interface/dialogs/input_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/index_general_my_sql.hpp"
#include "tests/support/gui/widget_search.hpp"

#include "interface/objects/editors/database_view.hpp"
#include "interface/objects/editors/index_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/editors/trigger_view.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"

namespace orvandel::interface::objects::object_editor_gui_test {
namespace {

// The screenshot helper of the GUI fixture.
struct EditorShot : tests::GuiTest {
  using tests::GuiTest::save_png;
  // googletest declares this pure virtual; the override keeps the struct concrete, though only its
  // static `save_png` is used.
  void TestBody() override {}
};

class ObjectEditorTest : public tests::EditorTest {
protected:
  // Selects `value` in the form row titled `title` of the editor's current page.
  static void choose(ObjectEditor& editor, const std::string& title, const std::string& value) {
    // Only the page in front is searched, so a test must switch to the right page before calling
    // this. A failed ASSERT returns from `choose` alone, and the calling test goes on.
    auto* row = find_row(*editor.get_book().get_nth_page(editor.get_book().get_current_page()), title);
    ASSERT_NE(row, nullptr) << title;
    EXPECT_TRUE(mysql::FormRows::select(ADW_COMBO_ROW(row), value)) << value;
  }
  static GtkWidget* find_row(Gtk::Widget& root, const std::string& title) {
    // The search is depth first and takes the first row with this title, so a title used twice on
    // a page always gives the earlier row.
    if (ADW_IS_PREFERENCES_ROW(root.gobj()) && title == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(root.gobj())))
      return root.gobj();
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
      if (auto* found = find_row(*child, title)) return found;
    return nullptr;
  }
  void shoot(ObjectEditor& editor, const std::string& name) {
    EXPECT_FALSE(EditorShot::save_png(m_workspace->window(), name).empty());
  }
};

// Opening an editor on what the server has and saving it sends no DDL and changes nothing.
TEST_F(ObjectEditorTest, UnchangedObjectsSendNothing) {
  // One object to open and the SHOW CREATE that describes it. For an index, `object` is its table,
  // `extend` is the index name, and the table's definition is compared, since the server has no
  // SHOW CREATE for a single index.
  struct Case {
    std::string type;
    std::string object;
    std::string extend;
    std::string kind;  // of SHOW CREATE
    std::string shown;
  };
  // A latin1 table with a case-sensitive collation, a string key, full-text and spatial keys, and a
  // trigger made in ANSI_QUOTES.
  sql("CREATE TABLE `products` (`productCode` VARCHAR(15) NOT NULL, `productName` VARCHAR(70) NOT NULL, "
      "`spot` POINT NOT NULL, `notes` TEXT, PRIMARY KEY (`productCode`), FULLTEXT KEY `ft_name` (`productName`, "
      "`notes`), SPATIAL KEY `sp_spot` (`spot`), KEY `ix_code_name` (`productCode`(5), `productName` DESC)) "
      "DEFAULT CHARSET=latin1 COLLATE=latin1_general_cs; SET sql_mode = 'ANSI_QUOTES'; CREATE TRIGGER "
      "`trg_products_bi` BEFORE INSERT ON `products` FOR EACH ROW SET NEW.\"notes\" = CONCAT('it''s ', "
      "NEW.\"productName\")");
  const std::vector<Case> cases = {
      {"TableView", "products", "", "TABLE", "`products`"},
      {"IndexView", "products", "ft_name", "TABLE", "`products`"},
      {"IndexView", "products", "sp_spot", "TABLE", "`products`"},
      {"IndexView", "products", "ix_code_name", "TABLE", "`products`"},
      {"TriggerView", "trg_products_bi", "", "TRIGGER", "`trg_products_bi`"},
      {"TableView", "customer", "", "TABLE", "`customer`"},
      {"TableView", "orders", "", "TABLE", "`orders`"},
      {"TableView", "archive_log", "", "TABLE", "`archive_log`"},
      {"TableView", "aria_log", "", "TABLE", "`aria_log`"},
      {"TableView", "child", "", "TABLE", "`child`"},
      {"IndexView", "customer", "ix_name", "TABLE", "`customer`"},
      {"IndexView", "customer", "ix_score", "TABLE", "`customer`"},
      {"IndexView", "customer", "uq_email", "TABLE", "`customer`"},
      {"IndexView", "orders", "ix_customer", "TABLE", "`orders`"},
      {"IndexView", "archive_log", "ix_line", "TABLE", "`archive_log`"},
      {"TriggerView", "trg_orders_bi", "", "TRIGGER", "`trg_orders_bi`"},
      {"DatabaseView", database(), "", "DATABASE", "`" + database() + "`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.object + " " + c.extend);
    // Taken before the editor opens, so that the later comparison covers opening, paging and
    // saving together.
    const std::string before = show_create(c.kind, c.shown);
    ObjectEditor* editor = nullptr;
    if (c.type == "TableView") editor = &open<TableView>(c.type, c.object, c.object);
    if (c.type == "IndexView") editor = &open<IndexView>(c.type, c.extend, c.object, c.extend);
    if (c.type == "TriggerView") editor = &open<TriggerView>(c.type, c.object, c.object);
    if (c.type == "DatabaseView") editor = &open<DatabaseView>(c.type, c.object, c.object);
    ASSERT_NE(editor, nullptr);
    // The streamed text is evaluated only when the check fails, so `front()` is never called on an
    // empty list.
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    EXPECT_FALSE(editor->get_dirty());
    // Every page shows once, as a user switching through them would.
    for (int i = 0; i < editor->get_book().get_n_pages(); ++i) {
      editor->get_book().set_current_page(i);
      EXPECT_TRUE(tests::iterate_until([&] { return editor->get_page_ready(i); }));
    }
    // Checked again because a page fills its widgets when it is first shown, and filling them must
    // not count as an edit.
    EXPECT_FALSE(editor->get_dirty());
    EXPECT_EQ(editor->make(), "");
    const std::size_t mark = log_size();
    EXPECT_EQ(save(*editor), "");
    EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
    EXPECT_EQ(show_create(c.kind, c.shown), before);
    EXPECT_FALSE(editor->get_dirty());
    // The worksheet is closed by the title it was opened with, which is the index name for an
    // index and the object name for the rest.
    m_workspace->close_worksheet(c.type == "IndexView" ? c.extend : c.object);
  }
}

// A new trigger whose body holds ";" inside BEGIN ... END saves as one statement; a body the server
// refuses leaves the trigger as it was.
TEST_F(ObjectEditorTest, TriggersSaveWholeBodies) {
  // The empty object name opens the editor on a trigger that does not exist yet; its name comes
  // from the prompt that `save_as` answers.
  auto& editor = open<TriggerView>("TriggerView", "New trigger", "");
  choose(editor, "Table name", "orders");
  choose(editor, "Fire time", "BEFORE");
  choose(editor, "On event", "UPDATE");
  editor.get_book().set_current_page(1);
  ASSERT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(1); }));
  auto* body = dynamic_cast<TriggerDefinition*>(editor.get_page(1));
  ASSERT_NE(body, nullptr);
  body->get_editor().set_text("BEGIN\n  SET NEW.`note` = 'a;b';\n  SET NEW.`total` = NEW.`total` + 1;\nEND");
  EXPECT_TRUE(editor.get_dirty());
  editor.get_book().set_current_page(2);
  EXPECT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(2); }));
  shoot(editor, "trigger_editor_preview");
  editor.get_book().set_current_page(0);
  shoot(editor, "trigger_editor");
  const std::size_t mark = log_size();
  EXPECT_EQ(save_as(editor, "trg_orders_bu"), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  // A body split at its inner semicolons would reach the log as something other than one CREATE.
  EXPECT_EQ(ddl_since(mark).size(), 1u);
  EXPECT_EQ(editor.get_object(), "trg_orders_bu");
  EXPECT_NE(show_create("TRIGGER", "`trg_orders_bu`").find("SET NEW.`note` = 'a;b';"), std::string::npos);
  sql("UPDATE orders SET total = 5 WHERE id = 1");
  // Shows that the stored body runs whole: the update sets 5, the trigger adds 1 to give 6.00, and
  // the note keeps the semicolon inside its string.
  EXPECT_EQ(sql("SELECT total, note FROM orders WHERE id = 1"), "6.00\ta;b\n");

  const std::string before = show_create("TRIGGER", "`trg_orders_bu`");
  editor.get_book().set_current_page(1);
  // `orders` has no column `nope`, so the server rejects the new body when the trigger is created.
  body->get_editor().set_text("BEGIN\n  SET NEW.`nope` = 1;\nEND");
  EXPECT_NE(save(editor), "");
  ASSERT_EQ(message_headings().size(), 1u);
  // `rfind` with position 0 can match only at the start, so this tests the heading's prefix and
  // leaves the server's own text open.
  EXPECT_EQ(message_headings().front().rfind("Failed to save database: ", 0), 0u);
  EXPECT_EQ(show_create("TRIGGER", "`trg_orders_bu`"), before);
  // The refused text still counts as unsaved, so the user can correct it and save again.
  EXPECT_TRUE(editor.get_dirty());
}

// A new index takes its table from where it was opened and its key parts from the general page's
// cells; changing a prefix length replaces the index in one statement.
TEST_F(ObjectEditorTest, IndexesSaveTheirKeyParts) {
  auto& editor = open<IndexView>("IndexView", "New index", "customer", "");
  auto* general = dynamic_cast<mysql::IndexGeneralMySQL*>(editor.get_page(0));
  ASSERT_NE(general, nullptr);
  // The names list can fill after the editor reports ready; the key parts are added once it holds
  // all 10 entries.
  ASSERT_TRUE(tests::iterate_until([&] { return general->get_names()->get_n_items() == 10; }));
  activate("index.append");
  activate("index.append");
  auto& grid = general->get_columns();
  ASSERT_EQ(general->get_items()->get_n_items(), 2u);
  std::vector<Gtk::DropDown*> drops;
  // A std::function, because the lambda has to call itself by name to walk down the widget tree.
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* drop = dynamic_cast<Gtk::DropDown*>(&widget)) drops.push_back(drop);
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
  };
  // The rows' cells come with the grid's next layout.
  tests::iterate_until([&] {
    // `collect` appends, so each attempt starts from an empty list; otherwise cells found earlier
    // would be counted twice.
    drops.clear();
    collect(grid);
    return drops.size() >= 4u;
  });
  tests::settle();
  // Collected once more after the layout settles, so the pointers used below belong to the cells
  // that are finally in the grid.
  drops.clear();
  collect(grid);
  ASSERT_EQ(drops.size(), 4u);  // name and order of two parts
  auto pick = [](Gtk::DropDown& drop, const std::string& text) {
    drop.set_selected(MetaCells::position_of(std::dynamic_pointer_cast<Gtk::StringList>(drop.get_model()), text));
  };
  // The cells run row by row: 0 and 1 are the first part's name and order, 2 and 3 the second's.
  // Cell 1 is left alone, so the first part keeps the default order and the key reads
  // `mood`,`score` DESC.
  pick(*drops[0], "mood");
  pick(*drops[2], "score");
  pick(*drops[3], "DESC");
  EXPECT_TRUE(editor.get_dirty());
  shoot(editor, "index_editor");
  EXPECT_EQ(save_as(editor, "ix_mood"), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(editor.get_extend(), "ix_mood");
  EXPECT_NE(show_create("TABLE", "`customer`").find("KEY `ix_mood` (`mood`,`score` DESC)"), std::string::npos);

  auto& existing = open<IndexView>("IndexView", "ix_name", "customer", "ix_name");
  auto* parts = dynamic_cast<mysql::IndexGeneralMySQL*>(existing.get_page(0));
  ASSERT_TRUE(tests::iterate_until([&] { return parts->get_names()->get_n_items() == 10; }));
  Gtk::Entry* length = nullptr;
  std::function<void(Gtk::Widget&)> first_entry = [&](Gtk::Widget& widget) {
    // The length cells; the drop-downs' pop-ups hold entries of their own.
    auto* entry = dynamic_cast<Gtk::Entry*>(&widget);
    // The placeholder text tells a length cell from other entries, and `!length` keeps the first
    // one found, which belongs to `last_name`, the first key part.
    if (entry && GTK_IS_ENTRY(entry->gobj()) && !length && entry->get_placeholder_text() == "Column length")
      length = entry;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) first_entry(*child);
  };
  // The rows' cells come with the grid's next layout.
  tests::iterate_until([&] {
    first_entry(parts->get_columns());
    return length != nullptr;
  });
  tests::settle();
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->get_text(), "10");
  length->set_text("12");
  const std::size_t mark = log_size();
  EXPECT_EQ(save(existing), "");
  // Going from 10 to 12 must log a single ALTER TABLE; a separate drop and create would leave the
  // table without the index in between.
  ASSERT_EQ(ddl_since(mark).size(), 1u);
  EXPECT_EQ(ddl_since(mark).front().rfind("SQL: ALTER TABLE", 0), 0u);
  EXPECT_NE(show_create("TABLE", "`customer`").find("KEY `ix_name` (`last_name`(12),`first_name`)"), std::string::npos)
      << show_create("TABLE", "`customer`");
}

// A new database is named by its page; its character set offers that set's collations.
TEST_F(ObjectEditorTest, DatabasesTakeTheirNameFromTheirPage) {
  const std::string name = database() + "_new";
  auto& editor = open<DatabaseView>("DatabaseView", "New database", "");
  auto* row = find_row(*editor.get_book().get_nth_page(0), "Database name");
  ASSERT_NE(row, nullptr);
  // The name is typed into the page's own row, so the `save` below has no name prompt to answer.
  gtk_editable_set_text(GTK_EDITABLE(row), name.c_str());
  choose(editor, "Character set", "latin1");
  auto* collation = find_row(*editor.get_book().get_nth_page(0), "Collation");
  // Choosing the character set refills the collation list through the main loop. A count from 2 to
  // 39 is taken as the sign that the list has narrowed to one set; choosing a collation earlier
  // could pick from the old list.
  ASSERT_TRUE(tests::iterate_until([&] {
    GListModel* list = adw_combo_row_get_model(ADW_COMBO_ROW(collation));
    return list && g_list_model_get_n_items(list) > 1 && g_list_model_get_n_items(list) < 40;
  }));
  choose(editor, "Collation", "latin1_bin");
  shoot(editor, "database_editor");
  EXPECT_EQ(save(editor), "");
  EXPECT_EQ(editor.get_object(), name);
  EXPECT_NE(show_create("DATABASE", "`" + name + "`").find("DEFAULT CHARACTER SET latin1 COLLATE latin1_bin"),
            std::string::npos);
  // This database is made by the editor under its own name, so the test drops it itself.
  run_client(account(), "", "DROP DATABASE IF EXISTS `" + name + "`");
}

// Each page of the table designer, for a person to look at.
TEST_F(ObjectEditorTest, TableDesignerPages) {
  auto& editor = open<TableView>("TableView", "customer", "customer");
  // The names follow the designer's page order, since entry i names the picture of page i; both
  // this list and the loop's 8 must change with the pages.
  const char* names[] = {"columns", "indexes", "foreign_keys", "checks", "triggers", "options", "comment", "preview"};
  for (int i = 0; i < 8; ++i) {
    editor.get_book().set_current_page(i);
    EXPECT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(i); }));
    shoot(editor, std::string("table_designer_") + names[i]);
  }
  auto& child = open<TableView>("TableView", "child", "child");
  // Page 2 holds the foreign keys; the one on `child` refers to a table in the fixture's second
  // database.
  child.get_book().set_current_page(2);
  EXPECT_TRUE(tests::iterate_until([&] { return child.get_page_ready(2); }));
  shoot(child, "table_designer_foreign_keys_other_database");
}

}  // namespace
}  // namespace orvandel::interface::objects::object_editor_gui_test
