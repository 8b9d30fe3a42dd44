// A data synchronisation's script too long to show is written whole to the cache folder when asked;
// each one goes when the script is generated again and when the wizard is closed, so none piles up
// there.
#include <algorithm>

#include <glibmm/fileutils.h>
#include <gtkmm/button.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/tables_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/stall_watch.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/transform/work_folder.hpp"

namespace orvandel::interface::storages::transform::script_files_gui_test {
namespace {

// Uses two databases: the fixture's own as the source, and a second one named after it with "_t"
// as the target, reached over a connection of its own. The work folder points at a temporary
// folder, so the files counted are those this test made.
class ScriptFilesTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before m_db is used.
    if (HasFatalFailure()) return;
    vossa::transform::WorkFolder::set(m_folder.path());
    m_target = m_db.database() + "_t";
    // Dropping first lets the CREATE succeed when an interrupted run has left a database of the
    // same name.
    m_db.sql("DROP DATABASE IF EXISTS `" + m_target + "`; CREATE DATABASE `" + m_target + "` CHARACTER SET utf8mb4");
    m_target_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_target_connection->open(tests::test_profile(m_db.account(), m_target, "script-files-test"), nullptr);
  }
  // Runs even when SetUp returned early, when the connection is still null and the target name
  // still empty; hence the two checks.
  void TearDown() override {
    vossa::transform::WorkFolder::set("");
    if (m_target_connection) m_target_connection->close();
    if (!m_target.empty()) m_db.sql("DROP DATABASE IF EXISTS `" + m_target + "`");
    SqlPageTest::TearDown();
  }
  std::size_t files() const {
    std::size_t count = 0;
    // rfind from position 0 can match only at the start, which makes it a prefix test:
    // "data-sync-1" adds 1, "old-data-sync-1" adds 0.
    for (const auto& name : Glib::Dir(m_folder.path())) count += name.rfind("data-sync-", 0) == 0;
    return count;
  }

  tests::TempFolder m_folder{"script-files"};
  std::string m_target;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_target_connection;
};

TEST_F(ScriptFilesTest, ALongScriptsFileGoesWhenItIsMadeAgainAndWhenTheWizardCloses) {
  // Each body is the number and 120 x's, so 121 to 125 characters, which fits VARCHAR(200).
  // Together the 40,000 rows hold nearly 5 million characters, enough for the script to be too
  // long to show.
  m_db.sql(
      "CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(200));"
      "INSERT INTO notes SELECT seq, CONCAT(seq, REPEAT('x', 120)) FROM seq_1_to_40000;");
  // The same columns but no rows, so every source row has to be inserted.
  m_db.sql("USE `" + m_target + "`; CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(200));");
  auto* wizard = new TransformAssistant(TransformMode::SynchronizeData);
  wizard->set_server_source(m_connection);
  wizard->set_server_target(m_target_connection);
  wizard->get_options()["OPTION|SOURCE|DATABASE"] = m_db.database();
  wizard->get_options()["OPTION|TARGET|DATABASE"] = m_target;
  wizard->set_default_size(1000, 700);
  helpers::present_owned(wizard);
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(wizard->gobj())));
  // Goes straight to page 2, since the connections and databases were set above; from there the
  // Next button is pressed as a user would.
  wizard->page_changed_handler(2);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
  for (unsigned page : {3u, 4u}) {
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(wizard->button_next.gobj())));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == page; }));
    // The comparison has to be complete before the next press can lead on to the script page.
    if (page == 3) {
      ASSERT_TRUE(
          tests::iterate_until([&] { return wizard->result_page->get_is_completed(); }, std::chrono::seconds(60)));
    }
  }
  auto* script = wizard->script_page;
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(script->get_script_file().empty());
  EXPECT_EQ(files(), 0u);
  // Showing the head lays out its megabyte-long INSERT lines whole, seconds on a loaded machine: the
  // press waits for that. Once the file is written only the note after the head may be laid out
  // again, which the watch over the press and the write's end holds to the usual bound.
  auto write = [&] {
    EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(wizard->gobj()), std::chrono::seconds(60)));
    EXPECT_TRUE(tests::settle(std::chrono::seconds(60)));
    // The head is everything before the last such marker, so the note can change without affecting
    // the comparison below.
    const std::string before = script->editor.get_text();
    const std::string head = before.substr(0, before.rfind("-- The script goes on"));
    {
      tests::StallWatch watch("Write script and the note it leaves");
      EXPECT_TRUE(tests::pointer_click(GTK_WIDGET(script->button_write.gobj())));
      // Waits for the file name and for the end of generating, so that the text read afterwards is
      // the final one.
      EXPECT_TRUE(tests::iterate_until([&] { return !script->get_script_file().empty() && !script->get_generating(); },
                                       std::chrono::seconds(60)));
      EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(wizard->gobj())));
    }
    // The head stays as it was; only the note names the file.
    const std::string after = script->editor.get_text();
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of script.
    EXPECT_TRUE(after.compare(0, head.size(), head) == 0);
    // substr throws when its start is past the end; with the clamp a shortened text gives an empty
    // note, which fails the checks below instead.
    const std::string note = after.substr(std::min(head.size(), after.size()));
    EXPECT_TRUE(note.starts_with("-- The script goes on: ") &&
                note.ends_with(" are in " + script->get_script_file() + "\n"))
        << note;
    // With the newline the note must end in, a count of one means a single line: a second note
    // added after the first would give two.
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    return script->get_script_file();
  };
  const std::string first = write();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(files(), 1u);

  script->invalidate();
  script->generate();
  ASSERT_TRUE(tests::iterate_until([&] { return script->get_is_completed() && !script->get_generating(); },
                                   std::chrono::seconds(60)));
  EXPECT_FALSE(Glib::file_test(first, Glib::FileTest::EXISTS));
  EXPECT_EQ(files(), 0u);
  const std::string second = write();
  ASSERT_FALSE(second.empty());
  // The new name shows that the second script did not reuse the first one's file, and the count of
  // 1 that only one remains.
  EXPECT_NE(second, first);
  EXPECT_EQ(files(), 1u);

  wizard->close();
  ASSERT_TRUE(tests::iterate_until([&] {
    // A window stays among the toplevels until it is destroyed, so the files are counted only
    // after the wizard has gone. From the close on, neither wizard nor script may be used.
    for (auto* window : Gtk::Window::list_toplevels())
      if (dynamic_cast<TransformAssistant*>(window)) return false;
    return true;
  }));
  EXPECT_EQ(files(), 0u);
}

}  // namespace
}  // namespace orvandel::interface::storages::transform::script_files_gui_test
