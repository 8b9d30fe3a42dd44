// The file gate reads a file whole, copied or mapped, only when it is a regular file within the
// reader's bound: a pipe no writer opens is refused at once, never waited on.
#include "marnel/core/regular_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.hpp"

namespace orvandel::model::core::regular_file_test {
namespace {

TEST(RegularFileTest, ReadAndMappedContentComeOnlyFromARegularFileWithinTheBound) {
  tests::TempFolder folder("regular-file");
  const std::string plain = Glib::build_filename(folder.path(), "plain.json");
  Glib::file_set_contents(plain, std::string("{\"a\": \"\0b\"}", 11));
  const std::string empty = Glib::build_filename(folder.path(), "empty.json");
  Glib::file_set_contents(empty, "");
  const std::string fifo = Glib::build_filename(folder.path(), "fifo.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = Glib::build_filename(folder.path(), "large.json");
  Glib::file_set_contents(large, "[]");
  ASSERT_EQ(truncate(large.c_str(), 4097), 0);
  const struct {
    std::string path;
    bool taken;
  } cases[] = {
      {plain, true},
      {empty, true},
      {fifo, false},
      {"/dev/zero", false},
      {folder.path(), false},
      {large, false},
      {Glib::build_filename(folder.path(), "missing.json"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.taken) {
      EXPECT_THROW(RegularFile::read(c.path, 4096), Glib::FileError);
      EXPECT_THROW(RegularFile::map(c.path, 4096), Glib::FileError);
      continue;
    }
    const std::string text = RegularFile::read(c.path, 4096);
    EXPECT_EQ(RegularFile::map(c.path, 4096)->text(), text);
    EXPECT_EQ(text, Glib::file_get_contents(c.path));
  }
}

}  // namespace
}  // namespace orvandel::model::core::regular_file_test
