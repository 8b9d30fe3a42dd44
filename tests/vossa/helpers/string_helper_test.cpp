/*
 * Pins the text helpers: searches over string lists, replacement, list comparison, trimming by
 * character class, capitalisation and key-value text. Each test passes literal input and compares
 * the whole result, so the odd cases are fixed along with the plain ones. The main differences to
 * keep in mind are how far case is ignored and whether a text is taken literally or as a pattern.
 * The key-value pair is also checked as a round trip, writing first and reading back.
 */
#include "vossa/helpers/string_helper.hpp"

#include <gtest/gtest.h>

namespace string_helper_test {
namespace {

using orvandel::vossa::helpers::StringHelper;
using Strings = StringHelper::Strings;

struct SearchCase {
  const char* what;
  // The searches share one signature, so a single table can drive both those that return an index
  // and those that return a count.
  int (*search)(const Strings&, const std::string&, bool);
  Strings array;
  std::string needle;
  bool case_sensitive;
  // An index, with -1 for no match, or the number of matches for the counting searches.
  int expected;
};

TEST(StringHelperTest, SearchesFindTheFirstIndexOrCount) {
  // Ignoring case reaches further for prefixes than for whole elements: "été" finds "ÉTÉ 1" as a
  // prefix but not "ÉTÉ" as an equal. An empty prefix fits the first element and so gives 0.
  const SearchCase cases[] = {
      {"ascii fold", StringHelper::search_array, {"InnoDB", "MyISAM"}, "myisam", false, 1},
      {"exact", StringHelper::search_array, {"InnoDB", "MyISAM"}, "myisam", true, -1},
      {"empty array", StringHelper::search_array, {}, "x", false, -1},
      {"first of equals", StringHelper::search_array, {"a", "b", "b"}, "b", true, 1},
      // Equality ignores case for ASCII letters only.
      {"no unicode fold", StringHelper::search_array, {"ÉTÉ"}, "été", false, -1},
      {"prefix", StringHelper::search_array_prefix, {"columns.name", "indexes.0"}, "indexes.", true, 1},
      {"empty prefix", StringHelper::search_array_prefix, {"columns.name", "indexes.0"}, "", true, 0},
      {"prefix unicode fold", StringHelper::search_array_prefix, {"x", "ÉTÉ 1"}, "été", false, 1},
      {"prefix count", StringHelper::search_array_prefix_count, {"ab", "AB", "b"}, "a", false, 2},
      {"prefix count exact", StringHelper::search_array_prefix_count, {"ab", "AB", "b"}, "a", true, 1},
      {"suffix", StringHelper::search_array_suffix, {"a.sql", "b.SQL", "c.txt"}, ".sql", false, 0},
      {"suffix missing", StringHelper::search_array_suffix, {"a.sql"}, ".txt", false, -1},
      {"suffix count", StringHelper::search_array_suffix_count, {"a.sql", "b.SQL", "c.txt"}, ".sql", false, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.search(c.array, c.needle, c.case_sensitive), c.expected) << c.what;
  }
}

TEST(StringHelperTest, TextTestsTryElementsInOrder) {
  EXPECT_TRUE(StringHelper::suffix_with_array("data.SQLITE", {".db", ".sqlite"}, false));
  EXPECT_FALSE(StringHelper::suffix_with_array("data.SQLITE", {".db", ".sqlite"}, true));
  EXPECT_TRUE(StringHelper::prefix_with_array("zh_CN.UTF-8", {"en_", "ZH_"}, false));
  EXPECT_FALSE(StringHelper::prefix_with_array("zh_CN.UTF-8", {"en_", "ZH_"}, true));
  EXPECT_FALSE(StringHelper::prefix_with_array("anything", {}, false));
  // An empty element occurs in every text, so it matches even after "zzz" has failed. An empty
  // list, as above, matches nothing.
  EXPECT_TRUE(StringHelper::contains_array("any text", {"zzz", ""}, true));
  EXPECT_TRUE(StringHelper::contains_array("Grant Option", {"OPTION"}, false));
  EXPECT_FALSE(StringHelper::contains_array("Grant Option", {"OPTION"}, true));

  // The first element that occurs wins, not the earliest position.
  EXPECT_EQ(StringHelper::index_with_array("select * from t", {"FROM", "*"}, false), 9);
  // With case respected "FROM" does not occur, so the search moves on to "*" at index 7.
  EXPECT_EQ(StringHelper::index_with_array("select * from t", {"FROM", "*"}, true), 7);
  EXPECT_EQ(StringHelper::index_with_array("select", {"x"}, false), -1);
  // Without case sensitivity the position is that in the upper-cased text ("ß" becomes "SS").
  EXPECT_EQ(StringHelper::index_with_array("ßa", {"a"}, false), 2);
}

TEST(StringHelperTest, ReplaceArrayAppliesPairsInOrder) {
  // Each pair works on the result of the one before: "a" becomes "b", which the second pair turns
  // into "c".
  EXPECT_EQ(StringHelper::replace_array("a", {"a", "b"}, {"b", "c"}), "c");
  EXPECT_EQ(StringHelper::replace_array("a.b.c", {"."}, {"::"}), "a::b::c");
  // Old texts are literal, empty ones are skipped.
  EXPECT_EQ(StringHelper::replace_array("a+b", {"", "+"}, {"x", "\\0"}), "a\\0b");
  EXPECT_EQ(StringHelper::replace_array("", {"a"}, {"b"}), "");
  // A replacement is not scanned again within its pair. The first "aa" becomes "a", the last "a"
  // stays, and the result is "aa" rather than "a".
  EXPECT_EQ(StringHelper::replace_array("aaa", {"aa"}, {"a"}), "aa");
}

TEST(StringHelperTest, ReplaceArrayRefusesListsOfDifferentLengths) {
  // The refusal shows only as an empty result and a message on stderr, so capturing has to start
  // before the call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(StringHelper::replace_array("abc", {"a", "b"}, {"x"}), "");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("old_texts.length == new_texts.length"), std::string::npos);
}

TEST(StringHelperTest, DiffArrayStripsOneSideOnly) {
  // Stripping makes "b " and "b" neither equal nor fully different: the first list's "b " shows up
  // in no result, while the second list's "b" counts as its own. Results from the second list come
  // out stripped, as " c " does.
  auto d = StringHelper::diff_array({"a", "b "}, {"a", "b", " c "});
  EXPECT_EQ(d.common, Strings({"a"}));
  EXPECT_EQ(d.only_in_first, Strings());
  EXPECT_EQ(d.only_in_second, Strings({"b", "c"}));

  // Blank elements drop out on both sides, and repeated ones are kept as often as they occur.
  d = StringHelper::diff_array({"x", "y", "x", "  "}, {"y", "z", "z", ""});
  EXPECT_EQ(d.common, Strings({"y"}));
  EXPECT_EQ(d.only_in_first, Strings({"x", "x"}));
  EXPECT_EQ(d.only_in_second, Strings({"z", "z"}));
}

TEST(StringHelperTest, CharacterClassesTrimAndCollapse) {
  struct Case {
    std::string text, chars, expected;
  };
  // The second text is the inside of a regular expression class, so "0-9" is a range and "\s"
  // stands for white space, while a lone "-" is just a dash. Only the ends are trimmed, and a
  // class that does not compile leaves the text as it is.
  const Case trims[] = {
      {"--abc--", "-", "abc"}, {"  x  ", " ", "x"},     {"12ab34", "0-9", "ab"}, {" \t a b \n", "\\s", "a b"},
      {"a-b", "-", "a-b"},     {"zzaz", "z-a", "zzaz"},  // a range out of order does not compile
  };
  for (const auto& c : trims) EXPECT_EQ(StringHelper::trim_chars(c.text, c.chars), c.expected) << c.text;

  // A whole run is replaced once, so three spaces shrink to one and two tabs become a single
  // space.
  EXPECT_EQ(StringHelper::replace_chars("a   b\t\tc", " \t", " "), "a b c");
  // Here \0 in the replacement stands for the matched run, unlike in replace_array, where it is
  // inserted as written.
  EXPECT_EQ(StringHelper::replace_chars("a,,b", ",", "<\\0>"), "a<,,>b");
  EXPECT_EQ(StringHelper::replace_chars("abc", "z-a", "_"), "abc");
}

TEST(StringHelperTest, ProperCaseCapitalisesWords) {
  // The rest of each word is lowered. An apostrophe or underscore does not begin a new word but a
  // dash or dot does, and in "1st" the digit takes the first place, so the "s" stays small.
  const std::pair<std::string, std::string> cases[] = {
      {"hELLO wORLD", "Hello World"},
      {"o'neil's car", "O'neil's Car"},
      {"", ""},
      {"snake_case-and.dots", "Snake_case-And.Dots"},
      {"élan ÉCOLE", "Élan École"},
      {"1st place", "1st Place"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StringHelper::proper_case(text), expected) << text;
}

TEST(StringHelperTest, MapsTravelAsKeyValueText) {
  EXPECT_EQ(StringHelper::stringify_data({{"a", "1"}}, ";"), "a=1");
  EXPECT_EQ(StringHelper::stringify_data({{"a", "1"}, {"b", "2"}}, ", "), "a=1, b=2");
  EXPECT_EQ(StringHelper::stringify_data({}, ";"), "");

  // Only the first "=" separates key from value, so "b=2=3" keeps "2=3". The empty piece between
  // the two semicolons is skipped, and "c" without a "=" gets an absent value.
  const auto data = StringHelper::arraify_data("a=1;b=2=3;;c", ";");
  const StringHelper::StringMap expected{{"a", "1"}, {"b", "2=3"}, {"c", std::nullopt}};
  EXPECT_EQ(data, expected);
  // When a key is repeated the later value replaces the earlier one.
  EXPECT_EQ(StringHelper::arraify_data("k=1;k=2", ";"), (StringHelper::StringMap{{"k", "2"}}));
  EXPECT_EQ(StringHelper::arraify_data("a=1, b=2", ", "), (StringHelper::StringMap{{"a", "1"}, {"b", "2"}}));
  EXPECT_TRUE(StringHelper::arraify_data("", ";").empty());

  // What is written reads back, absent values included.
  const StringHelper::StringMap map{{"host", "db"}, {"flag", std::nullopt}, {"empty", ""}};
  EXPECT_EQ(StringHelper::arraify_data(StringHelper::stringify_data(map, "; "), "; "), map);
}

}  // namespace
}  // namespace string_helper_test
