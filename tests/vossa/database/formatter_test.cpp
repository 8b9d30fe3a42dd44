#include "vossa/supports/database/formatter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace formatter_test {
namespace {

using orvandel::vossa::supports::database::Formatter;

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class Beautify : public ::testing::TestWithParam<Case> {};
class Minify : public ::testing::TestWithParam<Case> {};

TEST_P(Beautify, LaysOutText) { EXPECT_EQ(Formatter::create()->beautify(GetParam().input), GetParam().expected); }
TEST_P(Minify, SqueezesWhiteSpace) { EXPECT_EQ(Formatter::create()->minify(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Layout, Beautify,
    ::testing::Values(
        Case{"clauses_and_select_list", "select a, b from t where x = 1 and y = 2 order by a",
             "SELECT a,\n         b\nFROM t\nWHERE x = 1\n        AND y = 2\nORDER BY  a"},
        Case{"union", "select 1 union select 2", "SELECT 1\nUNION\nSELECT 2"},
        Case{"subquery_indented_until_closed", "select * from t where id in (select id from u) and w is not null",
             "SELECT *\nFROM t\nWHERE id IN \n    (SELECT id\n    FROM u)\n        AND w is NOT null"},
        Case{"literal_stays_on_its_line", "select a from t where v = 'a, and b'",
             "SELECT a\nFROM t\nWHERE v = 'a, and b'"},
        Case{"literal_then_more_clauses", "select a from t where v = 'x' and w = 2 order by a",
             "SELECT a\nFROM t\nWHERE v = 'x'\n        AND w = 2\nORDER BY  a"},
        Case{"keyword_at_end_keeps_case", "select a from t order by a desc", "SELECT a\nFROM t\nORDER BY  a desc"},
        Case{"joins", "select a from t left join u on t.id = u.id inner join v using (id)",
             "SELECT a\nFROM t\nLEFT JOIN u\n    ON t.id = u.id\nINNER JOIN v\nUSING (id)"},
        Case{"text_marker_cuts", "select a~::~b", "SELECT a\nb"}, Case{"empty", "", ""},
        Case{"not_utf8_unchanged", "select \xff from t", "select \xff from t"},
        // SELECT keeps the space that parts it from a name or keyword before it, and a name that
        // merely ends in "select" is no keyword.
        Case{"insert_select", "insert into t select a from u", "insert into t SELECT a\nFROM u"},
        Case{"view_as_select", "create view v as select 1", "create view v AS SELECT 1"},
        Case{"union_all", "select 1 union all select 2", "SELECT 1\nUNION\nall SELECT 2"},
        Case{"non_ascii_name_before_select", "insert into t\xc3\xa1 select 1", "insert into t\xc3\xa1 SELECT 1"},
        Case{"name_ending_in_select", "select a from myselect where b = 1", "SELECT a\nFROM myselect\nWHERE b = 1"},
        // Quoted text is never re-laid, re-cased or cut, whatever it holds.
        Case{"literals_keep_everything", "select 'it''s  from\n x', \"and  or\" from t where a = 'b\\' where c'",
             "SELECT 'it''s  from\n x', \"and  or\"\nFROM t\nWHERE a = 'b\\' where c'"},
        Case{"literal_holding_select_and_commas", "select a, 'SELECT x, y (' from t",
             "SELECT a,\n         'SELECT x, y ('\nFROM t"},
        Case{"backquoted_names", "select `order by`, `a from` from `select` where `x and y` = 1",
             "SELECT `order by`,\n         `a from`\nFROM `select`\nWHERE `x and y` = 1"},
        // A line comment keeps its line end, so the SQL after it is not swallowed.
        Case{"comments", "-- list\nselect a /* from  here */ from t # end\nwhere x = 1",
             "-- list\nSELECT a /* from  here */\nFROM t # end\nWHERE x = 1"},
        Case{"comment_at_end", "select a from t -- last", "SELECT a\nFROM t -- last"},
        Case{"delimiter_script",
             "DELIMITER $$\nCREATE PROCEDURE p()\nBEGIN\n  SELECT 'a;b' FROM t; -- note\nEND$$\ndelimiter ;\nCALL "
             "p();\n",
             "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 'a;b'\nFROM t; -- note\nEND$$\ndelimiter ;\nCALL p(); "}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Squeeze, Minify,
    ::testing::Values(Case{"white_space_and_parentheses", "select  a ,\n b from ( t )  ", "select a , b from( t) "},
                      Case{"empty", "", ""},
                      Case{"quoted_text_untouched", "select  'a  b' ,\t\"c\n d\" , `e  f` /* g\n  h */ from t",
                           "select 'a  b' , \"c\n d\" , `e  f` /* g\n  h */ from t"},
                      Case{"line_comments_keep_line_end", "select 1 -- one\n  , 2 # two\n\n from t -- end\n",
                           "select 1 -- one\n, 2 # two\nfrom t -- end\n"},
                      Case{"comment_before_parenthesis", "select (a -- c\n  )", "select(a -- c\n)"},
                      Case{"delimiter_lines",
                           "DELIMITER //\nCREATE FUNCTION f() RETURNS INT\n  RETURN 1 //\nDELIMITER ;\n",
                           "DELIMITER //\nCREATE FUNCTION f() RETURNS INT RETURN 1 //\nDELIMITER ;\n"},
                      Case{"minus_minus_is_no_comment", "select 1 --1\n from t", "select 1 --1 from t"}),
    case_name);

TEST(Formatter, NestedSubqueriesIndentUpToTheTableEnd) {
  std::string sql = "select 1";
  for (int i = 0; i < 120; ++i) sql += " from (select " + std::to_string(i);
  std::string out = Formatter::create()->beautify(sql);
  std::string deepest = "\n" + std::string(400, ' ') + "(SELECT 119";
  EXPECT_NE(out.find(deepest), std::string::npos);
  EXPECT_EQ(out.find("\n" + std::string(404, ' ')), std::string::npos);
}

TEST(Formatter, OptionsAreKeptButDoNotChangeTheLayout) {
  auto formatter = Formatter::create();
  const std::string sql = "select a, b from t where x = 1 and y in (select y from u)";
  const std::string before = formatter->beautify(sql);
  formatter->option("LINE_START", "SELECT FROM WHERE");
  formatter->option("LINE_BREAK", "AND OR");
  formatter->option("LINE_BREAK", "JOIN");
  EXPECT_EQ(formatter->beautify(sql), before);
  EXPECT_EQ(formatter->minify(sql), Formatter::create()->minify(sql));
}

}  // namespace
}  // namespace formatter_test
