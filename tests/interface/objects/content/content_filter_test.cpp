/*
 * Checks how ContentFilter turns plain row values into a column list, a condition and a sort
 * order, with no widgets and no connection. build_wheres gets the rows together with a function
 * that parses its text into SQL, and optionally a second one for rows marked as numbers. The tests
 * pass in the real parser and escaper, so the expected texts are final SQL.
 */
#include "interface/objects/content/content_filter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qandro/supports/literal_escape.hpp"
#include "vossa/supports/database/filter_parser.hpp"

namespace content_filter_test {
namespace {

using orvandel::interface::objects::ContentFilter;
using Row = ContentFilter::WhereRow;
using Kind = ContentFilter::WhereRow::Kind;

// The dialect's parser with the provider's escaper, as the statement object runs it.
std::string parse(const std::string& text) {
  // The parser quotes names with the backtick given here and leaves values to the callback. A
  // backtick inside a name is therefore doubled, while a quote inside a value gets a backslash.
  return orvandel::vossa::supports::database::FilterParser::parse(
      text, '`', [](std::string_view value) { return orvandel::providers::supports::escape_literal(value, false); });
}

// The conjunction joins this row to what follows it, so it has no effect on the last active row.
// Left empty, it reads as AND.
Row condition(std::string column, std::string operation, std::string value, std::string conjunction = {}) {
  Row row;
  row.column = std::move(column);
  row.operation = std::move(operation);
  row.value = std::move(value);
  row.conjunction = std::move(conjunction);
  return row;
}

// On a closing bracket the conjunction joins the whole group to the next row.
Row bracket(std::string text, std::string conjunction = {}) {
  Row row;
  row.kind = Kind::BRACKET;
  row.bracket = std::move(text);
  row.conjunction = std::move(conjunction);
  return row;
}

Row off(Row row) {
  row.active = false;
  return row;
}

struct WhereCase {
  const char* name;
  std::vector<Row> rows;
  std::string expected;
};

// In the stray bracket case the lone ")" closes nothing and the "()" holds nothing, so both go,
// and the OR of the first condition is left to join `a` to `b`. In the switched off case the OR
// belongs to the row that is off and goes with it, so the AND before it joins `a` to `c`.
TEST(ContentFilter, WhereTextFromRows) {
  // The last case escapes twice. The "%" and "_" of 50%_off first get a backslash so that LIKE
  // takes them as plain characters, and the string literal then doubles that backslash.
  const std::vector<WhereCase> cases = {
      {"nothing", {}, ""},
      {"one", {condition("id", "=", "1")}, "`id` = '1'"},
      {"hostile name and value",
       {condition("we`ird", "=", "it's \\ \"x\"\n")},
       "`we``ird` = 'it\\'s \\\\ \\\"x\\\"\\n'"},
      {"a dot inside a name", {condition("a.b", "CONTAINS", "x")}, "`a.b` LIKE '%x%'"},
      {"or joins", {condition("a", "=", "1", "OR"), condition("b", "!=", "2")}, "`a` = '1' OR `b` != '2'"},
      {"missing conjunction reads as and",
       {condition("a", "=", "1"), condition("b", "=", "2")},
       "`a` = '1' AND `b` = '2'"},
      {"no trailing conjunction", {condition("a", "=", "1", "AND"), off(condition("b", "=", "2"))}, "`a` = '1'"},
      {"switched off row leaves its conjunction out",
       {condition("a", "=", "1", "AND"), off(condition("b", "=", "2", "OR")), condition("c", "NULL", "")},
       "`a` = '1' AND `c` IS NULL"},
      {"brackets add parentheses",
       {condition("a", "=", "1", "AND"), bracket("("), condition("b", "=", "2", "OR"), condition("c", "=", "3"),
        bracket(")", "AND"), condition("d", "=", "4")},
       "`a` = '1' AND (`b` = '2' OR `c` = '3') AND `d` = '4'"},
      {"open bracket closed at the end", {bracket("("), condition("a", "=", "1")}, "(`a` = '1')"},
      {"stray close and empty pair dropped",
       {bracket(")"), condition("a", "=", "1", "OR"), bracket("("), bracket(")"), condition("b", "=", "2")},
       "`a` = '1' OR `b` = '2'"},
      {"custom condition goes in as typed",
       {condition("", "CUSTOMIZE", "x > 1 OR y LIKE 'a%'")},
       "x > 1 OR y LIKE 'a%'"},
      {"pattern value is literal", {condition("name", "CONTAINS", "50%_off")}, "`name` LIKE '%50\\\\%\\\\_off%'"},
  };
  for (const auto& c : cases) {
    // The loop reports every failure from the same line, so the case name is what tells them
    // apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContentFilter::build_wheres(c.rows, parse), c.expected);
  }
}

// A column of numbers takes a number bare; a list of numbers after "=" or "<>" asks for any of
// them; what is no number stays a literal.
TEST(ContentFilter, NumberColumnsTakeNumbersBare) {
  // Handles the rows whose number flag is set; the others still go through parse. It receives the
  // row itself, so it sees the value before any quoting. Names are wrapped without doubling
  // backticks, which is enough for the plain ones used here.
  auto number = [](const Row& row) {
    return orvandel::vossa::supports::database::FilterParser::condition(
        "`" + row.column + "`", row.operation, row.value,
        [](std::string_view value) { return orvandel::providers::supports::escape_literal(value, false); }, true);
  };
  auto numeric = [](Row row) {
    row.number = true;
    return row;
  };
  struct Case {
    const char* name;
    Row row;
    const char* expected;
  };
  // The value 6,14 becomes IN (6, 14) after "=", NOT IN after "<>" and the two bounds after
  // BETWEEN. One part that is no number, as in 6,x, turns the whole value back into a single
  // quoted literal.
  const Case cases[] = {
      {"integer", numeric(condition("module", "=", "1043")), "`module` = 1043"},
      {"decimal with blanks", numeric(condition("price", ">", " -2.5 ")), "`price` > -2.5"},
      {"list after equals", numeric(condition("module", "=", "6,14")), "`module` IN (6, 14)"},
      {"list after not equals", numeric(condition("module", "<>", "6, 14")), "`module` NOT IN (6, 14)"},
      {"text stays a literal", numeric(condition("module", "=", "6,x")), "`module` = '6,x'"},
      {"between takes numbers", numeric(condition("module", "BETWEEN", "6,14")), "`module` BETWEEN 6 AND 14"},
      {"text column keeps its quotes", condition("code", "=", "1043"), "`code` = '1043'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContentFilter::build_wheres({c.row}, parse, number), c.expected);
  }
}

TEST(ContentFilter, ColumnsAndOrdersQuoteNames) {
  EXPECT_EQ(ContentFilter::build_columns({}), "*");
  EXPECT_EQ(ContentFilter::build_columns({"id", "na`me"}), "`id`, `na``me`");

  // "NONE" and an empty direction both leave the bare name, and the inactive price row leaves no
  // stray comma.
  std::vector<ContentFilter::OrderRow> rows = {
      {true, "name", "NONE"}, {true, "id", "DESC"}, {false, "price", "ASC"}, {true, "x`y", ""}};
  EXPECT_EQ(ContentFilter::build_orders(rows), "`name`, `id` DESC, `x``y`");
  EXPECT_EQ(ContentFilter::build_orders({}), "");
}

TEST(ContentFilter, DefaultColumnIsATableColumn) {
  const std::vector<std::string> columns = {"code", "title"};
  EXPECT_EQ(ContentFilter::default_column(columns, 0), "code");
  EXPECT_EQ(ContentFilter::default_column(columns, 1), "title");
  // An index past the end falls back to the first column and does not wrap around: 5 modulo 2
  // would have given title. With no columns at all the result is empty.
  EXPECT_EQ(ContentFilter::default_column(columns, 5), "code");
  EXPECT_EQ(ContentFilter::default_column({}, 0), "");
}

}  // namespace
}  // namespace content_filter_test
