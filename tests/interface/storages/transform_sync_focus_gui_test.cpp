/*
 * Walks the synchronisation wizard from its pages to a finished run against a real server, with
 * one source schema and one target schema. Tests mostly create differing tables on both sides,
 * open the wizard in structure or data mode, step through the pages, and then check the pages, the
 * generated script, the run's messages and the target itself. The pages work off the main loop, so
 * a test turns the loop until a page reports completion before it reads the page. Sessions that
 * hold locks are used to freeze the server at a chosen moment, which shows what the window does
 * while it waits.
 */
#include <adwaita.h>
#include <glib/gstdio.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>

#include "interface/actions/tool_actions.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "interface/storages/Transform/connection_pages.hpp"
#include "interface/storages/Transform/data_preview.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/schema_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/tables_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/interface/storages/transform_sync_test.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/itransform.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::storages::transform::transform_sync_focus_gui_test {
namespace {

using widgets::TableRows;

using transform_sync_fixture::row_of;
using transform_sync_fixture::TransformSyncTest;

// The mapping cells shown in a page's column view, in their order.
void entries_in(Gtk::Widget& widget, std::vector<Gtk::Entry*>& found) {
  auto* entry = dynamic_cast<Gtk::Entry*>(&widget);
  // The style class picks out the mapping cells, and the mapped check passes over cells that are
  // not on screen. The walk goes depth first from first to last child, so the cells come row by
  // row, two to a pair. Found entries are appended, so a caller that polls has to clear the vector
  // before each try.
  if (entry && entry->has_css_class("success") && entry->get_mapped()) found.push_back(entry);
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) entries_in(*child, found);
}

// Gives each kind of difference its own object, ticks two of them, and checks that exactly those
// two reach the script and the target. Afterwards it goes back through the wizard to show when a
// comparison and a run are repeated.
TEST_F(TransformSyncTest, StructureDifferencesAreShownScriptedAndDeployed) {
  // The source has the price column and the name index that the target's items lacks, a view with
  // one more column, an identical table, and a table whose name holds a space, which makes the
  // quoting matter.
  m_db.sql(
      "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20), price DECIMAL(8,2), KEY ix_name (name));"
      "CREATE TABLE same (id INT PRIMARY KEY);"
      "CREATE TABLE `new one` (id INT);"
      "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 10;");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)); CREATE TABLE same (id INT PRIMARY KEY);"
           "CREATE TABLE old (id INT); CREATE VIEW cheap AS SELECT id FROM items;");
  open(TransformMode::SynchronizeStructure);
  // Positions count from zero: the schema comparison is 2, the script 3 and the run's output 4.
  EXPECT_EQ(wizard->get_n_pages(), 5u);
  jump(2);
  auto* page = dynamic_cast<SchemaPage*>(wizard->get_current_page());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return page->get_is_completed(); }));

  struct Expect {
    const char* name;
    const char* source;
    const char* action;
    const char* target;
  };
  // An Insert row has no target name yet and a Delete row has no source name, so the empty cell
  // tells on which side the object is missing.
  for (const auto& e : {Expect{"items", "items", "Update", "items"}, Expect{"cheap", "cheap", "Update", "cheap"},
                        Expect{"same", "same", "Identical", "same"}, Expect{"new one", "new one", "Insert", ""},
                        Expect{"old", "", "Delete", "old"}}) {
    SCOPED_TRACE(e.name);
    // The position is looked up by name, because the list's order is not part of what is checked;
    // a negative one means the object is not listed.
    const int position = row_of(*page, e.name);
    ASSERT_GE(position, 0);
    auto row = page->rows().model->get_row(position);
    EXPECT_EQ(TableRows::text(*row, SchemaRows::SOURCE), e.source);
    EXPECT_EQ(TableRows::text(*row, SchemaRows::ACTION), e.action);
    EXPECT_EQ(TableRows::text(*row, SchemaRows::TARGET), e.target);
  }

  // The selected object's CREATE on both sides and its own patch.
  page->selection->set_selected(row_of(*page, "items"));
  // The price column exists in the source alone, so it has to be found in the source's CREATE and
  // in the patch, and be absent from the target's CREATE.
  EXPECT_NE(page->view_source.get_text().find("`price`"), std::string::npos) << page->view_source.get_text();
  EXPECT_EQ(page->view_target.get_text().find("`price`"), std::string::npos) << page->view_target.get_text();
  EXPECT_NE(page->view_script.get_text().find("ADD COLUMN `price`"), std::string::npos) << page->view_script.get_text();
  save_png(*wizard, "storages_sync_schema");

  // Calling completion directly stores the ticks in the wizard's options without leaving the page,
  // so the same row can be ticked and unticked and the option key looked up after each.
  page->set_selected(row_of(*page, "old"), true);
  page->completion();
  EXPECT_EQ(wizard->get_options().count("OPTION|TABLE|old"), 1u);
  page->set_selected(row_of(*page, "old"), false);
  page->completion();
  // Unticked after an earlier Next: not deployed after all.
  EXPECT_EQ(wizard->get_options().count("OPTION|TABLE|old"), 0u);

  page->set_selected(row_of(*page, "items"), true);
  page->set_selected(row_of(*page, "cheap"), true);
  next(3);
  auto* script = dynamic_cast<ScriptPage*>(wizard->get_current_page());
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }));
  const std::string text = script->editor.get_text();
  EXPECT_NE(text.find("ALTER TABLE"), std::string::npos) << text;
  EXPECT_NE(text.find("VIEW"), std::string::npos) << text;
  EXPECT_EQ(text.find("`old`"), std::string::npos) << text;
  EXPECT_EQ(text.find("`new one`"), std::string::npos) << text;
  // The source schema's name must not appear in the script as a qualifier: a view deployed with it
  // would go on reading the source's tables instead of the target's.
  EXPECT_EQ(text.find(m_db.database() + "`"), std::string::npos) << text;
  EXPECT_EQ(text.find(";;"), std::string::npos) << text;
  save_png(*wizard, "storages_sync_script");

  next(4);
  run_output();
  for (const char* object : {"TABLE items", "VIEW cheap"}) {
    // Splits at the first space: for "TABLE items" the space is at 5, so the kind is "TABLE" and
    // the name starts at 6, "items".
    const std::string kind = std::string(object).substr(0, std::string(object).find(' '));
    const std::string name = std::string(object).substr(kind.size() + 1);
    EXPECT_EQ(shown(m_target, "SHOW CREATE " + kind + " `" + name + "`"),
              shown(m_db.database(), "SHOW CREATE " + kind + " `" + name + "`"))
        << object;
  }
  // Not ticked: left as they were.
  EXPECT_EQ(m_db.sql("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + m_target +
                     "' AND TABLE_NAME IN ('old', 'new one')"),
            "1\n");

  // Back and Next show the run that was and say how to run again; from the schema preview on, both
  // sides are compared again and the script is made anew and run.
  auto& output = *wizard->output_page;
  // Kept to tell a page that still shows the first run from one that has run again: the messages
  // must be equal after the first Back and Next, and differ after the second run.
  const std::string first = output.get_messages();
  press(wizard->button_back, 3);
  press(wizard->button_next, 4);
  tests::settle();
  EXPECT_EQ(output.get_messages(), first);
  EXPECT_TRUE(output.label_ended.get_mapped());
  EXPECT_NE(std::string(output.label_ended.get_text()).find("go back to the schema preview"), std::string::npos);
  // Gives an empty text while the object is not listed, so the wait below can call it at a moment
  // when the list is being filled again.
  auto action_of = [&](const char* name) {
    const int position = row_of(*page, name);
    return position < 0 ? std::string() : TableRows::text(*page->rows().model->get_row(position), SchemaRows::ACTION);
  };
  press(wizard->button_back, 3);
  press(wizard->button_back, 2);
  // Completion by itself could still be that of the first comparison. The action of items was
  // Update before the run, so reading Identical proves that the target was compared again.
  ASSERT_TRUE(tests::iterate_until([&] { return page->get_is_completed() && action_of("items") == "Identical"; }))
      << action_of("items");
  EXPECT_EQ(action_of("cheap"), "Identical");
  EXPECT_EQ(action_of("old"), "Delete");
  // The column is dropped after the page has shown items as Identical. The ADD COLUMN expected in
  // the script can therefore come only from another read of the target, not from the comparison on
  // the page.
  m_db.sql("USE `" + m_target + "`; ALTER TABLE items DROP COLUMN price");
  press(wizard->button_next, 3);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
  EXPECT_NE(wizard->script_page->editor.get_text().find("ADD COLUMN `price`"), std::string::npos);
  press(wizard->button_next, 4);
  // Both flags are awaited, so that the messages are read from a run that has begun and also
  // ended; the limit is raised to a minute because a whole deployment runs here.
  ASSERT_TRUE(
      tests::iterate_until([&] { return output.get_started() && output.get_finished(); }, std::chrono::seconds(60)));
  EXPECT_NE(output.get_messages(), first);
  EXPECT_EQ(shown(m_target, "SHOW CREATE TABLE items"), shown(m_db.database(), "SHOW CREATE TABLE items"));
}

// The run adds a foreign key that target rows break (its session has the checks off): the output
// page says so as a warning, with the rows' number and a query that finds them.
TEST_F(TransformSyncTest, RowsThatBreakANewForeignKeyEndTheRunWithAWarning) {
  carriers_and_orders(", (4, 7)");
  script_of({"carriers", "orders"});
  // A fatal assertion inside the helper ends the helper, not the test. Without this check the
  // lines below would go on with a wizard that may not have reached the script page.
  if (HasFatalFailure()) return;
  const std::string script = wizard->script_page->editor.get_text();
  // With the checks off the server adds the constraint without looking at the rows already there.
  // The statement then succeeds even though rows break the key, and it is left to the run to find
  // them.
  EXPECT_NE(script.find("FOREIGN_KEY_CHECKS=0"), std::string::npos) << script;

  auto& output = *wizard->output_page;
  // Hidden before the run, so that its being visible afterwards is the run's doing.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(output.action_row_warning)));
  next(4);
  run_output();
  // The count is one for the foreign key, not one for each row: the message below speaks of 3
  // rows, yet there is 1 thing to look at.
  EXPECT_EQ(wizard->get_transformer()->get_progress()->warning, 1u);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(output.action_row_warning)));
  EXPECT_EQ(std::string(adw_action_row_get_subtitle(output.action_row_warning)),
            "1 to look at: the messages below mark each with \"Warning:\".");
  const std::string messages = output.get_messages();
  EXPECT_NE(messages.find("Warning: Foreign key `fk_orders_carrier` of `" + m_target +
                          "`.`orders`: 3 rows match no row of `" + m_target + "`.`carriers`."),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("SELECT `c`.* FROM `" + m_target + "`.`orders` AS `c` LEFT JOIN"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("Done with warnings: 1 to look at"), std::string::npos) << messages;
  // The plain end mark must be missing, as a run with something to look at may not read like one
  // without.
  EXPECT_EQ(messages.find("[done]"), std::string::npos) << messages;
  save_png(*wizard, "storages_sync_unmatched_rows");
}

// The text the script page shows, run later by the script runner, does what the wizard's run does:
// routine and trigger bodies (one ending in a comment) whole, and a key that rows break added.
TEST_F(TransformSyncTest, TheScriptShownRunsInTheScriptRunner) {
  carriers_and_orders();
  // Sent over the connection as one statement. The body holds semicolons of its own, at which a
  // client reading a script would cut it unless the delimiter were changed first.
  m_connection->execute_no_query(
      "CREATE TRIGGER carriers_named BEFORE INSERT ON carriers FOR EACH ROW\nBEGIN\n"
      "  IF NEW.name IS NULL THEN SET NEW.name = 'unnamed'; END IF;\nEND -- every carrier has a name");
  // The text ends in a line comment, so a delimiter written on that same line would become part of
  // the comment and the statement would not end there.
  m_connection->execute_no_query(
      "CREATE PROCEDURE mark(IN p_id INT)\nBEGIN\n  UPDATE orders SET carrier_id = NULL WHERE id = p_id;\n"
      "END -- one at a time");
  script_of({"carriers", "orders", "mark"});
  if (HasFatalFailure()) return;
  const std::string script = wizard->script_page->editor.get_text();

  tests::TempFolder folder("orvandel-sync-script");
  const std::string path = folder.file("deploy.sql");
  // The length is passed along, so the file holds exactly the bytes of the script as shown.
  ASSERT_TRUE(g_file_set_contents(path.c_str(), script.data(), static_cast<gssize>(script.size()), nullptr));
  auto progress = vossa::contracts::ThreadProgress::create();
  auto lock = std::make_shared<std::recursive_mutex>();
  auto runner = executor::ThreadRunHost::create(progress, lock, m_target_connection, Gio::File::create_for_path(path),
                                                "UTF-8", false);
  // Called directly, the run happens on the test's own thread and is over when the call returns,
  // so the progress can be read without turning the main loop.
  runner->thread_func();
  ASSERT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0u) << (progress->messages.empty() ? "" : progress->messages.front()) << "\n" << script;
  // The runner worked in this very session. The script switches the foreign key checks off, so it
  // also has to switch them on again, or later statements of the session would go unchecked.
  EXPECT_EQ(m_target_connection->execute_as_scalar("SELECT @@FOREIGN_KEY_CHECKS")->to_string(), "1");

  // One line of output for each query. The carrier inserted without a name reads "unnamed", so the
  // trigger works; 2 orders have no carrier after mark(1); 1 is the foreign key found; and the
  // last 1 says that the stored body still ends in its comment.
  EXPECT_EQ(m_db.sql("USE `" + m_target +
                     "`; INSERT INTO carriers (id) VALUES (8); SELECT name FROM carriers;"
                     "CALL mark(1); SELECT COUNT(*) FROM orders WHERE carrier_id IS NULL;"
                     "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '" +
                     m_target +
                     "' AND CONSTRAINT_NAME = 'fk_orders_carrier';"
                     "SELECT ROUTINE_DEFINITION LIKE '%-- one at a time' FROM information_schema.ROUTINES"
                     " WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'mark'"),
            "unnamed\n2\n1\n1\n");
}

// Follows one differing table through the comparison, the preview, three versions of the script
// and the run. The script is made again after each change of the marks on the result page, so each
// version must hold just what is marked at that time.
TEST_F(TransformSyncTest, DataDifferencesArePreviewedThenSynchronised) {
  // Against the target's rows, 1, 4 and 5 are the same, 2 differs in qty (2 against 20), 3 is
  // missing there and 6 is extra. That is 1 insert, 1 update, 1 delete and 3 identical. The quote
  // in row 2 and the NULL in row 4 have to compare as what they are.
  m_db.sql(
      "CREATE TABLE stock (id INT PRIMARY KEY, name VARCHAR(20), qty INT);"
      "INSERT INTO stock VALUES (1, 'a', 1), (2, 'b''s', 2), (3, 'c', 3), (4, NULL, 4), (5, 'e', 5);"
      "CREATE TABLE only_here (id INT PRIMARY KEY);");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE stock (id INT PRIMARY KEY, name VARCHAR(20), qty INT);"
           "INSERT INTO stock VALUES (1, 'a', 1), (2, 'b''s', 20), (4, NULL, 4), (5, 'e', 5), (6, 'f', 6);");
  open(TransformMode::SynchronizeData);
  EXPECT_EQ(wizard->get_n_pages(), 6u);
  // Leaving the target page reads no rows: the result page reads those of the chosen tables.
  auto engine = std::dynamic_pointer_cast<vossa::transform::UserdataSynchronizer>(wizard->get_transformer());
  ASSERT_NE(engine, nullptr);
  // Runs what Next would run on the target page, without moving on, so that the engine can be
  // looked at between the two steps.
  wizard->target_page->completion();
  EXPECT_EQ(engine->get_dataset_source(), nullptr);
  jump(2);
  auto* tables = dynamic_cast<TablesPage*>(wizard->get_current_page());
  ASSERT_NE(tables, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  // Both source tables are listed, only_here first. It has no partner in the target, so its target
  // cell is empty and it starts unticked; stock is paired by its name and ticked.
  ASSERT_EQ(tables->pairs->get_n_rows(), 2u);
  auto only_here = tables->pairs->get_row(0);
  EXPECT_EQ(TableRows::text(*only_here, TablesPage::SOURCE), "only_here");
  EXPECT_FALSE(TableRows::flag(*only_here, TablesPage::SELECTION));
  EXPECT_EQ(TableRows::text(*only_here, TablesPage::TARGET), "");
  auto stock = tables->pairs->get_row(1);
  EXPECT_TRUE(TableRows::flag(*stock, TablesPage::SELECTION));
  EXPECT_EQ(TableRows::text(*stock, TablesPage::TARGET), "stock");
  EXPECT_EQ(tables->target_names->get_n_items(), 2u);  // the empty entry and stock
  save_png(*wizard, "storages_sync_tables");

  next(3);
  auto* result = dynamic_cast<ResultPage*>(wizard->get_current_page());
  ASSERT_NE(result, nullptr);
  // The comparison runs off the main loop; the page completes when it is back.
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }));
  EXPECT_NE(engine->get_dataset_source(), nullptr);
  // Only the ticked pair is compared, so only_here has no summary.
  ASSERT_EQ(result->summaries().size(), 1u);
  ASSERT_EQ(result->table->get_n_rows(), 1u);
  auto row = result->table->get_row(0);
  EXPECT_EQ(TableRows::text(*row, ResultPage::SOURCE), "stock");
  EXPECT_EQ(TableRows::text(*row, ResultPage::INSERT), "1");
  EXPECT_EQ(TableRows::text(*row, ResultPage::UPDATE), "1");
  EXPECT_EQ(TableRows::text(*row, ResultPage::DELETE), "1");
  EXPECT_EQ(TableRows::text(*row, ResultPage::IDENTICAL), "3");
  // The row preview is awaited separately, as the page may be complete before it is filled. The
  // target held five rows when it was read.
  ASSERT_TRUE(tests::iterate_until([&] { return result->view_target.get_table() != nullptr; }));
  EXPECT_EQ(result->view_target.get_table()->get_n_rows(), 5u);
  save_png(*wizard, "storages_sync_result");

  // A pair switched off is left out of the script; switched on again, it is back.
  TableRows::set_flag(*row, ResultPage::SELECTION, false);
  next(4);
  auto* script = dynamic_cast<ScriptPage*>(wizard->get_current_page());
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }));
  // With its one pair switched off the script is empty, and the page still completes.
  EXPECT_EQ(script->editor.get_text(), "");
  back(3);
  // The row is taken from the table again rather than from the earlier variable, so that the flag
  // is set on what the table holds now, even if going back has filled it anew.
  TableRows::set_flag(*result->table->get_row(0), ResultPage::SELECTION, true);
  next(4);
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }));
  const std::string text = script->editor.get_text();
  EXPECT_NE(text.find("DELETE FROM"), std::string::npos) << text;
  EXPECT_NE(text.find("UPDATE"), std::string::npos) << text;
  EXPECT_NE(text.find("INSERT INTO"), std::string::npos) << text;
  save_png(*wizard, "storages_sync_data_script");

  // An unticked Delete count keeps the target's extra row; the rest is still written, and the row
  // kept on purpose does not fail the run.
  back(3);
  // The mark on the Delete count and the tick of the pair are separate: clearing the first must
  // leave the second set, or the update and the insert would be lost as well.
  auto marked = result->table->get_row(0);
  EXPECT_TRUE(TableRows::flag(*marked, ResultPage::DELETE_MARK));
  TableRows::set_flag(*marked, ResultPage::DELETE_MARK, false);
  EXPECT_TRUE(TableRows::flag(*marked, ResultPage::SELECTION));
  next(4);
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }));
  const std::string kept = script->editor.get_text();
  EXPECT_EQ(kept.find("DELETE"), std::string::npos) << kept;
  EXPECT_NE(kept.find("UPDATE"), std::string::npos) << kept;
  EXPECT_NE(kept.find("INSERT INTO"), std::string::npos) << kept;

  next(5);
  run_output();
  EXPECT_EQ(m_db.sql("SELECT name FROM `" + m_target + "`.stock WHERE id = 6"), "f\n");
  // Removes the row that was kept on purpose. Without it both tables should hold the same five
  // rows, which the checksums can then prove.
  m_db.sql("DELETE FROM `" + m_target + "`.stock WHERE id = 6");
  auto checksum = [&](const std::string& database) {
    // The answer is the qualified table name, a tab and the number. The names differ between the
    // two schemas, so everything up to the tab is cut off and just the number is compared.
    std::string text = m_db.sql("CHECKSUM TABLE `" + database + "`.stock");
    return text.substr(text.find('\t') + 1);
  };
  EXPECT_EQ(checksum(m_target), checksum(m_db.database()));
}

// A script longer than the page shows is generated only as far as the page shows it: its head, and a
// note that Write script writes the whole, which a press does; the file loads in the client as the
// whole script.
TEST_F(TransformSyncTest, ALongScriptIsShownByItsHeadAndWrittenWholeWhenAsked) {
  // The seq_1_to_40000 table is MariaDB's sequence engine, which yields the numbers without stored
  // rows. With 120 letters in each row the bodies alone come to 4.8 million bytes, and the script
  // that inserts them is longer still.
  m_db.sql(
      "CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(200));"
      "INSERT INTO notes SELECT seq, CONCAT(seq, REPEAT('x', 120)) FROM seq_1_to_40000;");
  m_db.sql("USE `" + m_target + "`; CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(200));");
  open(TransformMode::SynchronizeData);
  jump(2);
  auto* tables = dynamic_cast<TablesPage*>(wizard->get_current_page());
  ASSERT_NE(tables, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  next(3);
  auto* result = dynamic_cast<ResultPage*>(wizard->get_current_page());
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }, std::chrono::seconds(60)));
  next(4);
  auto* script = dynamic_cast<ScriptPage*>(wizard->get_current_page());
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }, std::chrono::seconds(60)));
  // No file is written just because the page was reached; that is left to the button.
  EXPECT_TRUE(script->get_script_file().empty());
  const std::string head = script->editor.get_text();
  // The 200 bytes on top leave room for the note that follows the shown part of the script.
  EXPECT_LE(head.size(), ScriptPage::SHOWN_BYTES + 200);
  EXPECT_NE(head.find("-- The script goes on: Write script"), std::string::npos);
  ASSERT_TRUE(script->button_write.get_visible());
  tests::click(GTK_WIDGET(script->button_write.gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return !script->get_script_file().empty(); }, std::chrono::seconds(60)));
  const std::string file = script->get_script_file();
  const std::string shown = script->editor.get_text();
  // Both texts are cut where the note began in the first one: writing the file may change the
  // note, but not the part of the script shown above it.
  EXPECT_EQ(shown.substr(0, head.find("-- The script goes on")), head.substr(0, head.find("-- The script goes on")));
  EXPECT_NE(shown.find(file), std::string::npos);
  EXPECT_FALSE(script->button_write.get_visible());
  // The file has to be longer than what the page shows, or it could be no more than the head
  // written out.
  EXPECT_GT(Glib::file_get_contents(file).size(), ScriptPage::SHOWN_BYTES);
  // The client knows source as a command only at the start of a line and takes the rest of that
  // line as the file name, hence the line breaks around it.
  m_db.sql("USE `" + m_target + "`;\nsource " + file + "\n");
  auto checksum = [&](const std::string& database) {
    std::string text = m_db.sql("CHECKSUM TABLE `" + database + "`.notes");
    return text.substr(text.find('\t') + 1);
  };
  EXPECT_EQ(checksum(m_target), checksum(m_db.database()));
  // The file stays after the page has written it, so the test removes it once the client has
  // loaded it.
  g_unlink(file.c_str());
}

// Shows the wait from the user's side: while the server holds the comparison back, the window
// still handles events but does not let the user leave the page.
TEST_F(TransformSyncTest, TheComparisonWaitsForTheServerOffTheMainLoop) {
  m_db.sql("CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 1), (2, 2);");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 1);");
  // A session holding the target table keeps the comparison waiting on its worker.
  auto locker = vossa::supports::database::mysql::MySQLConnection::create();
  locker->open(tests::test_profile(m_db.account(), m_target, "sync-lock"), nullptr);
  // A WRITE lock keeps other sessions from reading the table's rows until it is given up, so the
  // comparison cannot finish before the test allows it.
  locker->execute_no_query("LOCK TABLES stock WRITE");
  open(TransformMode::SynchronizeData);
  jump(2);
  // This page completes with the lock in place, as it needs no rows of the locked table; the wait
  // begins on the result page.
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
  next(3);
  auto* result = dynamic_cast<ResultPage*>(wizard->get_current_page());
  ASSERT_NE(result, nullptr);
  tests::settle();
  EXPECT_FALSE(result->get_is_completed());
  EXPECT_FALSE(wizard->button_back.get_sensitive()) << "going back would change the options being read";
  save_png(*wizard, "storages_sync_comparing");
  // A click on Next while the comparison is running must change nothing, so the position is still
  // that of the result page.
  tests::click(GTK_WIDGET(wizard->button_next.gobj()));
  tests::settle();
  EXPECT_EQ(wizard->get_position(), 3u);

  // Giving up the lock lets the waiting read return, and the page then completes without anything
  // being pressed. Row 2 is missing in the target, which makes the one insert.
  locker->execute_no_query("UNLOCK TABLES");
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }));
  ASSERT_EQ(result->summaries().size(), 1u);
  EXPECT_EQ(TableRows::text(*result->table->get_row(0), ResultPage::INSERT), "1");
  EXPECT_TRUE(wizard->button_back.get_sensitive());
  locker->close();
}

// Activates each command of the tools group by its name and checks that a wizard in the matching
// mode comes up, with no workspace to start from.
TEST_F(TransformSyncTest, TheToolsCommandsOpenTheSynchronisationWizards) {
  actions::ToolActions tools;
  tools.set_workspace_source([] { return nullptr; });
  for (const auto& [action, mode] : {std::pair{"sync-data", TransformMode::SynchronizeData},
                                     std::pair{"sync-structure", TransformMode::SynchronizeStructure}}) {
    SCOPED_TRACE(action);
    tools.get_group()->activate_action(action);
    TransformAssistant* shown = nullptr;
    // The command may open its window in a later turn of the loop, so all toplevel windows are
    // searched on every turn until a visible wizard is among them.
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (auto* each = dynamic_cast<TransformAssistant*>(window); each && each->get_visible()) shown = each;
      return shown != nullptr;
    }));
    EXPECT_EQ(shown->get_mode(), mode);
    shown->close();
    // Waits until the wizard is gone from the list of windows. Otherwise the search for the second
    // command could find the first command's window and compare the wrong mode.
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (dynamic_cast<TransformAssistant*>(window)) return false;
      return true;
    }));
  }
}

// The structure comparison and its script read both whole catalogues: with the target's answer
// held, Next leaves the window turning and the page waits, busy.
TEST_F(TransformSyncTest, CataloguesAreReadOffTheMainLoop) {
  m_db.sql("CREATE TABLE stock (id INT PRIMARY KEY, qty INT)");
  m_db.sql("USE `" + m_target + "`; CREATE TABLE stock (id INT PRIMARY KEY)");
  open(TransformMode::SynchronizeStructure);
  jump(1);
  // The hold is placed before the steps that lead to the comparison, so that a read made on the
  // main loop along the way would be caught by it.
  hold_target();
  // Next on the target page prepares nothing that reads: the comparison page does, off the loop.
  const auto start = std::chrono::steady_clock::now();
  wizard->target_page->completion();
  jump(2);
  // The limit is generous, since it does not measure speed: a read of the held target on this
  // thread would keep the steps from returning while the hold lasts.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  auto* schema = dynamic_cast<SchemaPage*>(wizard->get_current_page());
  ASSERT_NE(schema, nullptr);
  expect_waiting(*schema);
  save_png(*wizard, "storages_sync_schema_waiting");
  release();
  ASSERT_TRUE(tests::iterate_until([&] { return schema->get_is_completed(); }));
  EXPECT_TRUE(wizard->button_back.get_sensitive());
  // One table differs, by its qty column, so one row is shown, and the tick below can go by
  // position 0.
  ASSERT_EQ(schema->rows().shown.size(), 1u);
  schema->set_selected(0, true);

  // Held a second time, because making the script reads the target again and has to wait off the
  // main loop in the same way.
  hold_target();
  next(3);
  auto* script = dynamic_cast<ScriptPage*>(wizard->get_current_page());
  ASSERT_NE(script, nullptr);
  expect_waiting(*script);
  release();
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }));
  EXPECT_NE(script->editor.get_text().find("ADD COLUMN `qty`"), std::string::npos) << script->editor.get_text();
  EXPECT_TRUE(wizard->button_back.get_sensitive());
}

// The tables page lists both sides' tables, and its mapping dialogs read both tables, while the
// window keeps turning.
TEST_F(TransformSyncTest, TablesAndMappingsAreReadOffTheMainLoop) {
  m_db.sql("CREATE TABLE stock (id INT PRIMARY KEY, qty INT)");
  m_db.sql("USE `" + m_target + "`; CREATE TABLE stock (id INT PRIMARY KEY, qty INT)");
  open(TransformMode::SynchronizeData);
  // The hold comes before the jump, so the page's first listing already meets a target that does
  // not answer.
  hold_target();
  jump(2);
  auto* tables = dynamic_cast<TablesPage*>(wizard->get_current_page());
  ASSERT_NE(tables, nullptr);
  expect_waiting(*tables);
  release();
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  ASSERT_EQ(tables->pairs->get_n_rows(), 1u);

  hold_target();
  // With true the dialog is the one for the key mapping, as the title looked for below shows. It
  // needs the columns of both tables, so it cannot open while the target is held.
  tables->do_field_mapping(tables->pairs->get_row(0), true);
  auto dialog = [] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window->get_visible() && window->get_title() == "Primary key mapping - Table mapping") return window;
    // The cast gives both returns the same type; a bare nullptr would have a type of its own and
    // the lambda would not compile.
    return static_cast<Gtk::Window*>(nullptr);
  };
  tests::settle();
  // No dialog yet, and Back is off: the request is under way, and the window waits for it without
  // showing an empty editor.
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(wizard->button_back.get_sensitive());
  release();
  ASSERT_TRUE(tests::iterate_until([&] { return dialog() != nullptr; }));
  auto* editor = dynamic_cast<FieldMapping*>(dialog()->get_child());
  ASSERT_NE(editor, nullptr);
  // The editor opens with the shared primary key already proposed.
  EXPECT_EQ(editor->save(), "id=id");
  dialog()->close();
}

// The key and field mappings typed into a pair's cells are what the run does: rows found by
// another unique key keep the target's ids, a renamed column gets the source's values.
TEST_F(TransformSyncTest, TheMappingsOfThePairAreThoseSynchronised) {
  // The ids on the two sides have nothing in common, so the pairing rests on code: a, b and c are
  // on both sides, d is in the source alone and z in the target alone. The name columns are called
  // differently, so they meet only through a mapping.
  m_db.sql(
      "CREATE TABLE people (id INT PRIMARY KEY, code VARCHAR(8) UNIQUE, full_name VARCHAR(20));"
      "INSERT INTO people VALUES (1, 'a', 'Ann'), (2, 'b', 'Bob'), (3, 'c', NULL), (4, 'd', 'Dee')");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE people (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(8) UNIQUE, name VARCHAR(20));"
           "INSERT INTO people VALUES (10, 'a', 'ann'), (20, 'b', 'Bob'), (30, 'c', 'x'), (40, 'z', 'gone')");
  open(TransformMode::SynchronizeData);
  jump(2);
  auto* tables = wizard->tables_page;
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  std::vector<Gtk::Entry*> cells;
  // One pair gives two cells, its key mapping and then its field mapping. They appear as the list
  // is drawn, so the search is repeated until both are there.
  ASSERT_TRUE(tests::iterate_until([&] {
    cells.clear();
    entries_in(tables->view_tables, cells);
    return cells.size() == 2;
  }));
  EXPECT_EQ(std::string(cells[0]->get_text()), "Default");
  // The same unique column is named in both cells: in the first to find the rows, in the second
  // among the fields to write. The target's id is left out of both, so existing rows keep theirs.
  cells[0]->set_text("code=code");
  cells[1]->set_text("code=code;full_name=name");
  save_png(*wizard, "storages_sync_mappings");
  run_mapped_people();
}

// A small music store: artists, albums, tracks with foreign keys between them and a view.
const char* const MUSIC =
    "CREATE TABLE Artist (ArtistId INT PRIMARY KEY, Name VARCHAR(120));"
    "CREATE TABLE Album (AlbumId INT PRIMARY KEY, Title VARCHAR(160) NOT NULL, ArtistId INT NOT NULL,"
    " FOREIGN KEY (ArtistId) REFERENCES Artist (ArtistId));"
    "CREATE TABLE Track (TrackId INT PRIMARY KEY, Name VARCHAR(200) NOT NULL, AlbumId INT,"
    " Milliseconds INT NOT NULL, UnitPrice DECIMAL(10,2) NOT NULL, FOREIGN KEY (AlbumId) REFERENCES Album (AlbumId));"
    "INSERT INTO Artist VALUES (1, 'AC/DC'), (2, 'Accept'), (3, 'Guns N\\' Roses'), (5, 'Antônio Carlos Jobim');"
    "INSERT INTO Album VALUES (1, 'For Those About To Rock', 1), (2, 'Balls to the Wall', 2), (3, 'Appetite', 3),"
    " (4, 'Águas de Março – Elis & Tom', 5), (5, 'Chega de Saudade: São Paulo, 東京', 5);"
    "INSERT INTO Track VALUES (1, 'For Those About To Rock', 1, 343719, 0.99), (2, 'Balls to the Wall', 2, 342562, "
    "0.99),"
    " (3, 'Fast As a Shark', 2, 230619, 0.99), (4, 'Welcome to the Jungle', 3, 273000, 0.99);"
    "CREATE VIEW LongTracks AS SELECT Name FROM Track WHERE Milliseconds > 300000;";

// The triggers a copy of the store may carry: before insert and update, and one after update.
const char* const MUSIC_TRIGGERS =
    "CREATE TABLE TrackLog (TrackId INT, Changed VARCHAR(200));"
    "CREATE TRIGGER track_bi BEFORE INSERT ON Track FOR EACH ROW SET NEW.Name = TRIM(NEW.Name);"
    "CREATE TRIGGER track_bu BEFORE UPDATE ON Track FOR EACH ROW SET NEW.Name = TRIM(NEW.Name);"
    "CREATE TRIGGER track_au AFTER UPDATE ON Track FOR EACH ROW "
    "INSERT INTO TrackLog VALUES (NEW.TrackId, CONCAT(OLD.Name, ' -> ', NEW.Name));";

// Next on the table mapping, pressed as a user does, compares a target whose tables have triggers
// and shows the counts.
TEST_F(TransformSyncTest, NextOnTheTableMappingComparesATargetWithTriggers) {
  m_db.sql(MUSIC);
  // Changes the source alone after both sides would hold the same store: track 4 has another name
  // and artist 4 is new. That makes one update, one insert and an Album table without differences.
  m_db.sql("UPDATE Track SET Name = 'Jungle' WHERE TrackId = 4; INSERT INTO Artist VALUES (4, 'Aerosmith')");
  // The triggers and their log table are made in the target alone, so the comparison meets them on
  // the side that will be written.
  m_db.sql("USE `" + m_target + "`; " + MUSIC + MUSIC_TRIGGERS);
  open(TransformMode::SynchronizeData);
  jump(2);
  auto* tables = wizard->tables_page;
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(wizard->button_next.gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == 3u; }));
  auto* result = wizard->result_page;
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }, std::chrono::seconds(30)));
  save_png(*wizard, "storages_sync_result_triggers");
  // Reads the rows the table shows at this moment into a map from source name to summary, so that
  // calls before and after a filter change can be compared as a whole.
  auto listed = [&] {
    std::map<std::string, std::string> shown;
    for (guint i = 0; i < result->table->get_n_rows(); ++i) {
      auto row = result->table->get_row(i);
      shown[TableRows::text(*row, ResultPage::SOURCE)] = TableRows::text(*row, ResultPage::SUMMARY);
    }
    return shown;
  };
  auto shown = listed();
  // Looking up a name in the map with brackets adds an empty entry if it is missing. Both names
  // here are expected to be listed; for Album, which is not, count is used so that the map stays
  // as it was.
  EXPECT_EQ(shown["Track"], "0 to insert, 1 to update, 0 to delete");
  EXPECT_EQ(shown["Artist"], "1 to insert, 0 to update, 0 to delete");
  // A pair with nothing to change is listed while Identical is pressed in, and only then.
  EXPECT_EQ(shown.count("Album"), 0u);
  auto* identical = tests::find_button(GTK_WIDGET(result->gobj()), "Identical");
  ASSERT_NE(identical, nullptr);
  ASSERT_TRUE(tests::pointer_click(identical));
  ASSERT_TRUE(tests::iterate_until([&] { return listed().count("Album") > 0; }));
  EXPECT_EQ(listed()["Album"], "Identical");
  // Exactly one row joins, Album: every other pair was already listed for its differences.
  EXPECT_EQ(listed().size(), shown.size() + 1);
  save_png(*wizard, "storages_sync_result_identical");
  ASSERT_TRUE(tests::pointer_click(identical));
  ASSERT_TRUE(tests::iterate_until([&] { return listed().count("Album") == 0; }));
  EXPECT_EQ(listed(), shown);
  // Pressed in once more, because the rows of Album are wanted next and its line is hidden
  // otherwise.
  ASSERT_TRUE(tests::pointer_click(identical));
  ASSERT_TRUE(tests::iterate_until([&] { return listed().count("Album") > 0; }));
  // The pair's rows, each cell with its own text whatever its characters.
  GtkWidget* album = nullptr;
  // The label is searched for again on each turn, since the list may make a new one after the
  // filter has changed, and a click needs one that is on screen.
  ASSERT_TRUE(tests::iterate_until([&] {
    album = tests::find_label(GTK_WIDGET(result->view_tables.gobj()), "Album");
    return album && gtk_widget_get_mapped(album);
  }));
  ASSERT_TRUE(tests::pointer_click(album));
  // The caption names the pair whose rows are shown, so waiting for it keeps the cells of the
  // previously selected pair from being read.
  ASSERT_TRUE(
      tests::iterate_until([&] { return std::string(result->view_source.object_name.get_text()) == "Source: Album"; }));
  std::set<std::string> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells.clear();
    // A std::function, as the lambda calls itself for the children, which one declared with auto
    // could not do by its own name.
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
      if (auto* cell = dynamic_cast<datagrid::GridCell*>(&widget)) cells.insert(cell->get_text());
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
    };
    collect(result->view_source.data_grid);
    // One known title stands for the grid having been filled; the set is emptied at each try, so
    // cells from an earlier state do not remain in it.
    return cells.count("Appetite") > 0;
  }));
  // The titles hold accented letters, a long dash and Japanese characters, and must come out of
  // the cells unchanged.
  for (const char* title : {"Águas de Março – Elis & Tom", "Chega de Saudade: São Paulo, 東京", "Balls to the Wall"})
    EXPECT_EQ(cells.count(title), 1u) << title;
}

OptionsDialog* shown_options() {
  // Looks for a dialog that is visible, so one already closed but still listed among the windows
  // counts as gone. The result is null while there is none, which callers use to wait for the
  // opening as well as for the closing.
  for (auto* window : Gtk::Window::list_toplevels())
    if (auto* dialog = dynamic_cast<OptionsDialog*>(window); dialog && dialog->get_visible()) return dialog;
  return nullptr;
}

// The options dialog's switches, flipped as a user does, are what the comparison counts, the script
// holds and the run does.
TEST_F(TransformSyncTest, RecordKindsSwitchedOffInTheOptionsAreLeftAlone) {
  // Row 1 differs in qty, row 2 is missing in the target, row 3 is the same and row 4 is extra
  // there: one case for each kind of change and one without any.
  m_db.sql("CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 1), (2, 2), (3, 3)");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE stock (id INT PRIMARY KEY, qty INT); INSERT INTO stock VALUES (1, 10), (3, 3), (4, 4)");
  open(TransformMode::SynchronizeData);
  OptionsDialog::make_options_as_default(*wizard);
  jump(2);
  auto* tables = wizard->tables_page;
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(tables->gobj()), "Options")));
  ASSERT_TRUE(tests::iterate_until([&] { return shown_options() && shown_options()->get_mapped(); }));
  auto* dialog = shown_options();
  for (auto* item : dialog->get_switches()) {
    if (item->get_name() != "DELETE" && item->get_name() != "UPDATE") continue;
    SCOPED_TRACE(std::string(item->get_name()));
    // The switch has to start out on, or the click would turn it on and the test would check the
    // opposite case.
    ASSERT_TRUE(item->get_active());
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(item->gobj())));
    ASSERT_TRUE(tests::iterate_until([&] { return !item->get_active(); }));
  }
  save_png(*dialog, "storages_sync_options_off");
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(dialog->gobj()), "Ok")));
  ASSERT_TRUE(tests::iterate_until([&] { return shown_options() == nullptr; }));
  // The dialog's Ok has written the switches into the wizard's options as the words true and
  // false, where the later pages find them.
  EXPECT_EQ(wizard->get_options()["OPTION|RESULT|DELETE"], "false");
  EXPECT_EQ(wizard->get_options()["OPTION|RESULT|UPDATE"], "false");
  EXPECT_EQ(wizard->get_options()["OPTION|RESULT|INSERT"], "true");

  next(3);
  auto* result = wizard->result_page;
  ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }));
  ASSERT_EQ(result->table->get_n_rows(), 1u);
  // The two rows left alone are row 1, which would be updated, and row 4, which would be deleted.
  // They are counted apart, so the user can see that the sides still differ.
  EXPECT_EQ(TableRows::text(*result->table->get_row(0), ResultPage::SUMMARY),
            "1 to insert, 0 to update, 0 to delete, 2 left as they are by the options");
  next(4);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
  const std::string script = wizard->script_page->editor.get_text();
  EXPECT_EQ(script.find("DELETE"), std::string::npos) << script;
  EXPECT_EQ(script.find("UPDATE"), std::string::npos) << script;
  EXPECT_NE(script.find("INSERT INTO"), std::string::npos) << script;
  next(5);
  run_output();
  // Row 2 has come in, while row 1 keeps its 10 and row 4 is still there. The list is ordered by
  // id, so the text does not depend on how the server reads the rows.
  EXPECT_EQ(m_db.sql("SELECT GROUP_CONCAT(id, ':', qty ORDER BY id) FROM `" + m_target + "`.stock"),
            "1:10,2:2,3:3,4:4\n");

  // Opened again, the dialog shows what the run did.
  back(4);
  back(3);
  back(2);
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(tables->gobj()), "Options")));
  ASSERT_TRUE(tests::iterate_until([&] { return shown_options() != nullptr; }));
  // Other switches of the dialog are passed over; of these three INSERT alone is on.
  for (auto* item : shown_options()->get_switches()) {
    if (item->get_name() == "DELETE" || item->get_name() == "UPDATE" || item->get_name() == "INSERT") {
      EXPECT_EQ(item->get_active(), item->get_name() == "INSERT") << std::string(item->get_name());
    }
  }
  shown_options()->close();
}

// Mappings saved in a profile come back with it: the loaded pairs show them, and the run compares
// and writes the mapped columns.
TEST_F(TransformSyncTest, MappingsSavedInAProfileAreShownAndSynchronisedWhenLoaded) {
  // The second table gives the profile more than one pair to keep, so a mapping or a tick restored
  // to the wrong pair would be noticed.
  m_db.sql(
      "CREATE TABLE people (id INT PRIMARY KEY, code VARCHAR(8) UNIQUE, full_name VARCHAR(20));"
      "INSERT INTO people VALUES (1, 'a', 'Ann'), (2, 'b', 'Bob'), (3, 'c', NULL), (4, 'd', 'Dee');"
      "CREATE TABLE other (id INT PRIMARY KEY)");
  m_db.sql("USE `" + m_target +
           "`; CREATE TABLE people (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(8) UNIQUE, name VARCHAR(20));"
           "INSERT INTO people VALUES (10, 'a', 'ann'), (20, 'b', 'Bob'), (30, 'c', 'x'), (40, 'z', 'gone');"
           "CREATE TABLE other (id INT PRIMARY KEY)");
  tests::TempFolder folder("orvandel-sync-profile");
  // Stands in for the file dialog: the wizard's request for a file is recorded, and the test
  // answers it with a path.
  tests::FilePickerStub picker;
  open(TransformMode::SynchronizeData);
  jump(2);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
  std::vector<Gtk::Entry*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells.clear();
    entries_in(wizard->tables_page->view_tables, cells);
    // Two cells for each of the two pairs; the first two belong to other and the last two to
    // people.
    return cells.size() == 4;
  }));
  // Rows in source order: other, then people; the pair "other" switched off.
  TableRows::set_flag(*wizard->tables_page->pairs->get_row(0), TablesPage::SELECTION, false);
  cells[2]->set_text("code=code");
  cells[3]->set_text("code=code;full_name=name");
  ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(wizard->tables_page->gobj()), "Save as")));
  // The answer is given once the request has arrived, as the click on Save as may reach its
  // handler in a later turn of the loop.
  ASSERT_TRUE(tests::iterate_until([&] { return !picker.requests().empty(); }));
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, folder.file("mapped.dts"));
  // The wizard that was edited is destroyed and the pointer cleared before another is opened, so
  // what the next one shows can come only from the file.
  wizard->destroy();
  wizard = nullptr;

  open(TransformMode::SynchronizeData);
  // Loaded before the tables page has been visited, so the pairs from the profile have to be kept
  // until the page lists its tables.
  wizard->load();
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, folder.file("mapped.dts"));
  jump(2);
  auto* tables = wizard->tables_page;
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_is_completed(); }));
  ASSERT_TRUE(tests::iterate_until([&] {
    cells.clear();
    entries_in(tables->view_tables, cells);
    return cells.size() == 4;
  }));
  EXPECT_FALSE(TableRows::flag(*tables->pairs->get_row(0), TablesPage::SELECTION));
  // The pair other was never given a mapping and must still say so, although it was saved along
  // with one that has both.
  EXPECT_EQ(std::string(cells[0]->get_text()), "Default");
  EXPECT_EQ(std::string(cells[2]->get_text()), "code=code");
  EXPECT_EQ(std::string(cells[3]->get_text()), "code=code;full_name=name");
  save_png(*wizard, "storages_sync_loaded_mappings");
  // Loaded again over a page already filled and edited, the profile's pairs come back.
  cells[2]->set_text("Default");
  // Both edits go against the profile: the key mapping is set back to the default and the pair is
  // switched on. Loading has to undo the two of them.
  TableRows::set_flag(*tables->pairs->get_row(0), TablesPage::SELECTION, true);
  wizard->load();
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, folder.file("mapped.dts"));
  // The page is already complete at this point, so its completion would say nothing. The mapping's
  // return in the cell is what shows that the load has been applied.
  ASSERT_TRUE(tests::iterate_until([&] {
    cells.clear();
    entries_in(tables->view_tables, cells);
    return cells.size() == 4 && std::string(cells[2]->get_text()) == "code=code";
  }));
  EXPECT_FALSE(TableRows::flag(*tables->pairs->get_row(0), TablesPage::SELECTION));
  run_mapped_people();
}

// Data sync on a database in use, walked as a user does: another session changes a row of the first
// target table that the run writes after the comparison (in a column the run does not set), or a
// BEFORE UPDATE trigger of the target rewrites a value the run writes. Either way every table is written, the run ends
// with warnings, and the end lines name each pair's outcome. Back and Next then show the run that was, saying how to
// run again; back on the result preview the comparison is made anew, and Next runs it.
TEST_F(TransformSyncTest, ATableInUseIsWrittenWithAWarningAndTheRunGoesOn) {
  struct Case {
    const char* name;
    const char* triggers;  // of the target
    const char* others;    // another session's write after the comparison
    const char* warning;
    const char* album;
    const char* track;
  };
  for (const auto& c : {Case{"another session", "", "UPDATE Album SET ArtistId = 1 WHERE AlbumId = 3",
                             ".Album: 1 row read back otherwise than the source holds them (a trigger of the table or "
                             "another session changed "
                             "them): SELECT * FROM `DB`.`Album` WHERE `AlbumId` IN (3);",
                             "Album: written with warnings, 0 inserted, 1 updated, 0 deleted; 1 to look at above",
                             "Track: written, 1 inserted, 1 updated, 0 deleted"},
                        Case{"a trigger", MUSIC_TRIGGERS, "",
                             ".Track: 1 row read back otherwise than the source holds them (a trigger of the table or "
                             "another session changed "
                             "them): SELECT * FROM `DB`.`Track` WHERE `TrackId` IN (4);",
                             "Album: written, 0 inserted, 1 updated, 0 deleted",
                             "Track: written with warnings, 1 inserted, 1 updated, 0 deleted; 1 to look at above"}}) {
    SCOPED_TRACE(c.name);
    // The view goes first, then the tables in the order in which they refer to one another, Track
    // before Album before Artist, as the server refuses to drop a table that a foreign key still
    // points to. Both schemas are built anew for each case, so nothing is carried over from the
    // one before.
    const std::string fresh = "DROP VIEW IF EXISTS LongTracks; DROP TABLE IF EXISTS TrackLog, Track, Album, Artist;";
    // Relative to the target this makes one update in Album, one update and one insert in Track,
    // and nothing in Artist. The blank at the end of the track's name is what the trigger's TRIM
    // takes away, so in that case the row reads back otherwise than it was written.
    m_db.sql(fresh + MUSIC +
             "UPDATE Album SET Title = 'Appetite for Destruction' WHERE AlbumId = 3;"
             "UPDATE Track SET Name = 'Welcome to the Jungle ', Milliseconds = 273001 WHERE TrackId = 4;"
             "INSERT INTO Track VALUES (5, 'Night Train', 3, 268000, 0.99);");
    m_db.sql("USE `" + m_target + "`; " + fresh + MUSIC + c.triggers);
    open(TransformMode::SynchronizeData);
    jump(2);
    // The callback makes the other session's change between the comparison and the write; in the
    // trigger case it does nothing.
    walk_to_the_end([&] {
      if (*c.others) m_db.sql("USE `" + m_target + "`; " + c.others);
    });
    auto* output = wizard->output_page;
    // The expected lines call the database DB, so the messages are compared in the form that
    // shown_text gives them.
    const std::string messages = shown_text(output->get_messages());
    const auto& progress = *wizard->get_transformer()->get_progress();
    EXPECT_EQ(progress.error, 0u) << messages;
    // Two steps, Album and Track: a table with nothing to write is named in the end lines but is
    // not counted as a step.
    EXPECT_EQ(progress.processed, 2u) << messages;
    EXPECT_EQ(progress.warning, 1u) << messages;
    EXPECT_NE(messages.find(std::string("Warning: target table DB") + c.warning), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.album), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.track), std::string::npos) << messages;
    EXPECT_NE(messages.find("Artist: nothing to write"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Synchronize data......[done, with warnings]"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Finished: 2 of 2 steps done, 0 failed."), std::string::npos) << messages;
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(output->action_row_warning)));
    // The column the trigger does not touch has the source's value in both cases, so the warning
    // did not keep the row from being written.
    EXPECT_EQ(shown(m_target, "SELECT Milliseconds FROM Track WHERE TrackId = 4"), "273001\n");
    save_png(*wizard, std::string("storages_sync_in_use_") + (*c.others ? "others" : "trigger"));
    // The trigger case ends here. Its TRIM would take the blank away again on a further run, so
    // the run without warnings expected below could not come about.
    if (!*c.others) {
      wizard->destroy();
      wizard = nullptr;
      continue;
    }

    // Back and Next: the run that was, and how to run again.
    press(wizard->button_back, 4);
    press(wizard->button_next, 5);
    tests::settle();
    EXPECT_EQ(shown_text(output->get_messages()), messages);
    EXPECT_TRUE(output->label_ended.get_mapped());
    EXPECT_NE(std::string(output->label_ended.get_text()).find("go back to the result preview"), std::string::npos);
    save_png(*wizard, "storages_sync_run_again_told");
    // Back to the result preview: it compares anew (the other session's change is now the
    // difference), and the output page runs that comparison.
    press(wizard->button_back, 4);
    press(wizard->button_back, 3);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->result_page->get_is_completed(); }));
    std::map<std::string, std::size_t> updates;
    // The summaries hold the pairs without differences too, so all three tables are in the map,
    // two of them with 0.
    for (const auto& summary : wizard->result_page->summaries()) updates[summary.target] = summary.updates;
    EXPECT_EQ(updates, (std::map<std::string, std::size_t>{{"Album", 1}, {"Artist", 0}, {"Track", 0}}));
    press(wizard->button_next, 4);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
    press(wizard->button_next, 5);
    // The page has finished once before, so a run that has started and finished is awaited here,
    // and its text is then checked for the new outcome.
    ASSERT_TRUE(tests::iterate_until([&] { return output->get_started() && output->get_finished(); },
                                     std::chrono::seconds(60)));
    const std::string again = shown_text(output->get_messages());
    EXPECT_EQ(again.find("Warning:"), std::string::npos) << again;
    EXPECT_NE(again.find("Album: written, 0 inserted, 1 updated, 0 deleted"), std::string::npos) << again;
    EXPECT_NE(again.find("Track: nothing to write"), std::string::npos) << again;
    // Album is now the one table to write, hence one step where the first run had two.
    EXPECT_NE(again.find("Finished: 1 of 1 steps done, 0 failed."), std::string::npos) << again;
    // The other session had set the artist to 1; the second run puts back the source's 3.
    EXPECT_EQ(shown(m_target, "SELECT ArtistId FROM Album WHERE AlbumId = 3"), "3\n");
    wizard->destroy();
    wizard = nullptr;
  }
}

// A table whose rows the server refuses fails alone and is left as it was, its statement and the
// server's message named: the table after it is written, or, with the run to stop at a failed table, not attempted; the
// end lines and the count say which.
TEST_F(TransformSyncTest, ATableTheServerRefusesFailsAndTheEndLinesTellEveryTable) {
  struct Case {
    const char* go_on;  // "OPTION|RESULT|CONTINUE"
    const char* after;
    const char* last;
    const char* finished;
  };
  // The tables are written in the order of their names, which puts the failing one in the middle.
  // Going on gives 2 done and 1 failed; stopping gives 1 done, 1 failed and 1 not attempted, so
  // either way the numbers add up to the 3 tables.
  for (const auto& c :
       {Case{"true", "c_after: written, 2 inserted, 0 updated, 0 deleted",
             "Synchronize data......[1 of 3 tables failed]", "Finished: 2 of 3 steps done, 1 failed.\n"},
        Case{"false", "c_after: not attempted", "Process is broken: CONSTRAINT",
             "Finished: 1 of 3 steps done, 1 failed, 1 not attempted.\n"}}) {
    SCOPED_TRACE(c.go_on);
    const std::string fresh =
        "DROP TABLE IF EXISTS a_ok, b_bad, c_after; CREATE TABLE a_ok (id INT PRIMARY KEY);"
        "CREATE TABLE c_after (id INT PRIMARY KEY);";
    m_db.sql(fresh +
             "CREATE TABLE b_bad (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO a_ok VALUES (1);"
             "INSERT INTO b_bad VALUES (1, 'good'), (2, 'bad'); INSERT INTO c_after VALUES (1), (2)");
    // The CHECK exists in the target alone. It lets row 1 pass and refuses row 2, so the failure
    // comes after a row of the same table has already been accepted.
    m_db.sql("USE `" + m_target + "`; " + fresh +
             "CREATE TABLE b_bad (id INT PRIMARY KEY, v VARCHAR(10), CHECK (v <> 'bad'))");
    open(TransformMode::SynchronizeData);
    // Set in the options directly, ahead of the pages that read it, in place of a switch in the
    // dialog.
    wizard->get_options()["OPTION|RESULT|CONTINUE"] = c.go_on;
    jump(2);
    walk_to_the_end();
    const std::string messages = shown_text(wizard->output_page->get_messages());
    EXPECT_NE(messages.find("a_ok: written, 1 inserted, 0 updated, 0 deleted"), std::string::npos) << messages;
    EXPECT_NE(messages.find("b_bad: failed, left as it was: CONSTRAINT"), std::string::npos) << messages;
    // Not even the accepted row 1 may remain: a count of 1 would mean that the table had been left
    // half written.
    EXPECT_EQ(shown(m_target, "SELECT COUNT(*) FROM b_bad"), "0\n");
    // The statement quoted is the one for the refused row, so the user sees which values the
    // server did not take.
    EXPECT_NE(messages.find("INSERT INTO `DB`.`b_bad` (`id`, `v`) VALUES (2, 'bad')"), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.after), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.last), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.finished), std::string::npos) << messages;
    // The first letter of the option's value tells the two cases apart, so each picture gets its
    // own name.
    save_png(*wizard, std::string("storages_sync_failed_table_") + (*c.go_on == 't' ? "goes_on" : "stops"));
    wizard->destroy();
    wizard = nullptr;
  }
}

// Stop pressed while a table is written: the table is left as it was, and the page tells a stop,
// not a failure.
TEST_F(TransformSyncTest, StopPressedWhileATableIsWrittenIsToldAsStoppedAndLeavesItAsItWas) {
  // InnoDB is named because the test needs both its row locks, to stop the run at a given row, and
  // its transactions, to take back the row written before that.
  const std::string table = "CREATE TABLE slow (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;";
  m_db.sql(table + "INSERT INTO slow VALUES (1, 1), (2, 1), (3, 1)");
  m_db.sql("USE `" + m_target + "`; " + table + "INSERT INTO slow VALUES (1, 0), (2, 0), (3, 0)");
  // Another session holds row 2: the run's second UPDATE waits for it.
  m_locker = vossa::supports::database::mysql::MySQLConnection::create();
  m_locker->open(tests::test_profile(m_db.account(), m_target, "sync-hold"), nullptr);
  m_locker->execute_no_query("START TRANSACTION");
  // Reading with FOR UPDATE inside the open transaction locks row 2 until the transaction ends.
  // Row 1 stays free, so the run has one update behind it when it has to wait.
  m_locker->execute_no_query("SELECT * FROM slow WHERE id = 2 FOR UPDATE");
  open(TransformMode::SynchronizeData);
  jump(2);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
  press(wizard->button_next, 3);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->result_page->get_is_completed(); }));
  press(wizard->button_next, 4);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
  press(wizard->button_next, 5);
  auto& output = *wizard->output_page;
  // The server's list of sessions shows when the run's UPDATE is under way. The query that looks
  // for it begins with SELECT, so it does not find itself. The outcome is kept in a variable and
  // checked without ending the test, so the ROLLBACK below is reached even if the wait fails and
  // the held UPDATE is let go.
  const bool waiting = tests::iterate_until(
      [&] {
        return m_db.sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'UPDATE %slow%'") != "0\n";
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(waiting);
  // The lines shown meanwhile move what is below them, and the page may still slide in: the press
  // goes where the button is drawn now, and the lock goes only once the press has reached it.
  EXPECT_TRUE(tests::animations_ended(GTK_WIDGET(wizard->gobj())));
  EXPECT_TRUE(tests::pointer_click(GTK_WIDGET(output.button_stop.gobj())));
  EXPECT_TRUE(tests::iterate_until([&] { return !output.button_stop.get_sensitive(); }));
  // Ending the transaction frees row 2. The waiting UPDATE can then return, and the run, already
  // told to stop, can come to its end.
  m_locker->execute_no_query("ROLLBACK");
  ASSERT_TRUE(tests::iterate_until([&] { return output.get_finished(); }, std::chrono::seconds(60)));
  const std::string messages = shown_text(output.get_messages());
  EXPECT_NE(messages.find("slow: stopped, left as it was"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Synchronize data......[stopped by the user]"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("failed\n"), std::string::npos) << messages;
  // A stop is not counted as an error, so the progress agrees with what the messages say.
  EXPECT_EQ(wizard->get_transformer()->get_progress()->error, 0u) << messages;
  // Row 1 had been set to 1 before the wait; its 0 shows that this change was taken back along
  // with the rest.
  EXPECT_EQ(shown(m_target, "SELECT GROUP_CONCAT(v) FROM slow"), "0,0,0\n");
}

}  // namespace
}  // namespace orvandel::interface::storages::transform::transform_sync_focus_gui_test
