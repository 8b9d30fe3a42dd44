#include "interface/datagrid/row_copier.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"

namespace orvandel::interface::datagrid::row_copier_test {
namespace {

using orvandel::model::data::DataType;

orvandel::model::data::ValuePtr v(DataType type, const std::string& text) {
  return orvandel::model::data::ivalue_factory(type, text);
}
orvandel::model::data::ValuePtr null() { return orvandel::model::data::ValueNull::create(DataType::STRING); }

CopySource two_rows() {
  CopySource source;
  source.fields = {{"id", DataType::INT, true}, {"name", DataType::STRING, false}};
  source.items = {{{}, {v(DataType::INT, "1"), v(DataType::STRING, "abc")}}, {{}, {v(DataType::INT, "2"), null()}}};
  return source;
}

TEST(RowCopierTest, DelimitedTextQuotesByRfc4180) {
  CopySource source;
  source.fields = {{"a,b", DataType::STRING, false}, {"plain", DataType::STRING, false}};
  source.items = {{{}, {v(DataType::STRING, "x,y"), v(DataType::STRING, "say \"hi\"")}},
                  {{}, {v(DataType::STRING, "two\nlines"), null()}}};
  struct Case {
    std::string delimiter;
    DataAction action;
    std::string expected;
  } cases[] = {
      {",", DataAction::COLUMN_ONLY, "\"a,b\",plain"},
      {",", DataAction::COLUMN_DATA, "\"a,b\",plain\n\"x,y\",\"say \"\"hi\"\"\"\n\"two\nlines\",\n"},
      {"\t", DataAction::DATA_ONLY, "x,y\t\"say \"\"hi\"\"\"\n\"two\nlines\"\t\n"},
      {"||", DataAction::DATA_ONLY, "x,y||\"say \"\"hi\"\"\"\n\"two\nlines\"||\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RowCopier::as_dsv(source, c.delimiter, c.action), c.expected) << c.delimiter;
}

TEST(RowCopierTest, CodeLiteralsPerLanguage) {
  CopySource one;
  one.fields = {{"id", DataType::INT, true}, {"name", DataType::STRING, false}};
  one.items = {{{}, {v(DataType::INT, "1"), v(DataType::STRING, "abc")}}};
  EXPECT_EQ(RowCopier::as_code(one, CodeLanguage::JAVASCRIPT), "{\n\tid: 1,\n\tname: \"abc\"\n}\n");
  EXPECT_EQ(RowCopier::as_code(two_rows(), CodeLanguage::JAVASCRIPT),
            "[\n\t{\n\t\tid: 1,\n\t\tname: \"abc\"\n\t},\n\t{\n\t\tid: 2,\n\t\tname: null\n\t}\n]\n");
  EXPECT_EQ(RowCopier::as_code(two_rows(), CodeLanguage::PYTHON),
            "[\n\t{\n\t\t'id': 1,\n\t\t'name': \"abc\"\n\t},\n\t{\n\t\t'id': 2,\n\t\t'name': None\n\t}\n]\n");
  EXPECT_EQ(RowCopier::as_code(two_rows(), CodeLanguage::LUA),
            "{\n\t{\n\t\tid = 1,\n\t\tname = \"abc\"\n\t},\n\t{\n\t\tid = 2,\n\t\tname = nil\n\t}\n}\n");
  EXPECT_EQ(RowCopier::as_code(one, CodeLanguage::PHP), "[\n\t\"id\" => 1,\n\t\"name\" => \"abc\"\n]\n");
  EXPECT_EQ(RowCopier::as_code(one, CodeLanguage::RUBY), "{\n\tid: 1,\n\tname: \"abc\"\n}\n");

  // Transposed: one item per origin column, named by it.
  CopySource column;
  column.transposed = true;
  column.fields = {{"1", DataType::STRING, false}, {"2", DataType::STRING, false}};
  column.items = {{"name", {v(DataType::STRING, "a"), v(DataType::STRING, "b")}}};
  EXPECT_EQ(RowCopier::as_code(column, CodeLanguage::LUA), "{\n\tname = {\n\t\"a\",\n\t\"b\"\n\t}\n}\n");
}

TEST(RowCopierTest, CodeTextsAreEscapedForTheirLanguage) {
  const std::string hostile = "a\"b\\c\nd$e#{f}";
  EXPECT_EQ(RowCopier::code_string(hostile, CodeLanguage::JAVASCRIPT), "\"a\\\"b\\\\c\\nd$e#{f}\"");
  EXPECT_EQ(RowCopier::code_string(hostile, CodeLanguage::PHP), "\"a\\\"b\\\\c\\nd\\$e#{f}\"");
  EXPECT_EQ(RowCopier::code_string(hostile, CodeLanguage::RUBY), "\"a\\\"b\\\\c\\nd$e\\#{f}\"");
  EXPECT_EQ(RowCopier::code_string(std::string("x\0y", 3), CodeLanguage::PYTHON), "\"x\\x00y\"");

  // Names that are not identifiers are quoted too; binary bytes that are not text go in as hex.
  CopySource source;
  source.fields = {{"my col", DataType::STRING, false}, {"it's", DataType::BINARY, false}};
  source.items = {
      {{}, {v(DataType::STRING, "x"), orvandel::model::data::ValueBinary::create(std::string("\x01\xff", 2))}}};
  EXPECT_EQ(RowCopier::as_code(source, CodeLanguage::JAVASCRIPT), "{\n\t\"my col\": \"x\",\n\t\"it's\": 0x01FF\n}\n");
  EXPECT_EQ(RowCopier::as_code(source, CodeLanguage::PYTHON), "{\n\t'my col': \"x\",\n\t'it\\'s': 0x01FF\n}\n");
}

TEST(RowCopierTest, TextTableFitsItsWidestValueAndKeepsItsFrame) {
  // Widths count characters, a null reads NULL and a line break in a value would split the row.
  CopySource source = two_rows();
  source.items.push_back({{}, {v(DataType::INT, "10"), v(DataType::STRING, "ünï\ncode")}});
  EXPECT_EQ(RowCopier::as_table(source),
            "+----+----------+\n"
            "| id | name     |\n"
            "+----+----------+\n"
            "| 1  | abc      |\n"
            "| 2  | NULL     |\n"
            "| 10 | ünï code |\n"
            "+----+----------+\n");
  // Nothing selected copies nothing, rather than an empty frame.
  source.items.clear();
  EXPECT_EQ(RowCopier::as_table(source), "");
}

TEST(RowCopierTest, TextTableFramesByDisplayWidthAndBlanksControls) {
  // Wide characters take two columns and combining ones none; every control character, even a
  // NUL, a form feed or a line separator, would break the frame on screen.
  CopySource source;
  source.fields = {{"名前", DataType::STRING, false}, {"x\x0by", DataType::STRING, false}};
  source.items = {{{}, {v(DataType::STRING, "漢字ab"), v(DataType::STRING, "e\u0301")}},
                  {{}, {v(DataType::STRING, std::string("a\0b\fc", 5)), v(DataType::STRING, "d\u2028e\u0085f")}},
                  {{}, {v(DataType::STRING, "\u202eevil"), v(DataType::STRING, "\xff")}},
                  // Invisible ones too: a byte-order mark, a zero-width space, a soft hyphen, a word joiner.
                  {{}, {v(DataType::STRING, "\uFEFFa\u200Bb"), v(DataType::STRING, "c\u00ADd\u2060")}}};
  EXPECT_EQ(RowCopier::as_table(source),
            "+--------+-------+\n"
            "| 名前   | x y   |\n"
            "+--------+-------+\n"
            "| 漢字ab | e\u0301     |\n"
            "| a b c  | d e f |\n"
            "|  evil  | \uFFFD     |\n"
            "|  a b   | c d   |\n"
            "+--------+-------+\n");
}

TEST(RowCopierTest, TextTableCutsLongCellsSoTheTextStaysOfTheSizeOfTheData) {
  // A thousand rows and one value of a megabyte: each row padded to that value would make a
  // gigabyte of text.
  CopySource source;
  source.fields = {{"id", DataType::INT, false}, {"note", DataType::STRING, false}};
  for (int i = 0; i < 1000; ++i)
    source.items.push_back(
        {{},
         {v(DataType::INT, std::to_string(i)), v(DataType::STRING, i == 500 ? std::string(1 << 20, 'x') : "short")}});
  const std::string text = RowCopier::as_table(source);
  EXPECT_LT(text.size(), 200000u);
  const std::string cut = "| 500 | " + std::string(RowCopier::TABLE_CELL_WIDTH - 1, 'x') + "… |\n";
  EXPECT_NE(text.find(cut), std::string::npos);
  // Every line of the frame is as wide as the others, the cut one too.
  std::size_t first = std::string::npos;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto width = static_cast<std::size_t>(g_utf8_strlen(text.data() + start, static_cast<gssize>(end - start)));
    if (first == std::string::npos) first = width;
    ASSERT_EQ(width, first) << text.substr(start, 120);
  }
  // Wide characters are cut by columns, never halfway through the frame.
  CopySource wide;
  wide.fields = {{"t", DataType::STRING, false}};
  wide.items = {{{},
                 {v(
                     DataType::STRING, "a" + [] {
                       std::string many;
                       for (int i = 0; i < 100; ++i) many += "漢";
                       return many;
                     }())}}};
  std::string expected_cell = "a";
  for (std::size_t i = 0; i < (RowCopier::TABLE_CELL_WIDTH - 2) / 2; ++i) expected_cell += "漢";
  EXPECT_NE(RowCopier::as_table(wide).find("| " + expected_cell + "… |"), std::string::npos)
      << RowCopier::as_table(wide);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::row_copier_test
