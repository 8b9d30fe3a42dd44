#include "vossa/transform/deploy_script.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "tests/support/temp_folder.hpp"
#include "vossa/helpers/sql_splitter.hpp"

namespace deploy_script_test {
namespace {

using orvandel::vossa::helpers::SqlSplitter;
using orvandel::vossa::transform::DeployScript;

// The splitter reads back each statement whole, whatever its end or body holds; the server-side
// tests load the same shapes in the `mariadb` client.
TEST(DeployScript, EveryStatementComesBackWholeFromTheSplitter) {
  const std::vector<std::string> statements = {
      "ALTER TABLE `t` ADD COLUMN `a` INT",
      "CREATE FUNCTION `f`() RETURNS INT RETURN 1 -- ends in a comment",
      "CREATE FUNCTION `g`() RETURNS INT RETURN 2 # so does this",
      "CREATE PROCEDURE `p`()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND -- a comment after END",
      // Holds the first delimiter the script would take.
      "CREATE PROCEDURE `q`()\nBEGIN\n  SELECT ';;';\nEND",
      "CREATE TRIGGER `tr` BEFORE INSERT ON `t` FOR EACH ROW\nBEGIN\n  SET NEW.a = 1;\nEND;",
      "CREATE VIEW `v` AS SELECT 'a;b' AS `x`",
  };
  const std::string script = DeployScript::text(statements);
  const auto head = SqlSplitter::split(DeployScript::head());
  const auto foot = SqlSplitter::split(DeployScript::foot());
  auto pieces = SqlSplitter::split(script);
  ASSERT_EQ(pieces.size(), head.size() + statements.size() + foot.size()) << script;
  EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.begin() + head.size()), head);
  EXPECT_EQ(std::vector<std::string>(pieces.end() - foot.size(), pieces.end()), foot);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::string expected = statements[i];
    if (expected.ends_with("END;")) expected.pop_back();
    EXPECT_EQ(pieces[head.size() + i], expected) << script;
  }
  EXPECT_NE(script.find("DELIMITER $$\nCREATE PROCEDURE `q`"), std::string::npos) << script;
  EXPECT_EQ(DeployScript::text({}), "");
}

// A script written as its statements come is the script's text, in a file only its owner reads;
// only its head is kept, and no statement leaves no file.
TEST(DeployScript, AScriptWrittenToAFileIsItsTextAndOnlyItsHeadIsKept) {
  orvandel::tests::TempFolder folder("deploy-script");
  const std::string path = Glib::build_filename(folder.path(), "script.sql");
  std::vector<std::string> statements;
  for (int i = 0; i < 500; ++i) statements.push_back("INSERT INTO `t` VALUES (" + std::to_string(i) + ", 'a;b')");
  const auto written = DeployScript::write(
      path,
      [&](const auto& each) {
        for (auto statement : statements) each(std::move(statement));
      },
      100);
  const std::string text = DeployScript::text(statements);
  EXPECT_EQ(Glib::file_get_contents(path), text);
  EXPECT_EQ(written.head, text.substr(0, 100));
  EXPECT_EQ(written.bytes, text.size());
  EXPECT_EQ(written.statements, statements.size());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string none = Glib::build_filename(folder.path(), "none.sql");
  EXPECT_EQ(DeployScript::write(
                none, [](const auto&) {}, 100)
                .bytes,
            0u);
  EXPECT_FALSE(Glib::file_test(none, Glib::FileTest::EXISTS));
  EXPECT_EQ(Glib::Dir(folder.path()).read_name(), "script.sql");
}

}  // namespace
}  // namespace deploy_script_test
