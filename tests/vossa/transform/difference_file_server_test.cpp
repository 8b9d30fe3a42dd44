#include "vossa/transform/difference_file.hpp"

#include <memory>
#include <string>

#include <unistd.h>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "marnel/data/row_model.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/work_folder.hpp"

namespace difference_file_server_test {
namespace {

using orvandel::vossa::transform::DifferenceFile;
using orvandel::vossa::transform::DifferenceSpill;
using orvandel::vossa::transform::WorkFolder;

class DifferenceFileServer : public orvandel::tests::TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    WorkFolder::set(m_folder.path());
  }
  void TearDown() override {
    WorkFolder::set("");
    TransformServerTest::TearDown();
  }

  // The descriptor of the spill in the work folder, which is open but no longer in the folder; -1
  // when there is none.
  int spill_descriptor() const {
    Glib::Dir fds("/proc/self/fd");
    for (const auto& name : fds) {
      char target[4096];
      const ssize_t length = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      const std::string path(target, static_cast<std::size_t>(length));
      if (path.rfind(m_folder.path() + "/.orvandel-sync-", 0) == 0 && path.find("(deleted)") != std::string::npos)
        return std::stoi(name);
    }
    return -1;
  }

  orvandel::tests::TempFolder m_folder{"difference-file"};
};

// The differences are kept in the program's cache folder, gone from its listing; a file cut short
// outside the run says so when it is read, rather than "Success".
TEST_F(DifferenceFileServer, TheFileLivesInTheCacheFolderAndACutOneSaysItEndedEarly) {
  auto spill = std::make_shared<DifferenceSpill>();
  EXPECT_TRUE(Glib::Dir(m_folder.path()).begin() == Glib::Dir(m_folder.path()).end()) << "the spill stays listed";
  const int fd = spill_descriptor();
  ASSERT_GE(fd, 0) << "no spill open in " << m_folder.path();

  DifferenceFile file(spill);
  orvandel::vossa::transform::MergeKey key{{0}, {orvandel::vossa::transform::KeyOrder::NUMBER}, {""}, 0};
  {
    orvandel::vossa::transform::OrderedRows rows(
        *source_connection(), "SELECT seq, REPEAT('x', 100) FROM seq_1_to_50 ORDER BY seq", key, 2, 0);
    for (; rows.more(); rows.advance()) file.add(orvandel::model::data::ROW_INSERTED, rows, rows);
  }
  spill->flush();
  DifferenceFile::Entry entry;
  std::size_t read = 0;
  for (file.rewind(); file.next(entry);) ++read;
  EXPECT_EQ(read, 50u);

  ASSERT_EQ(ftruncate(fd, 2000), 0);
  try {
    for (file.rewind(); file.next(entry);) {
    }
    ADD_FAILURE() << "a cut file read to its end";
  } catch (const Glib::Error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("ended early"), std::string::npos) << text;
    EXPECT_EQ(text.find("Success"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace difference_file_server_test
