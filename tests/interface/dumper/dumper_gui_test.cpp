/*
 * Drives the dump dialog against a live server: rows are ticked in its object tree, the start
 * button is clicked, and the main loop runs until the dialog signals that it has finished. Two
 * tests then load the file with the command line client and compare what the server reports before
 * and after; the other reads the file's text. The fixture shares the dialog, the connection and
 * the file path. Objects must be created before open(), since the dialog lists what it finds then,
 * and a row must be expanded before its children can be looked up.
 */
#include "interface/dumper/dumper.hpp"

#include <adwaita.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/editor/code_view.hpp"
#include "marnel/meta/meta_object.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/mode_connection.hpp"

namespace orvandel::interface::dumper::dumper_gui_test {
namespace {

class DumperTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the path would be built from a database that may not be set up.
    if (HasFatalFailure()) return;
    m_file = Glib::build_filename(g_get_tmp_dir(), m_db.database() + "-dumper.sql");
    // A file left by an earlier run would otherwise be read as this run's dump.
    g_remove(m_file.c_str());
  }
  // The dialog over the objects the test has made.
  void open() {
    dialog = new Dumper();
    bool loaded = false;
    // Connected before initialize(), so the signal cannot be missed however early it comes.
    dialog->signal_loaded().connect([&] { loaded = true; });
    dialog->initialize(m_connection, m_db.database(), m_db.database(), "");
    dialog->present();
    ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(dialog->gobj())));
  }
  void TearDown() override {
    // Null when the test stopped before open(). The dialog goes first, while the database and
    // connection that the base fixture manages are still there.
    if (dialog) dialog->destroy();
    if (!m_copy.empty()) tests::run_client(m_db.account(), "", "DROP DATABASE IF EXISTS `" + m_copy + "`");
    g_remove(m_file.c_str());
    SqlPageTest::TearDown();
  }
  Glib::RefPtr<Gtk::TreeListRow> row_named(const std::string& name) {
    // The tree list model is flat and holds only rows whose parents are expanded, so an object
    // under a collapsed row is not found and an empty pointer comes back. The first match from the
    // top wins. If the model is of another kind, the cast gives null and the loop does not run.
    auto tree = std::dynamic_pointer_cast<Gtk::TreeListModel>(dialog->selection->get_model());
    for (guint i = 0; tree && i < tree->get_n_items(); ++i) {
      auto row = tree->get_row(i);
      auto object = contracts::MetaItem::object_of(row);
      if (object && object->get_name() == name) return row;
    }
    return {};
  }
  // Expands a row and waits until its children have been read.
  void expand(const Glib::RefPtr<Gtk::TreeListRow>& row) {
    row->set_expanded(true);
    // Filled on the worker first; the rows come with the answer on the main loop.
    ASSERT_TRUE(tests::iterate_until([&] {
      if (!contracts::MetaItem::object_of(row)->is_filled()) return false;
      auto children = row->get_children();
      // A row with nothing beneath it counts as read; waiting for a first child would run into the
      // timeout.
      if (!children || children->get_n_items() == 0) return true;
      auto first = std::dynamic_pointer_cast<contracts::MetaItem>(children->get_object(0));
      return first && !first->is_placeholder();
    }));
    // The tree places the rows that came.
    tests::settle();
  }
  void dump() {
    bool finished = false;
    dialog->signal_finished().connect([&] { finished = true; });
    dialog->set_filepath(m_file);
    tests::click(GTK_WIDGET(dialog->button_start.gobj()));
    // Checked before the wait below: the button must already be off when the click returns, so a
    // second run cannot start during the first.
    EXPECT_FALSE(dialog->button_start.get_sensitive());
    ASSERT_TRUE(tests::iterate_until([&] { return finished; }, std::chrono::seconds(60)));
  }
  std::string client(const std::string& db, const std::string& sql) {
    auto result = tests::run_client(m_db.account(), db, sql);
    EXPECT_TRUE(result.ok) << sql << "\n" << result.error;
    return result.output;
  }

  Dumper* dialog = nullptr;
  std::string m_file;
  std::string m_copy;
};

// With "DDL: Database" on, a database ticked whole comes back under its name, with its default
// character set and collation, on a server whose own default differs.
TEST_F(DumperTest, ADatabaseDumpRestoresWithEqualChecksumsAndDefinitions) {
  // ALTER DATABASE without a name changes the session's current database. Without
  // NO_AUTO_VALUE_ON_ZERO, inserting customer 0 would generate a key instead of storing 0, and
  // order 3, which refers to customer 0, would have no parent row.
  m_db.sql(
      "ALTER DATABASE CHARACTER SET latin1 COLLATE latin1_german2_ci;"
      // A key of 0 must come back as 0.
      "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');"
      "CREATE TABLE customers (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(40) NOT NULL, "
      "  note TEXT, UNIQUE KEY (name));"
      "CREATE TABLE `orders` (id INT PRIMARY KEY, customer INT, `order` INT, total DECIMAL(10,2), "
      "  stamp TIMESTAMP NULL, payload VARBINARY(16), KEY (customer), "
      "  FOREIGN KEY (customer) REFERENCES customers (id));"
      "INSERT INTO customers VALUES (0, 'zero', NULL), (1, 'Ann ''the'' \\\\ one', 'line\\nnext'), (2, 'Bo', '');"
      "INSERT INTO `orders` VALUES (1, 1, 3, 9.50, '2024-03-31 01:30:00', 0x00FF275C), "
      "  (2, 2, NULL, NULL, NULL, NULL), (3, 0, 7, 0.01, '2024-10-27 02:30:00', '');"
      "CREATE VIEW big_orders AS SELECT id, total FROM `orders` WHERE total > 1;"
      "CREATE PROCEDURE add_one(INOUT n INT) SET n = n + 1;"
      "CREATE FUNCTION twice(n INT) RETURNS INT DETERMINISTIC RETURN n * 2;"
      "CREATE TRIGGER orders_up BEFORE UPDATE ON `orders` FOR EACH ROW SET NEW.total = NEW.total + 0;"
      "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO DELETE FROM "
      "  `orders` WHERE id < 0;");
  open();
  auto root = row_named(m_db.database());
  ASSERT_TRUE(root);
  // Ticking a database that was never opened ticks it alone; its objects take the mark when read.
  dialog->selection_changed_handler(root, true);
  expand(root);
  ASSERT_TRUE(row_named("Tables"));
  // The database is ticked whole, so it is collected as one object even though its child rows have
  // now been read.
  EXPECT_EQ(dialog->collect_database_object().size(), 1u);
  EXPECT_EQ(dialog->get_ddl_flags(), "DATABASE, SCHEMA, TABLE, VIEW, FUNCTION");
  // The page and the file's head say where it loads, and how to make it load anywhere.
  const std::string db = m_db.database();
  const std::string note = adw_action_row_get_subtitle(dialog->action_row_loading);
  EXPECT_NE(note.find("creates the database “" + db + "”"), std::string::npos) << note;
  EXPECT_NE(note.find("With “DDL: Database” off, the file loads into any database"), std::string::npos) << note;
  save_png(*dialog, "dumper_ticked");
  dump();
  EXPECT_EQ(dialog->editor_message.get_text().find("Dump work finished") != std::string::npos, true)
      << dialog->editor_message.get_text();
  save_png(*dialog, "dumper_finished");
  const std::string head = Glib::file_get_contents(m_file).substr(0, 300);
  // rfind from position 0 can match only at the very start, so this tests a prefix: the note must
  // be the first thing in the file.
  EXPECT_EQ(head.rfind("-- Creates the database `" + db + "` where it is missing and fills it", 0), 0u) << head;
  EXPECT_NE(head.find("-- Dumped with \"DDL: Database\" off, the file loads into any database."), std::string::npos)
      << head;

  const std::vector<std::string> shows = {
      "SHOW CREATE TABLE customers",
      "SHOW CREATE TABLE `orders`",
      "SHOW CREATE VIEW big_orders",
      "SHOW CREATE PROCEDURE add_one",
      "SHOW CREATE FUNCTION twice",
      "SHOW CREATE EVENT nightly",
      "SELECT ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_STATEMENT "
      "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()",
      "CHECKSUM TABLE customers, `orders`",
      "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE "
      "SCHEMA_NAME = DATABASE()"};
  std::vector<std::string> before;
  for (const auto& show : shows) before.push_back(client(db, show));
  ASSERT_EQ(before.back(), "latin1\tlatin1_german2_ci\n");
  // If the server's default were the same, a dump that left out the character set and collation
  // would still pass.
  ASSERT_NE(client("", "SELECT @@character_set_server, @@collation_server"), "latin1\tlatin1_german2_ci\n");
  // Dropped first, so that everything compared below can only have come from the file.
  client("", "DROP DATABASE `" + db + "`");
  // No database is selected here, so the file itself has to create the database and switch to it.
  client("", "source " + m_file);
  // A trigger is written from the catalogue: its definition matches, its layout need not.
  for (std::size_t i = 0; i < shows.size(); ++i) EXPECT_EQ(client(db, shows[i]), before[i]) << shows[i];
}

TEST_F(DumperTest, ClearingATableClearsWhatIsAboveAndCollectsTheRest) {
  m_db.sql("CREATE TABLE a (id INT); CREATE TABLE b (id INT); CREATE VIEW v AS SELECT id FROM a;");
  open();
  auto root = row_named(m_db.database());
  ASSERT_TRUE(root);
  expand(root);
  auto tables = row_named("Tables");
  ASSERT_TRUE(tables);
  dialog->selection_changed_handler(root, true);
  tables->set_expanded(true);
  // The children of Tables arrive through the main loop after the row is expanded, so b cannot be
  // looked up straight away.
  ASSERT_TRUE(tests::iterate_until([&] { return row_named("b") != nullptr; }));
  auto b = row_named("b");
  ASSERT_TRUE(b);
  dialog->selection_changed_handler(b, false);
  // Clearing one table takes the mark off the database too, so it no longer counts as whole and
  // its remaining objects are collected one by one: a and v, without b.
  EXPECT_EQ(contracts::MetaItem::object_of(root)->get_data(orvandel::model::meta::MetaObject::SELECTION), 0);
  std::vector<std::string> names;
  for (const auto& object : dialog->collect_database_object()) names.push_back(object->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "v"}));

  // Several objects of one database load wherever the user loads them; a cancelled or failed dump
  // leaves no file behind.
  dialog->set_filepath("/no/such/folder/dump.sql");
  bool finished = false;
  dialog->signal_finished().connect([&] { finished = true; });
  tests::click(GTK_WIDGET(dialog->button_start.gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return finished; }, std::chrono::seconds(30)));
  // A failed run must still signal its end and free the button, because dump() below clicks it
  // again in the same dialog.
  EXPECT_TRUE(dialog->button_start.get_sensitive());
  EXPECT_FALSE(Glib::file_test("/no/such/folder/dump.sql", Glib::FileTest::EXISTS));
  dump();
  std::string text = Glib::file_get_contents(m_file);
  // The "DDL: Database" switch was not touched; the statement is absent because the database is no
  // longer ticked whole.
  EXPECT_EQ(text.find("CREATE DATABASE"), std::string::npos);
  EXPECT_NE(text.find("CREATE TABLE IF NOT EXISTS `a`"), std::string::npos) << text;
  // Searched with its backticks, since a bare letter b would match ordinary words in the dump.
  EXPECT_EQ(text.find("`b`"), std::string::npos) << text;
}

// On a server whose sessions start in ANSI mode, a view made in that mode, dumped from the dialog,
// loads in a session of any mode and comes back as it was.
TEST_F(DumperTest, AViewDumpedFromAnAnsiSessionLoadsInAnyMode) {
  // The view depends on the mode it is made in: under ANSI, double quotes enclose identifiers and
  // || joins strings. In the default mode "id" would be a string and || a logical OR.
  m_db.sql(
      "CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(9)); INSERT INTO t VALUES (1, 'a'), (2, 'b\"');"
      "SET sql_mode = 'ANSI'; CREATE SQL SECURITY INVOKER VIEW \"v\" AS SELECT \"id\", \"note\" || '!' AS "
      "\"shout\" FROM \"t\" WHERE \"id\" > 0 WITH CHECK OPTION");
  // The connection is replaced before open(), which hands m_connection to the dialog, so the dump
  // is made from a session in ANSI mode.
  m_connection->close();
  m_connection = tests::ModeConnection::create("ANSI");
  m_connection->open(tests::test_profile(m_db.account(), m_db.database(), "dumper-ansi-test"), nullptr);
  open();
  auto root = row_named(m_db.database());
  ASSERT_TRUE(root);
  dialog->selection_changed_handler(root, true);
  // Without "DDL: Database" the dump loads into whichever database the session is in, as the page
  // and the file's head say.
  dialog->switches[0]->set_active(false);
  EXPECT_EQ(dialog->get_ddl_flags(), "SCHEMA, TABLE, VIEW, FUNCTION");
  EXPECT_STREQ(adw_action_row_get_subtitle(dialog->action_row_loading),
               "It loads into the database the client loading it uses.");
  dialog->set_filepath(m_file);
  bool finished = false;
  dialog->signal_finished().connect([&] { finished = true; });
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(dialog->button_start.gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return finished; }, std::chrono::seconds(60)));
  EXPECT_EQ(dialog->editor_message.get_text().find("Dump work finished") != std::string::npos, true)
      << dialog->editor_message.get_text();
  save_png(*dialog, "dumper_ansi_finished");

  EXPECT_EQ(Glib::file_get_contents(m_file).rfind("-- Loads into the database the loading client uses.\n", 0), 0u);
  // Both sides are read with an empty mode because SHOW CREATE VIEW quotes names by the reading
  // session's mode. The rows show whether || still joins: note 'a' must give 'a!', where a logical
  // OR would give a number.
  const std::string view = "SET sql_mode = ''; SHOW CREATE VIEW v; SELECT * FROM v";
  const std::string expected = client(m_db.database(), view);
  // Set before the database is created, so TearDown drops the copy even if loading fails.
  m_copy = m_db.database() + "_copy";
  client("", "DROP DATABASE IF EXISTS `" + m_copy + "`; CREATE DATABASE `" + m_copy + "` CHARACTER SET utf8mb4");
  // This mode differs from the dumping one in two ways: backslashes are ordinary characters, and
  // || is not a join. The file has to load correctly despite both.
  client(m_copy, "SET sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES';\nsource " + m_file);
  EXPECT_EQ(client(m_copy, view), expected);
}

}  // namespace
}  // namespace orvandel::interface::dumper::dumper_gui_test
