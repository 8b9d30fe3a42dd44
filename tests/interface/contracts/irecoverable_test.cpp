#include "interface/contracts/irecoverable.hpp"

#include <sys/stat.h>

#include <glib/gstdio.h>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

namespace orvandel::interface::contracts::irecoverable_test {
namespace {

TEST(Backup, PagesBackedUpInOneSecondGetTheirOwnPrivateFiles) {
  std::string folder = Glib::build_filename(Glib::get_tmp_dir(), "orvandel-backup-" + std::to_string(getpid()));
  std::string auto_save = Glib::build_filename(folder, "AutoSave");
  std::string a = IRecoverable::write_backup(auto_save, "orvandel-query-", ".sql", "SELECT 1;");
  std::string b = IRecoverable::write_backup(auto_save, "orvandel-query-", ".sql", "SELECT 2;");
  EXPECT_NE(a, b);
  EXPECT_EQ(Glib::file_get_contents(a), "SELECT 1;");
  EXPECT_EQ(Glib::file_get_contents(b), "SELECT 2;");
  EXPECT_EQ(Glib::path_get_basename(a).rfind("orvandel-query-", 0), 0u);
  struct stat info {};
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  int files = 0;
  Glib::Dir dir(auto_save);
  for (const auto& name : dir) {
    EXPECT_NE(name.rfind(".orvandel-backup-", 0), 0u) << "temporary file left: " << name;
    ++files;
  }
  EXPECT_EQ(files, 2);

  // A folder that cannot be made fails loudly.
  EXPECT_THROW(IRecoverable::write_backup(Glib::build_filename(a, "sub"), "orvandel-query-", ".sql", "x"), Glib::Error);
  g_remove(a.c_str());
  g_remove(b.c_str());
  g_rmdir(auto_save.c_str());
  g_rmdir(folder.c_str());
}

}  // namespace
}  // namespace orvandel::interface::contracts::irecoverable_test
