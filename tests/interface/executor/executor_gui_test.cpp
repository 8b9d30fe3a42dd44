/*
 * Drives the script dialog as a user would, against a real database: choose a file, click start or
 * stop, and read the counters, the message view and the progress bar. The run goes on in the
 * background, so the tests turn the main loop until the start button is sensitive again and only
 * then look at results. What the script did is checked through SQL on the test database, apart
 * from what the dialog reports.
 */
#include "interface/executor/executor.hpp"

#include <chrono>
#include <fstream>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/progressbar.h>

#include "interface/editor/code_view.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::executor::executor_gui_test {
namespace {

class ExecutorTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so without this check the
    // dialog would be built on a database that is not there.
    if (HasFatalFailure()) return;
    char* folder = g_dir_make_tmp("orvandel-executor-XXXXXX", nullptr);
    ASSERT_TRUE(folder);
    m_folder = folder;
    g_free(folder);
    m_dialog = new Executor();
    m_dialog->initialize(m_connection, m_db.database(), m_db.database());
    m_dialog->present();
  }
  // The dialog goes first, while the connection it was given is still open; the base class closes
  // that and drops the database last. The checks cover a SetUp that returned early. g_rmdir
  // removes only empty folders, so the files go before it.
  void TearDown() override {
    if (m_dialog) m_dialog->destroy();
    if (!m_folder.empty()) {
      Glib::Dir dir(m_folder);
      for (const auto& name : dir) g_remove(Glib::build_filename(m_folder, name).c_str());
      g_rmdir(m_folder.c_str());
    }
    SqlPageTest::TearDown();
  }
  // Binary mode keeps the bytes as given, which the encoding test and the byte counts rely on.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = Glib::build_filename(m_folder, name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string subtitle(const char* title) {
    GtkWidget* root = GTK_WIDGET(m_dialog->gobj());
    // The rows are found by their titles.
    std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* widget) -> GtkWidget* {
      // Depth-first search in which a widget is tested before its children, so the first row with
      // this title wins. With no such row the caller gets "", which fails a comparison with a
      // number.
      if (ADW_IS_ACTION_ROW(widget) &&
          g_strcmp0(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(widget)), title) == 0)
        return widget;
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find(child)) return found;
      return nullptr;
    };
    GtkWidget* row = find(root);
    return row ? adw_action_row_get_subtitle(ADW_ACTION_ROW(row)) : "";
  }

  // "12 bytes of 40 bytes", as the bar shows how far through its file a run is.
  static std::string bytes_of(std::size_t done, std::size_t size) {
    // The expected text is made with g_format_size too, so its units and rounding follow the
    // locale the test runs in.
    auto format = [](std::size_t bytes) {
      gchar* text = g_format_size(bytes);
      std::string out = text;
      g_free(text);
      return out;
    };
    return format(done) + " of " + format(size);
  }

  std::string m_folder;
  Executor* m_dialog = nullptr;
};

TEST_F(ExecutorTest, RunsAScriptWithDelimiterBlocks) {
  const std::string script =
      "CREATE TABLE t (v VARCHAR(20));\n"
      "DELIMITER //\n"
      "CREATE TRIGGER up BEFORE INSERT ON t FOR EACH ROW\nBEGIN\n"
      "  SET NEW.v = UPPER(NEW.v);\nEND//\n"
      "DELIMITER ;\n"
      "INSERT INTO t VALUES ('a;b'), ('<c>');\n"
      "INSERT INTO missing VALUES (1);\n"
      "INSERT INTO t VALUES ('d');\n";
  const std::string path = write("script.sql", script);
  // The preview arrives through the main loop, and the same view later shows the run's messages,
  // so the test waits for the preview before it starts the run.
  m_dialog->set_filepath(path);
  EXPECT_TRUE(
      tests::iterate_until([&] { return m_dialog->editor_message.get_text().rfind("CREATE TABLE t", 0) == 0; }));

  tests::click(GTK_WIDGET(m_dialog->button_start.gobj()));
  // The button is already insensitive when the click returns. The wait on the next line therefore
  // cannot succeed on the state from before the run.
  EXPECT_FALSE(m_dialog->button_start.get_sensitive());
  ASSERT_TRUE(tests::iterate_until([&] { return m_dialog->button_start.get_sensitive(); }));
  // The five are the table, the trigger and three inserts; DELIMITER lines are not statements, and
  // the semicolons inside the trigger body do not split it. The insert into `missing` is the one
  // error, and the insert after it still runs.
  EXPECT_EQ(subtitle("Total"), "5");
  EXPECT_EQ(subtitle("Processed"), "5");
  EXPECT_EQ(subtitle("Error"), "1");
  // The upper case shows that the trigger was created whole and fired for each row. '<' sorts
  // before the letters, hence the order.
  EXPECT_EQ(m_db.sql("SELECT v FROM t ORDER BY v"), "<C>\nA;B\nD\n");
  const std::string text = m_dialog->editor_message.get_text();
  EXPECT_NE(text.find("INSERT INTO missing VALUES (1)\n===>"), std::string::npos) << text;
  EXPECT_EQ(m_dialog->progress_bar().get_text().raw(), bytes_of(script.size(), script.size()));
  EXPECT_DOUBLE_EQ(m_dialog->progress_bar().get_fraction(), 1.0);
  save_png(*m_dialog, "executor-run");

  // A second run starts from fresh counters.
  m_dialog->set_filepath(write("two.sql", "SELECT 1;\nSELECT 2"));
  // The last statement has no delimiter and still counts, giving 2.
  tests::click(GTK_WIDGET(m_dialog->button_start.gobj()));
  ASSERT_TRUE(tests::iterate_until([&] { return m_dialog->button_start.get_sensitive(); }));
  EXPECT_EQ(subtitle("Total"), "2");
  EXPECT_EQ(subtitle("Error"), "0");
}

TEST_F(ExecutorTest, StopEndsTheRunningStatementAndTheScript) {
  const std::string script = "CREATE TABLE s (id INT);\nDO SLEEP(60);\nINSERT INTO s VALUES (1);\n";
  m_dialog->set_filepath(write("slow.sql", script));
  EXPECT_FALSE(m_dialog->button_stop.get_sensitive());
  tests::click(GTK_WIDGET(m_dialog->button_start.gobj()));
  EXPECT_TRUE(m_dialog->button_stop.get_sensitive());
  // Stop must hit a statement that is really running, so the test waits until the server lists it.
  // The polling query does not count itself, as its own text begins with SELECT.
  ASSERT_TRUE(tests::iterate_until([&] {
    return m_db.sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'DO SLEEP(60)%'") == "1\n";
  }));
  const auto start = std::chrono::steady_clock::now();
  tests::click(GTK_WIDGET(m_dialog->button_stop.gobj()));
  // The wait is longer than the 15 seconds allowed below, so a slow stop fails on the measured
  // time. Both are far below 60, so the sleep cannot simply have run out.
  ASSERT_TRUE(tests::iterate_until([&] { return m_dialog->button_start.get_sensitive(); }, std::chrono::seconds(20)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_FALSE(m_dialog->button_stop.get_sensitive());
  // The statement after the stopped one never ran, although errors do not end this run.
  EXPECT_EQ(m_db.sql("SELECT COUNT(*) FROM s"), "0\n");
  // The table and the interrupted sleep count as processed; the insert does not.
  EXPECT_EQ(subtitle("Processed"), "2");
  const std::string text = m_dialog->editor_message.get_text();
  EXPECT_NE(text.find("Stopped by the user"), std::string::npos) << text;
  // The bar stays where the run ended: the stopped statement is done, the last one is not.
  EXPECT_EQ(m_dialog->progress_bar().get_text().raw(), bytes_of(script.find("INSERT"), script.size()));
  save_png(*m_dialog, "executor-stopped");
}

TEST_F(ExecutorTest, PreviewFollowsTheEncodingAndCutsWholeCharacters) {
  // 511 ASCII bytes then "é": the limit falls inside the character.
  const std::string path = write("long.sql", std::string(511, 'a') + "\xc3\xa9 tail");
  m_dialog->set_filepath(path);
  // The head is read off the main loop: nothing of it is in before the loop turns.
  EXPECT_EQ(m_dialog->editor_message.get_text(), "");
  // Only the 511 whole characters are shown, with no replacement character for the cut one,
  // followed by two line breaks.
  EXPECT_TRUE(tests::iterate_until([&] {
    return m_dialog->editor_message.get_text() == std::string(511, 'a') + "\n\n";
  })) << m_dialog->editor_message.get_text();

  m_dialog->set_filepath(write("latin1.sql", "SELECT 'caf\xe9';"));
  // The encoding changes after the file was chosen, so the preview has to be made anew: the single
  // byte E9 becomes C3 A9 in UTF-8.
  m_dialog->set_encoding("ISO-8859-1");
  EXPECT_TRUE(tests::iterate_until([&] { return m_dialog->editor_message.get_text() == "SELECT 'caf\xc3\xa9';\n\n"; }))
      << m_dialog->editor_message.get_text();

  // A path that does not exist runs nothing.
  m_dialog->set_filepath(m_folder + "/none.sql");
  tests::click(GTK_WIDGET(m_dialog->button_start.gobj()));
  // In a run that starts, the button is insensitive as soon as the click returns; here it stays
  // sensitive, so nothing was started.
  EXPECT_TRUE(m_dialog->button_start.get_sensitive());
}

}  // namespace
}  // namespace orvandel::interface::executor::executor_gui_test
