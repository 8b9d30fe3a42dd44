/*
 * Points WorkFolder at a temporary folder, fills it with small files and checks by their names
 * which ones a sweep or a script's removal deletes. The folder is set through a static call, so
 * each test runs between a SetUp that sets it and a TearDown that empties the setting. The last
 * test checks the error raised when a folder lacks the room asked for.
 */
#include "vossa/transform/work_folder.hpp"

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.hpp"

namespace work_folder_test {
namespace {

using orvandel::vossa::transform::WorkFolder;

class WorkFolderTest : public ::testing::Test {
protected:
  void SetUp() override { WorkFolder::set(m_folder.path()); }
  void TearDown() override { WorkFolder::set(""); }

  void touch(const std::string& name) { Glib::file_set_contents(m_folder.file(name), "SELECT 1;\n"); }
  bool exists(const std::string& name) { return Glib::file_test(m_folder.file(name), Glib::FileTest::EXISTS); }

  // A process id that no process holds any more.
  static long gone_pid() {
    // The child ends at once through _exit, which skips the exit handlers and buffered output it
    // inherited from the test program. Until waitpid reaps it, its id would still belong to a
    // zombie and count as taken.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return static_cast<long>(child);
  }

  orvandel::tests::TempFolder m_folder{"work-folder"};
};

// At start, the scripts and half-written temporaries of programs that no longer run go; a running
// program's, and every file not named as a script, stay.
TEST_F(WorkFolderTest, TheSweepRemovesOnlyTheScriptsOfProgramsGone) {
  const std::string gone = std::to_string(gone_pid()), mine = std::to_string(getpid());
  // The last name carries a single number and no process id, yet it goes too.
  const std::vector<std::string> removed = {"data-sync-" + gone + "-1734.sql", "data-sync-" + gone + "-1734.sql.a1B2c3",
                                            "data-sync-1734501234567.sql"};
  // The near misses differ by little: "toolong" has seven characters where the removed temporary's
  // ending, "a1B2c3", has six.
  const std::vector<std::string> kept = {"data-sync-" + mine + "-1734.sql",
                                         "data-sync-" + mine + "-1734.sql.a1B2c3",
                                         "data-sync-" + gone + "-1734.sqlx",
                                         "data-sync-" + gone + "-1734.sql.toolong",
                                         "data-sync-notes.sql",
                                         "models.json"};
  for (const auto& name : removed) touch(name);
  for (const auto& name : kept) touch(name);
  WorkFolder::sweep();
  for (const auto& name : removed) EXPECT_FALSE(exists(name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(exists(name)) << name;
}

TEST_F(WorkFolderTest, AScriptGoesWithTheTemporariesOfItsKilledWrites) {
  const std::string path = WorkFolder::script_path();
  EXPECT_EQ(Glib::path_get_dirname(path), m_folder.path());
  const std::string name = Glib::path_get_basename(path);
  // The third name begins with the script's whole name, so matching by prefix alone would delete
  // it; the fourth has a temporary's ending but another script's name.
  for (const auto& each : {name, name + ".Xy12Zq", name + ".kept.sql", std::string("other.sql.Xy12Zq")}) touch(each);
  WorkFolder::remove_script(path);
  EXPECT_FALSE(exists(name));
  EXPECT_FALSE(exists(name + ".Xy12Zq"));
  EXPECT_TRUE(exists(name + ".kept.sql"));
  EXPECT_TRUE(exists("other.sql.Xy12Zq"));
}

TEST_F(WorkFolderTest, TooLittleRoomIsToldWithWhatIsNeeded) {
  EXPECT_NO_THROW(WorkFolder::require(m_folder.path(), 1, "Keeping the differences"));
  try {
    // 2^60 bytes over 2^20 bytes per MB gives 2^40, the 1099511627776 MB expected below. The cast
    // comes first because shifting a plain int by 60 is undefined.
    WorkFolder::require(m_folder.path(), std::uint64_t(1) << 60, "Keeping the differences");
    ADD_FAILURE() << "an exabyte found room";
  } catch (const Glib::Error& error) {
    const std::string text = error.what();
    // rfind from position 0 yields 0 only if the text starts with this; the free space that
    // follows varies by machine.
    EXPECT_EQ(
        text.rfind("Keeping the differences needs 1099511627776 MB more in " + m_folder.path() + ", which has ", 0), 0u)
        << text;
    EXPECT_NE(text.find(" MB free"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace work_folder_test
