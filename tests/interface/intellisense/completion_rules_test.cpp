#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/completion_provider.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/intelli_sense_context.hpp"

namespace completion_rules_test {
namespace {

using namespace orvandel::interface::intellisense;

// The word at the end of `line` (cursor after its last character) with the given delimiters.
std::string word_at_end(const std::string& line, const char* delimiters) {
  const Glib::ustring text(line);
  auto [start, end] = CompletionProvider::find_word(text, static_cast<long>(text.length()), delimiters);
  return text.substr(start, end - start);
}

TEST(CompletionWords, ContextWordKeepsDotsAndQuotesWhileTheRangeIsTheLastSegment) {
  struct Case {
    std::string line, context, range;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM 'shop'.'ord", "'shop'.'ord", "ord"},
      {"SELECT orders.", "orders.", ""},
      {"x = a.b.c.d", "a.b.c.d", "d"},
      {"SELECT `shop`.`orders`.`cu", "`shop`.`orders`.`cu", "cu"},
      {"WHERE (id", "id", "id"},
      {"SELECT ", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(word_at_end(c.line, CompletionProvider::KEY_DELIMITERS), c.context) << c.line;
    EXPECT_EQ(word_at_end(c.line, CompletionProvider::WORD_DELIMITERS), c.range) << c.line;
  }
  // Inside a word the following characters up to the next delimiter belong to it.
  const Glib::ustring text("orders FROM");
  auto [start, end] = CompletionProvider::find_word(text, 3, CompletionProvider::KEY_DELIMITERS);
  EXPECT_EQ(text.substr(start, end - start), "orders");
  // After a blank with a word behind the cursor, that word is the context word.
  const Glib::ustring select("SELECT FROM");
  std::tie(start, end) = CompletionProvider::find_word(select, 7, CompletionProvider::KEY_DELIMITERS);
  EXPECT_EQ(select.substr(start, end - start), "FROM");
}

std::vector<std::string> names(const DataHost::Members& members) {
  std::vector<std::string> result;
  for (const auto& member : members) result.push_back(member->get_name());
  return result;
}

TEST(CompletionLookup, DottedWordsAreScopedBeforeThePlainPrefix) {
  auto host = DataHost::create("");
  auto add = [&](MemberType type, const std::string& schema, const std::string& entity, const std::string& name,
                 int index = 0) {
    host->append(
        MemberDetail::create_with_args(DataTarget::STRUCTURE, type, index, schema, schema, entity, name, "", "", ""));
  };
  add(MemberType::SCHEMA, "", "", "shop");
  add(MemberType::TABLE, "shop", "", "orders");
  add(MemberType::TABLE, "shop", "", "order_lines");
  add(MemberType::COLUMN, "shop", "orders", "id", 0);
  add(MemberType::COLUMN, "shop", "orders", "customer_id", 1);
  add(MemberType::COLUMN, "b", "c", "dial", 0);
  add(MemberType::COLUMN, "b", "x", "dent", 0);

  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "orders.")), (std::vector<std::string>{"id", "customer_id"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "shop.ord")), (std::vector<std::string>{"orders", "order_lines"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "shop.orders.cu")), (std::vector<std::string>{"customer_id"}));
  // An alias names the table the text gives it; unknown, the plain prefix decides.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "o.", DatabaseProvider::LIMIT, "SELECT o. FROM orders o")),
            (std::vector<std::string>{"id", "customer_id"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "o.cu")), (std::vector<std::string>{"customer_id"}));
  // Four parts: schema b, table c, prefix d.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "a.b.c.d")), (std::vector<std::string>{"dial"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "sh")), (std::vector<std::string>{"shop"}));
  EXPECT_TRUE(DatabaseProvider::lookup(*host, "").empty());
}

TEST(CompletionLookup, AliasesResolveToTheirTable) {
  using Pair = std::pair<std::string, std::string>;
  const std::vector<std::tuple<std::string, std::string, Pair>> cases = {
      {"SELECT * FROM orders o WHERE o.", "o", {"", "orders"}},
      {"SELECT * FROM `shop`.`orders` AS o", "o", {"shop", "orders"}},
      {"SELECT * FROM a JOIN customers c ON c.id = a.cid", "c", {"", "customers"}},
      {"SELECT * FROM a x, b y", "y", {"", "b"}},
      {"UPDATE orders o SET o.", "O", {"", "orders"}},
      {"SELECT * FROM orders ORDER BY 1", "o", {"", ""}},
      {"SELECT * FROM orders o2", "o", {"", ""}},
      {"SELECT a.b FROM t", "a", {"", ""}},
  };
  for (const auto& [text, alias, expected] : cases)
    EXPECT_EQ(DatabaseProvider::resolve_alias(text, alias), expected) << text;
}

// Where a statement starts the keywords that start one lead: "upd" brings UPDATE before UPDATEXML,
// the columns of the server's own schemas and the words that sort after it.
TEST(CompletionLookup, StatementKeywordsLeadWhereAStatementStarts) {
  const std::vector<std::pair<std::string, bool>> places = {
      {"", true},
      {"  \n", true},
      {"SELECT 1;", true},
      {"SELECT 1;\n  ", true},
      {"CREATE PROCEDURE p() BEGIN ", true},
      {"IF a THEN ", true},
      {"DELIMITER //\nSELECT 1//\n", true},
      {"SELECT ", false},
      {"SELECT * FROM t WHERE ", false},
      {"SELECT ';", false},
      {"-- done;", false},
      {"SELECT t.begin ", false},
  };
  for (const auto& [before, starts] : places) EXPECT_EQ(DatabaseProvider::starts_statement(before), starts) << before;

  auto host = DataHost::create("");
  auto add = [&](DataTarget target, MemberType type, const std::string& schema, const std::string& name) {
    host->append(MemberDetail::create_with_args(target, type, 0, schema, schema, schema.empty() ? "" : "TABLES", name,
                                                "", "", ""));
  };
  add(DataTarget::KEYWORDS, MemberType::KEYWORD, "", "UPDATE");
  add(DataTarget::KEYWORDS, MemberType::KEYWORD, "", "UPDATING");
  add(DataTarget::STANDARD, MemberType::FUNCTION, "", "UPDATEXML");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "information_schema", "UPDATE_TIME");
  auto members = DatabaseProvider::lookup(*host, "upd");
  EXPECT_EQ(names(members), (std::vector<std::string>{"UPDATING", "UPDATEXML", "UPDATE_TIME", "UPDATE"}));
  DatabaseProvider::put_statement_words_first(members);
  EXPECT_EQ(names(members), (std::vector<std::string>{"UPDATE", "UPDATING", "UPDATEXML", "UPDATE_TIME"}));
}

TEST(CallTipText, MarksTheArgumentBeingTypedAndEscapesTheRest) {
  struct Case {
    std::string signature, typed, markup;
  };
  const std::string on = "<span foreground=\"red\" underline=\"single\">";
  const std::vector<Case> cases = {
      {"ROUND(X, D)", "", "ROUND(" + on + "X</span>, D)"},
      {"ROUND(X, D)", "1.5, ", "ROUND(X," + on + " D</span>)"},
      {"ROUND(X, D)", "1, 2, 3", "ROUND(X, D)"},
      {"NOW()", "", "NOW()"},
      {"DATE_FORMAT(date, format)", "d", "DATE_FORMAT(" + on + "date</span>, format)"},
      {"f(a<b, c&d)", "x,", "f(a&lt;b," + on + " c&amp;d</span>)"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallTip::format(c.signature, c.typed), c.markup) << c.signature;
}

TEST(CallTipText, CalleeWordAndItsLookupParts) {
  EXPECT_EQ(CallTip::callee_word("SELECT COUNT(x), SUM("), "SUM");
  EXPECT_EQ(CallTip::callee_word("ROUND("), "ROUND");
  EXPECT_EQ(CallTip::callee_word("no call"), "");
  EXPECT_EQ(CallTip::lookup_parts("ABS"), std::make_tuple(std::string(), std::string(), std::string("ABS")));
  EXPECT_EQ(CallTip::lookup_parts("shop.f"), std::make_tuple(std::string("shop"), std::string(), std::string("f")));
  EXPECT_EQ(CallTip::lookup_parts("a.b.c.d"), std::make_tuple(std::string("a"), std::string("b"), std::string("c")));
  EXPECT_EQ(CallTip::typed_arguments("SELECT ROUND(1.5, "), "1.5, ");
}

TEST(WordList, DistinctWordsInOrderAndPrefixQueries) {
  IntelliSenseContext context(nullptr);
  context.parse_text("SELECT order_id, orders2.total FROM orders WHERE order_id = 10");
  EXPECT_EQ(context.get_words(), (std::vector<std::string>{"SELECT", "order_id", "orders", "total", "FROM", "WHERE"}));
  std::set<std::string> words;
  EXPECT_TRUE(context.get_for_word("order", words));
  EXPECT_EQ(words, (std::set<std::string>{"order_id", "orders"}));
  EXPECT_FALSE(context.get_for_word("orders", words));
  context.add_last_word();
  EXPECT_EQ(context.get_words().size(), 6u);
}

}  // namespace
}  // namespace completion_rules_test
