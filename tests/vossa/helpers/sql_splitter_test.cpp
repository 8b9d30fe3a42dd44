/*
 * Checks how a script is cut into statements, where each piece starts, and whether a text stops
 * inside a literal or comment. The table supplies scripts with the exact pieces split must return,
 * while the separate tests cover the offsets and the two yes-or-no questions. What they share is
 * the reading of quotes and comments, in which a delimiter does not count.
 */
#include "vossa/helpers/sql_splitter.hpp"

#include <gtest/gtest.h>

namespace orvandel::vossa::helpers::sql_splitter_test {
namespace {

using Texts = std::vector<std::string>;

struct Case {
  // It also becomes the last part of the test's name through the lambda at the end of the table,
  // so it must be unique and hold only letters, digits and underscores.
  const char* name;
  const char* script;
  // Expected in script order, without the delimiter and without surrounding white space.
  Texts statements;
};

class SqlSplitterCases : public testing::TestWithParam<Case> {};

TEST_P(SqlSplitterCases, Splits) { EXPECT_EQ(SqlSplitter::split(GetParam().script), GetParam().statements); }

INSTANTIATE_TEST_SUITE_P(
    Scripts, SqlSplitterCases,
    testing::Values(
        Case{"plain", "SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        Case{"no_final_delimiter", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
        Case{"quotes",
             "SELECT 'a;b', \"c;d\", `e;f`; SELECT 'it''s;', 'x\\';y'",
             {"SELECT 'a;b', \"c;d\", `e;f`", "SELECT 'it''s;', 'x\\';y'"}},
        Case{"comments",
             "-- a; b\nSELECT 1 /* ; */; # c;\nSELECT 2;\n-- trailing;",
             {"-- a; b\nSELECT 1 /* ; */", "# c;\nSELECT 2"}},
        Case{"double_dash_needs_space", "SELECT 1--2;", {"SELECT 1--2"}},
        Case{"escaped_backslash_ends_literal",
             "INSERT INTO t VALUES ('C:\\\\dir\\\\',0x41),('\\\\');SELECT 'caf\xc3\xa9;';",
             {"INSERT INTO t VALUES ('C:\\\\dir\\\\',0x41),('\\\\')", "SELECT 'caf\xc3\xa9;'"}},
        Case{"own_delimiter_glued_to_words",
             "DELIMITER ;;\n/*!50003 TRIGGER x BEFORE INSERT ON t FOR EACH ROW SET @a = 1; */;;\n"
             "SELECT `na;;me`, caf\xc3\xa9;;\nDELIMITER ;\nSELECT 5;",
             {"/*!50003 TRIGGER x BEFORE INSERT ON t FOR EACH ROW SET @a = 1; */", "SELECT `na;;me`, caf\xc3\xa9",
              "SELECT 5"}},
        Case{"delimiter_lines",
             "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nCALL p();",
             {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"}},
        Case{"begin_end_without_delimiter",
             "CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN IF NEW.a = 0 THEN SET NEW.a = 1; END IF; "
             "CASE NEW.b WHEN 1 THEN SET NEW.c = 2; ELSE BEGIN END; END CASE; END; SELECT 3;",
             {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN IF NEW.a = 0 THEN SET NEW.a = 1; END IF; "
              "CASE NEW.b WHEN 1 THEN SET NEW.c = 2; ELSE BEGIN END; END CASE; END",
              "SELECT 3"}},
        Case{"case_expression_in_view",
             "CREATE VIEW v AS SELECT CASE WHEN a THEN 1 END AS x FROM t; SELECT 4;",
             {"CREATE VIEW v AS SELECT CASE WHEN a THEN 1 END AS x FROM t", "SELECT 4"}},
        Case{"transaction_begin",
             "BEGIN; INSERT INTO t VALUES (1); COMMIT;",
             {"BEGIN", "INSERT INTO t VALUES (1)", "COMMIT"}},
        Case{"empty_statements", " ; ;\n\nSELECT 1;;", {"SELECT 1"}},
        Case{"executable_comment_kept",
             "/*!40101 SET NAMES utf8mb4 */; SELECT 1;",
             {"/*!40101 SET NAMES utf8mb4 */", "SELECT 1"}},
        Case{"unterminated_quote", "SELECT 'abc; SELECT 2", {"SELECT 'abc; SELECT 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlSplitter, OffsetsPointAtEachStatement) {
  const std::string script = "SELECT 1;\n  SELECT 2;";
  auto pieces = SqlSplitter::split_pieces(script);
  // The lines below index both pieces, so a wrong count has to end the test here.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].offset, 0u);
  // The offset skips the white space before a statement: the first one ends at index 8, then come
  // a line break and two spaces, so the second starts at 12.
  EXPECT_EQ(script.substr(pieces[1].offset, 8), "SELECT 2");
  EXPECT_TRUE(SqlSplitter::has_delimiter_command("DELIMITER //\nSELECT 1//"));
  // Inside a literal the word is only data.
  EXPECT_FALSE(SqlSplitter::has_delimiter_command("SELECT 'DELIMITER //'"));
}

TEST(SqlSplitter, TellsWhetherATextEndsInsideALiteralOrAComment) {
  // A backtick name does not count as a literal here, yet its content is still skipped: the quote
  // in `a'b` opens nothing. A doubled or escaped quote keeps the literal open, while an escaped
  // backslash leaves the next quote free to close it. A line comment lasts until its line break.
  const std::pair<const char*, bool> cases[] = {
      {"SELECT 'ab", true},
      {"SELECT 'ab'", false},
      {"SELECT 'it''s", true},
      {"SELECT 'it\\'s", true},
      {"SELECT 'a\\\\'", false},
      {"SELECT \"ab", true},
      {"SELECT `ab", false},
      {"SELECT `a'b` FROM t WHERE x = '", true},
      {"-- note", true},
      {"-- note\nSELECT ", false},
      {"SELECT 1--2", false},
      {"# note", true},
      {"/* note", true},
      {"/* note */ SELECT ", false},
      {"SELECT '/* not a comment' ", false},
      {"SELECT '-- not a comment", true},
      {"", false},
  };
  for (const auto& [text, inside] : cases) EXPECT_EQ(SqlSplitter::ends_in_literal_or_comment(text), inside) << text;
}

}  // namespace
}  // namespace orvandel::vossa::helpers::sql_splitter_test
