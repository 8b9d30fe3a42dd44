/*
 * Checks the text rules behind completion and call tips without opening a window: how the word at
 * the cursor is cut, which dictionary members it finds, how these are ranked and quoted, and how a
 * signature is marked up. The lookup and ranking tests fill a DataHost of their own, look a typed
 * word up in it and, where ranking matters, pass the result to a step that reorders it in place.
 * The quoting test goes on through fill and reads the proposals back from the provider's list
 * store. No host or provider is shared between tests, so their order does not matter.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/completion_provider.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/intelli_sense_context.hpp"
#include "interface/intellisense/proposal.hpp"

namespace completion_rules_test {
namespace {

using namespace orvandel::interface::intellisense;

// The word at the end of `line` (cursor after its last character) with the given delimiters.
std::string word_at_end(const std::string& line, const char* delimiters) {
  // Glib::ustring counts characters rather than bytes, so length() is the cursor position after
  // the last character and the offsets found below fit substr.
  const Glib::ustring text(line);
  auto [start, end] = CompletionProvider::find_word(text, static_cast<long>(text.length()), delimiters);
  // The range is half open, and substr takes a length as its second argument. Equal offsets mean
  // no word and give an empty string.
  return text.substr(start, end - start);
}

// Two delimiter sets cut the same line differently. The wider context word tells the lookup its
// schema and table, while the narrower range is the part that accepting a proposal replaces.
TEST(CompletionWords, ContextWordKeepsDotsAndQuotesWhileTheRangeIsTheLastSegment) {
  struct Case {
    std::string line, context, range;
  };
  // For "x = a.b.c.d" the context is the whole dotted name and the range only "d". A trailing dot,
  // as in "orders.", leaves the range empty but keeps the context. An opening parenthesis ends the
  // word under both sets.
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
  // Offset 3 lies between "ord" and "ers", so the search has to run both ways and returns 0 to 6.
  auto [start, end] = CompletionProvider::find_word(text, 3, CompletionProvider::KEY_DELIMITERS);
  EXPECT_EQ(text.substr(start, end - start), "orders");
  // After a blank with a word behind the cursor, that word is the context word.
  const Glib::ustring select("SELECT FROM");
  // Offset 7 is just before the F, with the blank at 6 behind it. Nothing extends to the left, so
  // the range is 7 to 11.
  std::tie(start, end) = CompletionProvider::find_word(select, 7, CompletionProvider::KEY_DELIMITERS);
  EXPECT_EQ(select.substr(start, end - start), "FROM");
}

// Keeps the order of the members, so comparing with a list checks the ranking as well as which
// names were found.
std::vector<std::string> names(const DataHost::Members& members) {
  std::vector<std::string> result;
  for (const auto& member : members) result.push_back(member->get_name());
  return result;
}

TEST(CompletionLookup, DottedWordsAreScopedBeforeThePlainPrefix) {
  auto host = DataHost::create("");
  // The schema is passed for two neighbouring arguments, since these cases need no separate value
  // for the one before it.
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
  // Same schema and same first letter as "dial" but another table: a lookup of "a.b.c.d" that
  // ignored the table part would return both columns.
  add(MemberType::COLUMN, "b", "x", "dent", 0);

  // The prefix after the dot is empty, so the table alone selects and both of its columns come
  // back.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "orders.")), (std::vector<std::string>{"id", "customer_id"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "shop.ord")), (std::vector<std::string>{"orders", "order_lines"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "shop.orders.cu")), (std::vector<std::string>{"customer_id"}));
  // An alias names the table the text gives it; unknown, the plain prefix decides.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "o.", DatabaseProvider::LIMIT, "SELECT o. FROM orders o")),
            (std::vector<std::string>{"id", "customer_id"}));
  // Without the text argument "o" cannot be resolved, and "cu" is matched on its own, whatever the
  // table.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "o.cu")), (std::vector<std::string>{"customer_id"}));
  // Four parts: schema b, table c, prefix d.
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "a.b.c.d")), (std::vector<std::string>{"dial"}));
  EXPECT_EQ(names(DatabaseProvider::lookup(*host, "sh")), (std::vector<std::string>{"shop"}));
  // An empty word finds nothing rather than the whole dictionary; an empty prefix lists names only
  // behind a qualifier, as in "orders." above.
  EXPECT_TRUE(DatabaseProvider::lookup(*host, "").empty());
}

TEST(CompletionLookup, AliasesResolveToTheirTable) {
  using Pair = std::pair<std::string, std::string>;
  // Each case holds the text, the alias and the expected schema and table. The schema stays empty
  // if the text names none, and both are empty if the alias is not found. Case is ignored, so "O"
  // finds "o", but the whole word must match: neither ORDER nor "o2" counts as "o". In "a.b" the
  // "a" is a qualifier, not an alias.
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
  // The text is what stands before the word being typed. BEGIN, THEN and a delimiter set by
  // DELIMITER open a statement just as ";" does. A ";" inside an open string or a comment does
  // not, nor does "begin" after a dot, where it is a column name.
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
  // The plain lookup ignores case and puts UPDATE last here, which is the order the next step has
  // to correct.
  EXPECT_EQ(names(members), (std::vector<std::string>{"UPDATING", "UPDATEXML", "UPDATE_TIME", "UPDATE"}));
  DatabaseProvider::put_statement_words_first(members);
  // Only UPDATE moves to the front. UPDATING is a keyword too but starts no statement, so it keeps
  // its place relative to the other two.
  EXPECT_EQ(names(members), (std::vector<std::string>{"UPDATE", "UPDATING", "UPDATEXML", "UPDATE_TIME"}));
}

TEST(CompletionRanking, TheStatementsOwnTablesAndWhereATableGoes) {
  using Tables = std::vector<DatabaseProvider::TableName>;
  // Tables are listed in the order they appear, without aliases and backticks, and those of a
  // subquery are included. A FROM inside a string or a comment is skipped, and a derived table
  // such as "(SELECT 1) t" adds no name.
  const std::vector<std::pair<std::string, Tables>> statements = {
      {"SELECT * FROM airport WHERE fro", {{"", "airport"}}},
      {"SELECT fro FROM `geo`.`airport` AS a, flight f JOIN `air port` ON 1",
       {{"geo", "airport"}, {"", "flight"}, {"", "air port"}}},
      {"UPDATE airport a, flight SET fro", {{"", "airport"}, {"", "flight"}}},
      {"INSERT INTO airport (fro", {{"", "airport"}}},
      {"DELETE FROM airport WHERE `from` IN (SELECT `to` FROM flight)", {{"", "airport"}, {"", "flight"}}},
      {"SELECT 'FROM x' FROM -- FROM y\n airport", {{"", "airport"}}},
      {"SELECT * FROM (SELECT 1) t", {}},
  };
  for (const auto& [statement, tables] : statements)
    EXPECT_EQ(DatabaseProvider::statement_tables(statement), tables) << statement;

  // A comma still expects a table while the FROM list goes on, but the parenthesis after INSERT
  // INTO a opens a column list, and ON, SET and WHERE lead to columns.
  const std::vector<std::pair<std::string, bool>> places = {
      {"SELECT * FROM ", true},
      {"SELECT * FROM a, ", true},
      {"SELECT * FROM a JOIN ", true},
      {"INSERT INTO ", true},
      {"SELECT * FROM a WHERE ", false},
      {"SELECT ", false},
      {"SELECT * FROM a ORDER BY ", false},
      {"INSERT INTO a (", false},
      {"SELECT * FROM a JOIN b ON ", false},
      {"UPDATE a SET ", false},
      {"SELECT COUNT(", false},
  };
  for (const auto& [before, table] : places) EXPECT_EQ(DatabaseProvider::takes_table(before), table) << before;

  // The statement around an offset: another statement's text is no part of it.
  const std::string text = "SELECT 1 FROM a;\nSELECT * FROM b WHERE fr AND x = 1;\nSELECT 2";
  // The offset is 39, in the second statement. The result is the text before and after it, without
  // the line break that follows the first ";" and without the closing ";".
  const auto at = text.find("fr AND");
  EXPECT_EQ(DatabaseProvider::statement_at(text, at),
            std::make_pair(std::string("SELECT * FROM b WHERE "), std::string("fr AND x = 1")));
  // Offset 10 is the end of the text, past the ";". The blank there belongs to no statement, so
  // both halves are empty.
  EXPECT_EQ(DatabaseProvider::statement_at("SELECT 1; ", 10), std::make_pair(std::string(), std::string()));
}

// After a WHERE the columns of the statement's own table come before the functions and the other
// tables' columns that share their first letters.
TEST(CompletionRanking, TheStatementsColumnsComeFirst) {
  auto host = DataHost::create("geo");
  auto add = [&](DataTarget target, MemberType type, const std::string& schema, const std::string& entity,
                 const std::string& name, int index = 0) {
    host->append(MemberDetail::create_with_args(target, type, index, schema, schema, entity, name, "", "", ""));
  };
  add(DataTarget::KEYWORDS, MemberType::KEYWORD, "", "", "FROM");
  add(DataTarget::STANDARD, MemberType::FUNCTION, "", "", "FROM_UNIXTIME");
  add(DataTarget::STANDARD, MemberType::FUNCTION, "", "", "FROM_DAYS");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "geo", "flight_old", "from_old");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "geo", "airport", "from_city", 3);
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "geo", "airport", "from", 1);
  // An airport table in a second schema, there to show the difference between a table named with
  // its schema and one named without.
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "other", "airport", "from_zone", 0);
  auto members = DatabaseProvider::lookup(*host, "fro");
  // The statement names airport without a schema, so the airport columns of both "geo" and "other"
  // count as its own.
  DatabaseProvider::put_columns_first(members, DatabaseProvider::statement_tables("SELECT * FROM airport WHERE fro"));
  auto listed = names(members);
  // All seven members start with "fro", and reordering must neither drop nor add one. The
  // assertion also guards begin() + 3 below, which needs at least three names.
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3),
            (std::vector<std::string>{"from_zone", "from", "from_city"}));
  // A schema named keeps the other schema's table out.
  members = DatabaseProvider::lookup(*host, "fro");
  // The reordering changes its argument, so it runs on a fresh lookup. With the schema given,
  // "from_zone" of "other" falls behind the two columns of geo.airport.
  DatabaseProvider::put_columns_first(members, {{"geo", "airport"}});
  EXPECT_EQ(names(members)[0], "from");
  EXPECT_EQ(names(members)[1], "from_city");
  EXPECT_EQ(names(members)[2], "from_zone");
}

// Names of the server go in as it reads them back; keywords and built-in functions as listed.
TEST(CompletionInsert, ServerNamesAreQuotedWhereTheyMustBe) {
  auto host = DataHost::create("geo");
  // Which words are reserved depends on the dialect, so it is set before the provider fills its
  // list.
  host->set_dialect(DataHost::Dialect::MARIADB);
  auto add = [&](DataTarget target, MemberType type, const std::string& entity, const std::string& name) {
    host->append(MemberDetail::create_with_args(target, type, 0, "geo", "geo", entity, name, "", "", ""));
  };
  add(DataTarget::KEYWORDS, MemberType::KEYWORD, "", "SELECT");
  add(DataTarget::STANDARD, MemberType::FUNCTION, "", "CHAR");
  add(DataTarget::STRUCTURE, MemberType::TABLE, "", "select");
  add(DataTarget::STRUCTURE, MemberType::VIEW, "", "air port");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "airport", "from");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "airport", "city");
  add(DataTarget::STRUCTURE, MemberType::COLUMN, "airport", "_binary");
  // Differs from the built-in CHAR above in case and target: the built-in goes in as listed, this
  // one in backticks.
  add(DataTarget::CUSTOMIZE, MemberType::FUNCTION, "", "char");
  add(DataTarget::CUSTOMIZE, MemberType::PROCEDURE, "", "load");
  add(DataTarget::STRUCTURE, MemberType::DATABASE, "", "2019");
  DatabaseProvider provider;
  provider.set_data_host(host);
  DataHost::Members members;
  // The lookup matches prefixes and ignores case, so "select" also finds SELECT. Keeping only
  // exact matches gives one member per name, in the order of this list.
  for (const auto& name : {"SELECT", "select", "CHAR", "char", "air port", "from", "city", "_binary", "load", "2019"}) {
    auto found = DatabaseProvider::lookup(*host, name);
    for (const auto& member : found)
      if (member->get_name() == name) members.push_back(member);
  }
  provider.fill(members);
  std::vector<std::pair<std::string, std::string>> inserts;
  GListModel* store = G_LIST_MODEL(provider.get_store());
  for (guint i = 0; i < g_list_model_get_n_items(store); ++i) {
    // g_list_model_get_item returns a new reference, which the unref at the end of the loop gives
    // back.
    auto* proposal = static_cast<OrvandelProposal*>(g_list_model_get_item(store, i));
    inserts.emplace_back(Proposal::get_name(proposal), Proposal::get_insert(proposal));
    // A name typed in full is the word accepting puts back, quoted or not.
    EXPECT_TRUE(CompletionProvider::takes_word(proposal, Proposal::get_name(proposal))) << Proposal::get_name(proposal);
    g_object_unref(proposal);
  }
  // Reserved words, a blank, a leading character set introducer and a name made of digits alone
  // call for backticks; "city" needs none.
  EXPECT_EQ(inserts, (std::vector<std::pair<std::string, std::string>>{{"SELECT", "SELECT"},
                                                                       {"select", "`select`"},
                                                                       {"CHAR", "CHAR"},
                                                                       {"char", "`char`"},
                                                                       {"air port", "`air port`"},
                                                                       {"from", "`from`"},
                                                                       {"city", "city"},
                                                                       {"_binary", "`_binary`"},
                                                                       {"load", "`load`"},
                                                                       {"2019", "`2019`"}}));
}

TEST(CallTipText, MarksTheArgumentBeingTypedAndEscapesTheRest) {
  struct Case {
    std::string signature, typed, markup;
  };
  const std::string on = "<span foreground=\"red\" underline=\"single\">";
  // The commas typed so far choose the argument. "1.5, " holds one, so the second is marked,
  // including the blank before it. "1, 2, 3" is past the last parameter and marks nothing, as does
  // NOW(), which has none. Since the result is markup, "<" and "&" of the signature are escaped
  // inside and outside the span.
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
  // COUNT(x) is already closed, so the callee is the name before the parenthesis still open at the
  // end.
  EXPECT_EQ(CallTip::callee_word("SELECT COUNT(x), SUM("), "SUM");
  EXPECT_EQ(CallTip::callee_word("ROUND("), "ROUND");
  EXPECT_EQ(CallTip::callee_word("no call"), "");
  // The last slot holds the name. A single word leaves both qualifiers empty, two parts leave the
  // middle one empty, and of four parts the fourth is dropped.
  EXPECT_EQ(CallTip::lookup_parts("ABS"), std::make_tuple(std::string(), std::string(), std::string("ABS")));
  EXPECT_EQ(CallTip::lookup_parts("shop.f"), std::make_tuple(std::string("shop"), std::string(), std::string("f")));
  EXPECT_EQ(CallTip::lookup_parts("a.b.c.d"), std::make_tuple(std::string("a"), std::string("b"), std::string("c")));
  // Keeps the text after the open parenthesis as typed, blank included; this is the form
  // CallTip::format takes as its second argument.
  EXPECT_EQ(CallTip::typed_arguments("SELECT ROUND(1.5, "), "1.5, ");
}

TEST(WordList, DistinctWordsInOrderAndPrefixQueries) {
  IntelliSenseContext context(nullptr);
  context.parse_text("SELECT order_id, orders2.total FROM orders WHERE order_id = 10");
  // Digits are no part of a word: "orders2" is listed as "orders" and 10 not at all. The repeated
  // order_id and the later orders add nothing, which leaves six words.
  EXPECT_EQ(context.get_words(), (std::vector<std::string>{"SELECT", "order_id", "orders", "total", "FROM", "WHERE"}));
  std::set<std::string> words;
  EXPECT_TRUE(context.get_for_word("order", words));
  EXPECT_EQ(words, (std::set<std::string>{"order_id", "orders"}));
  // The only word starting with "orders" is "orders" itself, and a word already complete does not
  // count as a match.
  EXPECT_FALSE(context.get_for_word("orders", words));
  // The context was built from nullptr, and the call leaves the six words as they were.
  context.add_last_word();
  EXPECT_EQ(context.get_words().size(), 6u);
}

}  // namespace
}  // namespace completion_rules_test
