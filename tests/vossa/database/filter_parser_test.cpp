#include "vossa/supports/database/filter_parser.hpp"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/sql_text.hpp"
#include "vossa/supports/database/statement.hpp"

namespace filter_parser_test {
namespace {

using orvandel::vossa::supports::database::FilterParser;
using orvandel::vossa::supports::database::SqlText;
using orvandel::vossa::supports::database::Statement;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

std::string parse(const std::string& expression) {
  return FilterParser::parse(expression, '`', [](std::string_view text) { return SqlText::escape_string(text); });
}

TEST(FilterParser, TurnsEachOperatorIntoItsCondition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name<;>CONTAINS<;>ab", "`name` LIKE '%ab%'"},
      {"name<;>!CONTAINS<;>ab", "`name` NOT LIKE '%ab%'"},
      {"name<;>PREFIX<;>ab", "`name` LIKE 'ab%'"},
      {"name<;>!PREFIX<;>ab", "`name` NOT LIKE 'ab%'"},
      {"name<;>SUFFIX<;>ab", "`name` LIKE '%ab'"},
      {"name<;>!SUFFIX<;>ab", "`name` NOT LIKE '%ab'"},
      {"price<;>>=<;>10", "`price` >= '10'"},
      {"price<;>!=<;>10", "`price` != '10'"},
      {"price<;><<;>10", "`price` < '10'"},
      {"o.price<;>=<;>1", "`o`.`price` = '1'"},
      {"a..b<;>=<;>1", "`a`.``.`b` = '1'"},
      // A name given in backquotes is one name, its dots included.
      {"`v1.2`<;>=<;>1", "`v1.2` = '1'"},
      {"o.`a.b`<;>NULL<;>", "`o`.`a.b` IS NULL"},
      {"`x``.y`.z<;>=<;>1", "`x``.y`.`z` = '1'"},
      {"id<;>IN<;>1,2,3", "`id` IN ('1', '2', '3')"},
      {"id<;>!IN<;>1, 2", "`id` NOT IN ('1', ' 2')"},
      {"id<;>IN<;>", "`id` IN ('')"},
      {"d<;>BETWEEN<;>2020-01-01,2020-12-31,x", "`d` BETWEEN '2020-01-01' AND '2020-12-31'"},
      {"d<;>!BETWEEN<;>1,2", "`d` NOT BETWEEN '1' AND '2'"},
      {"n<;>NULL<;>", "`n` IS NULL"},
      {"n<;>!NULL<;>x", "`n` IS NOT NULL"},
      {"c<;>EMPTY<;>anything", "`c` = ''"},
      {"c<;>!EMPTY<;>", "`c` <> ''"},
      {"r<;>REGEXP<;>^a.*b$", "`r` REGEXP '^a.*b$'"},
      {"r<;>!REGEXP<;>x", "`r` NOT REGEXP 'x'"},
      {"x<;>CUSTOMIZE<;>a > 1 OR b < 2", "a > 1 OR b < 2"},
      // Lower case is not the NULL test: an unknown word goes between column and value.
      {"n<;>null<;>", "`n` null ''"},
      {"n<;>LIKE<;>a%", "`n` LIKE 'a%'"},
      // Fewer items than three.
      {"x", "`x` = ''"},
      {"x<;>NULL", "`x` IS NULL"},
      {"x<;>BETWEEN<;>5", "`x` BETWEEN '5' AND ''"},
  };
  for (const auto& [expression, condition] : cases) EXPECT_EQ(parse(expression), condition) << expression;
}

TEST(FilterParser, EscapesValuesWildcardsAndNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name<;>=<;>O'Brien", "`name` = 'O\\'Brien'"},
      {"name<;>=<;>a\\' OR 1=1 -- ", "`name` = 'a\\\\\\' OR 1=1 -- '"},
      {"name<;>IN<;>a'b,c\"d", "`name` IN ('a\\'b', 'c\\\"d')"},
      {"name<;>BETWEEN<;>a',b\\", "`name` BETWEEN 'a\\'' AND 'b\\\\'"},
      {"name<;>REGEXP<;>it's", "`name` REGEXP 'it\\'s'"},
      // The pattern operators match the typed text literally.
      {"c<;>CONTAINS<;>50%", "`c` LIKE '%50\\\\%%'"},
      {"c<;>PREFIX<;>a_b", "`c` LIKE 'a\\\\_b%'"},
      {"c<;>SUFFIX<;>\\", "`c` LIKE '%\\\\\\\\'"},
      {"c<;>!CONTAINS<;>'", "`c` NOT LIKE '%\\'%'"},
      {"a`b.c<;>=<;>1", "`a``b`.`c` = '1'"},
      // An operator that could end the condition gives none.
      {"x<;>= '1' OR '1' = '1<;>v", ""},
      {"x<;>; DROP TABLE t; --<;>v", ""},
  };
  for (const auto& [expression, condition] : cases) EXPECT_EQ(parse(expression), condition) << expression;
}

TEST(FilterParser, StatementsQuoteWithTheirDialectsQuote) {
  auto connection = MySQLConnection::create();
  EXPECT_EQ(connection->statement()->parse_expression(0, "name<;>CONTAINS<;>ab"), "`name` LIKE '%ab%'");
  auto generic = Statement::create(connection);
  EXPECT_EQ(generic->parse_expression(0, "name<;>CONTAINS<;>ab"), "\"name\" LIKE '%ab%'");
  EXPECT_EQ(generic->parse_expression(0, "a\"b<;>=<;>1"), "\"a\"\"b\" = '1'");
}

// A column that is SQL already (an aggregate) goes in as given; the value stays one literal even
// when it holds the row separator, and only CUSTOMIZE lets a text through.
TEST(FilterParser, ConditionsOfAColumnThatIsSqlAlready) {
  auto statement = MySQLConnection::create()->statement();
  EXPECT_EQ(statement->parse_condition("SUM(`o`.`qty`)", ">", "10"), "SUM(`o`.`qty`) > '10'");
  EXPECT_EQ(statement->parse_condition("`o`.`note`", "=", "a<;>b'"), "`o`.`note` = 'a<;>b\\''");
  EXPECT_EQ(statement->parse_condition("`n`", "CONTAINS", "5%_"), "`n` LIKE '%5\\\\%\\\\_%'");
  EXPECT_EQ(statement->parse_condition("`n`", "", "x"), "`n` = 'x'");
  EXPECT_EQ(statement->parse_condition("`n`", "CUSTOMIZE", "a = 1"), "a = 1");
  EXPECT_EQ(statement->parse_condition("`n`", "; DROP", "x"), "");
  EXPECT_EQ(statement->quote_column("o.`a.b`"), "`o`.`a.b`");
}

// A column of numbers takes what reads as a number bare; anything else stays a string literal, and
// the patterns still match text.
TEST(FilterParser, ValuesForAColumnOfNumbersAreNumbers) {
  auto statement = MySQLConnection::create()->statement();
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"=", "9084", "`n` = 9084"},
      {">=", " -12.5e3 ", "`n` >= -12.5e3"},
      {"<", ".5", "`n` < .5"},
      {"=", "0x1F", "`n` = '0x1F'"},
      {"=", "1 OR 1=1", "`n` = '1 OR 1=1'"},
      {"=", "1e", "`n` = '1e'"},
      {"=", "", "`n` = ''"},
      {"IN", "1, 2,x", "`n` IN (1, 2, 'x')"},
      {"BETWEEN", "1,20", "`n` BETWEEN 1 AND 20"},
      {"CONTAINS", "5", "`n` LIKE '%5%'"},
  };
  for (const auto& [operation, value, condition] : cases)
    EXPECT_EQ(statement->parse_condition("`n`", operation, value, true), condition) << value;
  EXPECT_EQ(statement->parse_condition("`n`", "=", "9084"), "`n` = '9084'");
}

}  // namespace
}  // namespace filter_parser_test
