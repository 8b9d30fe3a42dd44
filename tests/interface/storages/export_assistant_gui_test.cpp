/*
 * Drives the export wizard from format choice to summary against a real database and checks the
 * files it leaves. The fixture creates the tables, opens the wizard for "orders" and offers
 * helpers that press Next and wait, since pages load and the export runs while the main loop
 * turns. walk_to_run() stops on the columns page, where a test can edit the mapping, and
 * run_to_summary() goes on from there. Two tests load the written SQL or CSV file into a copy of
 * the table through the `mariadb` client and compare checksums.
 */
#include "interface/storages/Export/export_assistant.hpp"

#include <adwaita.h>

#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "interface/storages/Export/columns_page.hpp"
#include "interface/storages/Export/format_page.hpp"
#include "interface/storages/Export/process_page.hpp"
#include "interface/storages/Export/tables_page.hpp"
#include "interface/storages/Export/xml_options_page.hpp"
#include "interface/storages/dsv_options_page.hpp"
#include "interface/storages/summary_page.hpp"
#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"

namespace orvandel::interface::storages::export_::export_assistant_gui_test {
namespace {

using widgets::TableRows;

// Binary mode keeps "\r\n" as written, so line ends can be compared. A file that can't be opened
// gives an empty string, which shows up as a failed comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds one open wizard per test. A test that needs another starting table destroys this one and
// stores its own in `wizard`, so that TearDown() still closes the last one.
class ExportAssistantTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // Pictures show the page reached, not a slide between two.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(m_temp.path().empty());
    m_folder = m_temp.path();
    // The second table's name holds the marks that the COLUMNS option uses as separators (#, = and
    // the comma), and its column holds a semicolon. The rows of orders bring a comma, quotes, a
    // NULL and a line break.
    m_db.sql(
        "CREATE TABLE orders (id INT PRIMARY KEY, total DECIMAL(8,2), note VARCHAR(40));"
        "INSERT INTO orders VALUES (1, 9.50, 'a,\"b\"'), (2, NULL, 'line\\nbreak');"
        "CREATE TABLE `cust,=#;omers` (`na;me` VARCHAR(20));"
        "INSERT INTO `cust,=#;omers` VALUES ('Ann'), (NULL);"
        "CREATE VIEW big_orders AS SELECT id FROM orders WHERE total > 5;");
    wizard = new ExportAssistant(m_connection, m_db.database(), m_db.database(), "orders");
    wizard->process_page->set_start_delay(10);
    wizard->present();
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_mapped(); }));
  }
  void TearDown() override {
    // Null when SetUp() gave up early. The wizard goes before the base class tears down, as it was
    // opened on m_connection.
    if (wizard) wizard->destroy();
    SqlPageTest::TearDown();
  }
  // Presses Next and waits for the page `expected`. If the wizard refuses, the position stays and
  // the wait fails; the ASSERT then leaves this helper only, and the calling test runs on.
  void next(unsigned expected) {
    tests::click(GTK_WIDGET(wizard->button_next.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  // Finds an object of the tables page by its shown name. The reference is good while the page's
  // list keeps the row; a missing name throws, which ends the test as a failure.
  orvandel::model::data::RowModel& object_row(const std::string& name) {
    for (auto row : wizard->tables_page->objects->get_rows())
      if (TableRows::text(*row, TablesPage::NAME) == name) return *row;
    throw std::runtime_error("no row " + name);
  }
  // Walks format, tables and columns; `choose` edits the tables page.
  void walk_to_run(unsigned format, const std::function<void()>& choose) {
    adw_combo_row_set_selected(wizard->format_page->combo_file_format, format);
    wizard->format_page->set_folder(m_folder);
    next(1);
    // The list of objects arrives after the page does, so `choose` would find no rows without this
    // wait.
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_initialized(); }));
    choose();
    next(2);
    // A table name in get_shown() tells that the columns page has loaded its first table; before
    // that its rows can't be edited.
    ASSERT_TRUE(tests::iterate_until([&] { return !wizard->columns_page->get_shown().empty(); }));
  }
  void run_to_summary() {
    // Process and summary are the last two pages, so the index follows the format. CSV has 6
    // pages, process is 4 and the loop passes the options page at 3; JSON has 5, process is 3 and
    // the loop does nothing when started from 2.
    const unsigned process = wizard->get_n_pages() - 2;
    while (wizard->get_position() + 1 < process) next(wizard->get_position() + 1);
    next(process);
    // Next refuses a page that is not complete, so the export has to end before the step to the
    // summary.
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->process_page->get_is_completed(); }));
    save_png(*wizard, "storages_export_process");
    next(process + 1);
  }

  tests::TempFolder m_temp{"orvandel-export"};
  std::string m_folder;
  ExportAssistant* wizard = nullptr;
};

TEST_F(ExportAssistantTest, PagesFollowTheFormat) {
  EXPECT_EQ(wizard->get_title(), "Format & folder - Data export");
  EXPECT_EQ(wizard->get_n_pages(), 6u);
  // Kept to compare addresses: going from csv to txt must leave this very page in place, with the
  // settings made on it, and not put a new one there.
  auto* dsv = wizard->options_page;
  ASSERT_TRUE(dynamic_cast<DsvOptionsPage*>(dsv));
  save_png(*wizard, "storages_export_format");
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 2);  // txt keeps the page
  EXPECT_EQ(wizard->options_page, dsv);
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 3);  // json has none
  EXPECT_EQ(wizard->get_n_pages(), 5u);
  EXPECT_EQ(wizard->options_page, nullptr);
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 4);
  // The options page sits at index 3, between columns and process, whichever kind the format asks
  // for.
  EXPECT_TRUE(dynamic_cast<XmlOptionsPage*>(wizard->get_page(3)));
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 0);
  EXPECT_TRUE(dynamic_cast<DsvOptionsPage*>(wizard->get_page(3)));
  EXPECT_EQ(wizard->get_n_pages(), 6u);

  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 7);
  wizard->format_page->set_folder("/no/such folder");
  // Called directly, without Next, so the options and the extractor are set while the wizard stays
  // on its first page.
  wizard->format_page->completion();
  EXPECT_TRUE(std::dynamic_pointer_cast<vossa::supports::data::extractors::MarkdownExtractor>(wizard->get_extractor()));
  EXPECT_EQ(wizard->get_options()["FORMAT"], "markdown");
  EXPECT_EQ(wizard->get_options()["FILENAME"], "/no/such folder");
  // Slashes in an object's name become underscores, so "a/../b" names one file in the chosen
  // folder and can't lead out of it.
  EXPECT_EQ(wizard->default_file("a/../b"), "/no/such folder/a_.._b.markdown");
}

TEST_F(ExportAssistantTest, ExportsTwoTablesToCsvWithAMapping) {
  walk_to_run(0, [&] {
    auto& preset = object_row("orders");
    EXPECT_TRUE(TableRows::flag(preset, TablesPage::STATE));
    EXPECT_EQ(TableRows::text(preset, TablesPage::FILE), Glib::build_filename(m_folder, "orders.csv"));
    EXPECT_EQ(TableRows::text(object_row("big_orders"), TablesPage::TYPE), "View");
    // Calls the handler that the row's switch would call, since the switch widget itself is not at
    // hand here.
    wizard->tables_page->selection_changed_handler(object_row("cust,=#;omers"), true);
    save_png(*wizard, "storages_export_tables");
  });
  // The objects come in list order; orders: keep id, write total as "amount", leave note out.
  auto& page = *wizard->columns_page;
  // "cust,=#;omers" comes first although orders was chosen before it: the list's order counts, not
  // the order of choosing. That is why index 1 below is orders.
  EXPECT_EQ(page.get_shown(), "cust,=#;omers");
  adw_combo_row_set_selected(page.combo_row_tables, 1);
  // Changing the table loads its columns anew; rows fetched before get_shown() changes would
  // belong to the other table.
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_shown() == "orders"; }));
  auto rows = page.columns->get_rows();
  ASSERT_EQ(rows.size(), 3u);
  // The spaces around the name are there to be trimmed: the mapping below reads total=amount.
  page.column_target_value_changed(*rows[1], " amount ");
  page.selection_changed_handler(*rows[2], false);
  save_png(*wizard, "storages_export_columns");
  next(3);
  // One entry is table#source=target with commas between the columns. The column note is missing
  // because it was switched off, and the other table has no entry because its columns were left as
  // they were.
  EXPECT_EQ(wizard->get_options()["COLUMNS"], "orders#id=id,total=amount");
  dynamic_cast<DsvOptionsPage*>(wizard->options_page)->switch_has_header.set_active(true);
  save_png(*wizard, "storages_export_dsv");
  run_to_summary();

  // The header carries the mapped name, DECIMAL(8,2) keeps its trailing zero, and NULL is written
  // as the bare word.
  EXPECT_EQ(read_file(Glib::build_filename(m_folder, "orders.csv")), "id,amount\r\n1,9.50\r\n2,NULL\r\n");
  EXPECT_EQ(read_file(Glib::build_filename(m_folder, "cust,=#;omers.csv")), "na;me\r\nAnn\r\nNULL\r\n");
  const std::string summary = wizard->get_options()["SUMMARY"];
  EXPECT_NE(summary.find("exporting orders to file "), std::string::npos) << summary;
  EXPECT_NE(summary.find("exporting cust,=#;omers to file "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("failed"), std::string::npos) << summary;
  EXPECT_EQ(std::string(wizard->summary_page->label.get_text()), summary);
  save_png(*wizard, "storages_export_summary");
}

// The table the wizard was opened for counts as chosen: Next goes on without touching a switch.
// Opened for no table, the page waits for one switched on.
TEST_F(ExportAssistantTest, TheCallersTableIsChosenFromTheStart) {
  walk_to_run(0, [&] { EXPECT_TRUE(wizard->tables_page->get_is_completed()); });
  EXPECT_EQ(wizard->get_position(), 2u) << wizard->get_last_refusal();
  EXPECT_EQ(wizard->columns_page->get_shown(), "orders");

  // The second half needs a wizard opened with an empty table name, so the fixture's own is closed
  // first.
  wizard->destroy();
  wizard = new ExportAssistant(m_connection, m_db.database(), m_db.database(), "");
  wizard->present();
  wizard->format_page->set_folder(m_folder);
  next(1);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_initialized(); }));
  // A plain click and not next(), which would wait for page 2 and fail; here the refusal is the
  // result wanted.
  tests::click(GTK_WIDGET(wizard->button_next.gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return !wizard->get_last_refusal().empty(); }));
  EXPECT_EQ(wizard->get_position(), 1u);
  EXPECT_EQ(wizard->get_last_refusal(), "Complete “Select tables” first.");
}

TEST_F(ExportAssistantTest, AFailingObjectStillYieldsTheOtherFile) {
  walk_to_run(3, [&] {
    wizard->tables_page->selection_changed_handler(object_row("cust,=#;omers"), true);
    // The folder does not exist, so this object's file can't be opened while the other object
    // keeps its default path.
    wizard->tables_page->column_file_value_changed(object_row("orders"), "/no/such/folder/orders.json");
  });
  run_to_summary();
  // A NULL becomes a JSON null without quotes, and the column name keeps its semicolon.
  EXPECT_EQ(read_file(Glib::build_filename(m_folder, "cust,=#;omers.json")),
            "[\n    {\n        \"na;me\" : \"Ann\"\n    },\n    {\n        \"na;me\" : null\n    }\n]");
  const std::string summary = wizard->get_options()["SUMMARY"];
  EXPECT_NE(summary.find("exporting orders to file /no/such/folder/orders.json failed:\n\t===>"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("exporting cust,=#;omers to file " + Glib::build_filename(m_folder, "cust,=#;omers.json") +
                         " successfully.\n"),
            std::string::npos)
      << summary;
  // The bar counts objects dealt with, not objects that succeeded, so it is full even after a
  // failure.
  EXPECT_DOUBLE_EQ(wizard->process_page->progress.get_fraction(), 1.0);
}

// The SQL file reads the same in any loading session: whatever its NO_BACKSLASH_ESCAPES and time zone,
// and whatever those of the session that exported it, the rows come back equal, and the loading
// session has its own settings back after the file.
TEST_F(ExportAssistantTest, AnSqlFileLoadsEqualWhateverTheLoadingSession) {
  // The column named empty holds '', NULL and 'x', to tell an empty string from a NULL after
  // loading. The TIMESTAMP values shift if the file is written in one time zone and read in
  // another.
  m_db.sql(
      "CREATE TABLE hostile (id INT PRIMARY KEY, txt VARCHAR(60), at TIMESTAMP NULL, empty VARCHAR(5));"
      "INSERT INTO hostile VALUES (1, 'Guns N'' Roses \"q\"', '2024-03-31 01:30:00', ''),"
      "(2, 'back\\\\slash \\\\''', NULL, ''),"
      "(3, CONCAT('nul', CHAR(0), 'cr', CHAR(13), 'lf', CHAR(10), 'z', CHAR(26), 'ü😀'), '2001-01-01 00:00:00', NULL),"
      "(4, '\\\\', '1999-12-31 23:59:59', 'x')");
  const std::string checksum = "CHECKSUM TABLE hostile; SELECT id, HEX(txt), at, HEX(empty) FROM hostile";
  // The session that exports reads in a zone and a mode of its own.
  m_connection->execute_no_query("SET SESSION time_zone = '+05:00', sql_mode = 'NO_BACKSLASH_ESCAPES'");
  // Read at +00:00 here and again after each load, so the timestamps compare as moments and not as
  // each session shows them. HEX makes control bytes and backslashes visible.
  const std::string expected = m_db.sql("SET time_zone = '+00:00';" + checksum);
  // 5C is the backslash in hex: without one in the table the test would pass and say nothing about
  // escaping.
  ASSERT_NE(expected.find("5C"), std::string::npos) << expected;

  wizard->destroy();
  wizard = new ExportAssistant(m_connection, m_db.database(), m_db.database(), "hostile");
  wizard->process_page->set_start_delay(10);
  wizard->present();
  // Nothing to choose: the table the wizard was opened for is already switched on.
  walk_to_run(5, [] {});
  run_to_summary();
  EXPECT_EQ(wizard->get_options()["SUMMARY"].find("failed"), std::string::npos) << wizard->get_options()["SUMMARY"];
  // The export has given its session the zone back that was set before it.
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT @@session.time_zone")->to_string(), "+05:00");
  const std::string file = Glib::build_filename(m_folder, "hostile.sql");

  const std::string copy = m_db.database() + "_copy";
  // The last mode is the hardest: double quotes mark names, backslashes are plain characters and a
  // '' literal is read as NULL, yet row 1 must still come back with an empty string.
  for (const std::string mode :
       {"STRICT_TRANS_TABLES", "NO_BACKSLASH_ESCAPES", "ANSI,NO_BACKSLASH_ESCAPES,EMPTY_STRING_IS_NULL"}) {
    SCOPED_TRACE(mode);
    // LIKE copies the definition without rows, so every row found afterwards came from the file.
    m_db.sql("DROP DATABASE IF EXISTS `" + copy + "`; CREATE DATABASE `" + copy + "`; CREATE TABLE `" + copy +
             "`.hostile LIKE hostile");
    auto loaded = tests::run_client(m_db.account(), copy,
                                    "SET sql_mode = '" + mode +
                                        "', time_zone = '-03:00';\nSELECT @@sql_mode, "
                                        "@@time_zone;\nsource " +
                                        file + "\nSELECT @@sql_mode, @@time_zone;");
    EXPECT_TRUE(loaded.ok) << loaded.error << "\n" << read_file(file);
    const auto first_line = loaded.output.find('\n');
    // The session prints its mode and zone before and after the file. The rest of the output
    // equals the first line only if both settings were put back and the file printed nothing in
    // between.
    EXPECT_EQ(loaded.output.substr(first_line + 1), loaded.output.substr(0, first_line + 1));
    std::string rows = tests::run_client(m_db.account(), copy, "SET time_zone = '+00:00';" + checksum).output;
    // CHECKSUM TABLE names the copy's database; putting the source's name there leaves only real
    // differences in the rows.
    for (std::size_t at = rows.find(copy + "."); at != std::string::npos; at = rows.find(copy + ".", at))
      rows.replace(at, copy.size(), m_db.database());
    EXPECT_EQ(rows, expected);
  }
  m_db.sql("DROP DATABASE IF EXISTS `" + copy + "`");
}

// A CSV written with the wizard's defaults loads into a table of its columns with the line the
// README gives for the `mariadb` client, NULLs, backslashes, quotes and line breaks as they were.
TEST_F(ExportAssistantTest, ADefaultCsvLoadsEqualWithTheReadmesLine) {
  // Holds the values a CSV confuses most easily: the text NULL beside a real NULL, an empty
  // string, a single space, and a backslash followed by N or n as two plain characters. Column f
  // has the largest FLOAT and a very small one, to catch lost digits.
  m_db.sql(
      "CREATE TABLE loose (id INT PRIMARY KEY, txt VARCHAR(60) NULL, n INT NULL, d DECIMAL(8,2) NULL, "
      "f FLOAT NULL, at DATETIME NULL, doc TEXT NULL);"
      "INSERT INTO loose VALUES (1, 'back\\\\slash \\\\N', NULL, 1.5, 0.1, '2024-02-29 10:00:00', '\\\\'),"
      "(2, NULL, 7, NULL, NULL, NULL, NULL), (3, 'NULL', 0, -0.5, 3.4028234663852886e38, NULL, ''),"
      "(4, '', NULL, 0, -1e-10, '1999-12-31 23:59:59', 'a,\\\"q\\\"\\r\\nline\\ttab'),"
      "(5, ' ', -1, NULL, 5.3, NULL, 'ünï 😀 \\\\n')");
  const std::string checksum = "CHECKSUM TABLE loose";
  const std::string expected = m_db.sql(checksum);
  ASSERT_NE(m_db.sql("SELECT HEX(txt) FROM loose WHERE id = 1").find("5C"), std::string::npos);

  wizard->destroy();
  wizard = new ExportAssistant(m_connection, m_db.database(), m_db.database(), "loose");
  wizard->process_page->set_start_delay(10);
  wizard->present();
  // The options page is passed with nothing changed on it, as the README's line is meant for the
  // defaults.
  walk_to_run(0, [] {});
  run_to_summary();
  const std::string file = Glib::build_filename(m_folder, "loose.csv");
  ASSERT_TRUE(Glib::file_test(file, Glib::FileTest::IS_REGULAR));

  // The README's line, its file and table named.
  const std::string readme = read_file(std::string(ORVANDEL_SOURCE_DIR) + "/README.md");
  const auto start = readme.find("`LOAD DATA LOCAL INFILE 'file.csv'");
  ASSERT_NE(start, std::string::npos);
  // Takes the text between the two backticks; start points at the opening one.
  std::string line = readme.substr(start + 1, readme.find('`', start + 1) - start - 1);
  // The README wraps the statement with a line break and two spaces. Joining those first matters,
  // because a wrap inside " INTO TABLE t " would hide it from the search below.
  for (auto at = line.find("\n  "); at != std::string::npos; at = line.find("\n  ")) line.replace(at, 3, " ");
  // 10 is the length of 'file.csv' with its quotes, and 14 below that of " INTO TABLE t " with its
  // outer spaces. If the README words either differently, replace() throws and the test fails.
  line.replace(line.find("'file.csv'"), 10, "'" + file + "'");
  line.replace(line.find(" INTO TABLE t "), 14, " INTO TABLE loose ");
  const std::string copy = m_db.database() + "_csv";
  m_db.sql("DROP DATABASE IF EXISTS `" + copy + "`; CREATE DATABASE `" + copy + "`; CREATE TABLE `" + copy +
           "`.loose LIKE loose");
  // LOAD DATA LOCAL reads the file on the client's side, which the client has to be told to allow.
  auto loaded = tests::run_client(m_db.account(), copy, line, {"--local-infile=1"});
  EXPECT_TRUE(loaded.ok) << line << "\n" << loaded.error << "\n" << read_file(file);
  std::string rows = tests::run_client(m_db.account(), copy, checksum).output;
  // CHECKSUM TABLE prints the database name once for its one table, so a single replacement is
  // enough.
  rows.replace(rows.find(copy + "."), copy.size(), m_db.database());
  EXPECT_EQ(rows, expected) << read_file(file);
  m_db.sql("DROP DATABASE IF EXISTS `" + copy + "`");
}

TEST_F(ExportAssistantTest, ColumnListsQuoteEveryName) {
  auto builder = m_connection->builder();
  std::vector<ExportColumn> columns = {{"id", "id"}, {"to`tal", "a,b"}};
  // A column that keeps its name gets no alias, and a backtick within a name is doubled.
  EXPECT_EQ(ProcessPage::column_list(*builder, &columns), "`id`, `to``tal` AS `a,b`");
  EXPECT_EQ(ProcessPage::column_list(*builder, nullptr), "*");
  columns.clear();
  // An empty list means the same as no list, every column, because a SELECT with nothing to select
  // would be an error.
  EXPECT_EQ(ProcessPage::column_list(*builder, &columns), "*");
}

}  // namespace
}  // namespace orvandel::interface::storages::export_::export_assistant_gui_test
