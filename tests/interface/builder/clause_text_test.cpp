/*
 * Checks the text of the FROM, condition and LIMIT clauses on plain lists of items, without
 * widgets or a server. Each test builds the items in the order the rows would have, passes them to
 * one static function of ClauseText and compares the whole string, so blanks, line breaks and
 * indentation count too.
 */
#include "interface/builder/clause_text.hpp"

#include <gtest/gtest.h>

namespace orvandel::interface::builder::clause_text_test {
namespace {

using From = ClauseText::FromItem;
using Kind = ClauseText::FromItem::Kind;

// These helpers fill the four fields of an item by position: kind, text, alias, condition. A join
// keeps its symbol in the text field and its ON condition in the last one.
From entity(const std::string& text, const std::string& alias = "") { return {Kind::ENTITY, text, alias, ""}; }
From join(const std::string& symbol, const std::string& condition) { return {Kind::JOIN, symbol, "", condition}; }
From open() { return {Kind::OPEN, "", "", ""}; }
From close() { return {Kind::CLOSE, "", "", ""}; }

// A join in front of a bracket group keeps its ON condition until the group closes; inside the
// group the depth indents.
TEST(ClauseText, AJoinedGroupGetsItsOnConditionAfterItsClosingBracket) {
  // c2 is written straight after t3, the entity its join brings in, while c1 has to wait past both
  // until the bracket closes.
  EXPECT_EQ(ClauseText::from({entity("t1"), join("INNER JOIN", "c1"), open(), entity("t2"), join("LEFT JOIN", "c2"),
                              entity("t3"), close()}),
            "\n  t1"
            "\n  INNER JOIN"
            "\n  ("
            "\n    t2"
            "\n    LEFT JOIN"
            "\n    t3"
            "\n    ON"
            "\n      c2"
            "\n  )"
            "\n  ON"
            "\n    c1");
  // Comma and cross joins have no ON, and a ")" without its "(" adds nothing.
  EXPECT_EQ(ClauseText::from(
                {close(), entity("t1", "a"), join(",", "<c>"), entity("t2"), join("CROSS JOIN", "c"), entity("t3")}),
            "\n  t1 a,\n  t2\n  CROSS JOIN\n  t3");
}

TEST(ClauseText, ConditionBracketsIndentAndCloseWithTheirConnector) {
  using Item = ClauseText::ConditionItem;
  // The connector of a group sits on its closing item, so AND follows the outer ")", while the
  // inner group, with an empty connector, ends bare.
  const std::vector<Item> items = {{Item::Kind::OPEN, "", ""},       {Item::Kind::CONDITION, "c1", "OR"},
                                   {Item::Kind::OPEN, "", ""},       {Item::Kind::CONDITION, "c2", ""},
                                   {Item::Kind::CLOSE, "", ""},      {Item::Kind::CLOSE, "", "AND"},
                                   {Item::Kind::CONDITION, "c3", ""}};
  const std::string text = "\n  (\n    c1 OR\n    (\n      c2\n    )\n  ) AND\n  c3";
  EXPECT_EQ(ClauseText::conditions(items, false), text);
  EXPECT_EQ(ClauseText::conditions(items, true), text + "\n");
  EXPECT_EQ(ClauseText::conditions({}, false), "");
}

TEST(ClauseText, LimitReadsWholeNumbersOnly) {
  struct Case {
    std::string count, offset, text;
  };
  // Numbers are decimal: "010" is 10, and "0x10" gives 0. Blanks around a number are ignored. Text
  // such as "12a" is not cut to 12 but replaced by 1000 for the count, and an offset too large to
  // hold becomes 0.
  const std::vector<Case> cases = {
      {"10", "5", "LIMIT 10\nOFFSET 5"},     {" 7 ", "", "LIMIT 7\nOFFSET 0"},
      {"abc", "x", "LIMIT 1000\nOFFSET 0"},  {"", "", "LIMIT 0\nOFFSET 0"},
      {"0x10", "010", "LIMIT 0\nOFFSET 10"}, {"12a", "99999999999999999999", "LIMIT 1000\nOFFSET 0"},
  };
  for (const auto& each : cases)
    EXPECT_EQ(ClauseText::limit({{true, each.offset}, {false, each.count}}), each.text) << each.count;
  // A row taken away counts as 0.
  EXPECT_EQ(ClauseText::limit({{true, "3"}}), "LIMIT 0\nOFFSET 3");
}

}  // namespace
}  // namespace orvandel::interface::builder::clause_text_test
