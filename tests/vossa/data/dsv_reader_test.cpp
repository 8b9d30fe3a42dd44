// Delimited text reads back what it writes, whatever the options and the values; the reader's own
// rules for text from elsewhere.

#include <giomm/error.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::dsv_reader_test {
namespace {

using model::data::DataType;
using tests::data::Cell;
using tests::data::cells_of;
using tests::data::make_model;
using tests::data::names_of;

const std::vector<Cell> tricky = {"plain",
                                  "",
                                  std::nullopt,
                                  "a,b",
                                  "say \"hi\"",
                                  "\"",
                                  "\"\"",
                                  "line1\nline2",
                                  "cr\r\nlf",
                                  "\r",
                                  "tab\there",
                                  " spaces ",
                                  "ends with quote\"",
                                  ",",
                                  "\\N",
                                  "NULL",
                                  "ünïcödé 😀",
                                  "[bracket]",
                                  "a]",
                                  "[a",
                                  "||",
                                  "x|y",
                                  ";",
                                  "-"};

Glib::RefPtr<model::data::TableModel> tricky_model() {
  // Each tricky value in each of three columns, once as the first, once as a middle and once as the
  // last value of its row; the column names are tricky too.
  std::vector<std::vector<Cell>> rows;
  for (std::size_t i = 0; i < tricky.size(); ++i)
    rows.push_back({tricky[i], tricky[(i + 7) % tricky.size()], tricky[(i + 13) % tricky.size()]});
  return make_model({{"id", DataType::INT}, {"full, name"}, {"note \"x\""}}, rows);
}

class DsvRoundTrip : public ::testing::TestWithParam<contracts::data::OptionMap> {};

TEST_P(DsvRoundTrip, ReadsBackWhatItWrote) {
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options() = GetParam();
  auto model = tricky_model();
  std::string text;
  ASSERT_EQ(extractor->export_to_text(*model, text), model->get_n_rows());
  auto read = extractor->load_from_text(text);
  ASSERT_TRUE(read);
  if (contracts::data::get_option_flag(GetParam(), "HAS_HEADER", true)) {
    EXPECT_EQ(names_of(*read), names_of(*model));
  }
  EXPECT_EQ(cells_of(*read), cells_of(*model)) << text;
}

TEST_P(DsvRoundTrip, ReadsBackASingleColumn) {
  // One column: NULL is an empty line, the empty text a quoted one.
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options() = GetParam();
  std::vector<std::vector<Cell>> rows;
  for (const auto& cell : tricky) rows.push_back({cell});
  auto model = make_model({{"only"}}, rows);
  std::string text;
  extractor->export_to_text(*model, text);
  auto read = extractor->load_from_text(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(cells_of(*read), cells_of(*model)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Options, DsvRoundTrip,
    ::testing::Values(contracts::data::OptionMap{}, contracts::data::OptionMap{{"DELIMITER_COLUMN", "\t"}},
                      contracts::data::OptionMap{{"QUOTATION_TIME", "always"}},
                      contracts::data::OptionMap{{"DELIMITER_ROWNEW", "\r\n"}},
                      contracts::data::OptionMap{{"DELIMITER_COLUMN", ";"}, {"DELIMITER_ROWNEW", "\r"}},
                      contracts::data::OptionMap{{"DELIMITER_COLUMN", "||"}},
                      contracts::data::OptionMap{{"DELIMITER_ROWNEW", "#|"}},
                      contracts::data::OptionMap{{"QUOTATION_LIST", "[-]-[[-]];'-'-''-''"}},
                      contracts::data::OptionMap{{"ROW_PREFIX", "["}, {"ROW_SUFFIX", "]"}},
                      contracts::data::OptionMap{{"NULL_VALUE", "\\N"}},
                      contracts::data::OptionMap{{"NULL_VALUE", "NULL"}, {"HAS_HEADER", "false"}}));

Glib::RefPtr<model::data::TableModel> read_text(const std::string& text, contracts::data::OptionMap options = {}) {
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options() = std::move(options);
  return extractor->load_from_text(text);
}

TEST(DsvReader, ReadsTextFromElsewhere) {
  struct Case {
    std::string text;
    contracts::data::OptionMap options;
    std::vector<std::string> names;
    std::vector<std::vector<Cell>> rows;
  };
  const Case cases[] = {
      // Quoted names and values holding delimiters, line breaks and escaped quotes.
      {"id,\"full name\",note\n1,\"Smith, J\",\"line one\nline two\"\n2,\"say \"\"hi\"\" now\",\n",
       {},
       {"id", "full name", "note"},
       {{"1", "Smith, J", "line one\nline two"}, {"2", "say \"hi\" now", std::nullopt}}},
      // The end of the text ends the last row.
      {"a,b\n1,2", {}, {"a", "b"}, {{"1", "2"}}},
      // CR LF ends a row under the default row delimiter; a byte-order mark is not part of a name.
      {"\xEF\xBB\xBF"
       "a,b\r\n1,2\r\n3,4\r\n",
       {},
       {"a", "b"},
       {{"1", "2"}, {"3", "4"}}},
      // An unquoted field is NULL when it is the null text; a quoted one never is.
      {"a,b\n,\"\"\n", {}, {"a", "b"}, {{std::nullopt, ""}}},
      {"a,b\n\\N,\"\\N\"\n", {{"NULL_VALUE", "\\N"}}, {"a", "b"}, {{std::nullopt, "\\N"}}},
      // A quote set given key by key may hold the quote list's separators.
      {"a\n;x,;;y;\n",
       {{"QUOTE_LEFT", ";"}, {"QUOTE_RIGHT", ";"}, {"ESCAPE_LEFT", ";;"}, {"ESCAPE_RIGHT", ";;"}},
       {"a"},
       {{"x,;y"}}},
      // Without a header the columns are numbered and the first line is data.
      {"1,2\n3,4\n", {{"HAS_HEADER", "false"}}, {"C0", "C1"}, {{"1", "2"}, {"3", "4"}}},
      // A row shorter than the header is skipped (and logged); a longer one keeps its first values.
      {"a,b\n1\n2,3,4\n", {}, {"a", "b"}, {{"2", "3"}}},
      // Text after a closing quote stays with the value.
      {"a\n\"x\"y\n", {}, {"a"}, {{"xy"}}},
      // A header alone gives the columns and no rows.
      {"a,b\n", {}, {"a", "b"}, {}},
  };
  for (const auto& c : cases) {
    auto model = read_text(c.text, c.options);
    ASSERT_TRUE(model) << c.text;
    EXPECT_EQ(names_of(*model), c.names) << c.text;
    EXPECT_EQ(cells_of(*model), c.rows) << c.text;
  }
  EXPECT_FALSE(read_text(""));
}

TEST(DsvReader, AQuotedValueTheTextEndsInsideIsAnError) {
  try {
    read_text("a,b\n1,\"open\n2,3\n");
    FAIL() << "expected an error";
  } catch (const Gio::Error& error) {
    EXPECT_EQ(error.code(), Gio::Error::INVALID_DATA);
    EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
  }
}

TEST(DsvReader, FilesAcrossChunksWithLimitAndCharacterSet) {
  std::string folder = tests::data::scratch_folder("dsv_reader");
  // Long values and a two-byte delimiter, so that fields and delimiters straddle the read chunks.
  std::vector<std::vector<Cell>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({std::to_string(i), std::string(i % 97, 'x') + "|" + std::string(i % 13, '"') + "\n",
                    i % 5 == 0 ? Cell() : Cell("||" + std::to_string(i))});
  auto model = make_model({{"id"}, {"text"}, {"more"}}, rows);
  auto extractor = DsvExtractor::create("csv");
  extractor->get_options()["DELIMITER_COLUMN"] = "||";
  std::string path = Glib::build_filename(folder, "big.csv");
  EXPECT_EQ(extractor->export_to_file(*model, path), 3000);
  extractor->get_options()["FILENAME"] = path;
  EXPECT_EQ(cells_of(*extractor->load_from_file(0)), rows);
  EXPECT_EQ(extractor->load_from_file(200)->get_n_rows(), 200u);

  std::string latin = Glib::build_filename(folder, "latin1.csv");
  Glib::file_set_contents(latin, Glib::convert("name\nGrüße\n", "ISO-8859-1", "UTF-8"));
  extractor = DsvExtractor::create("csv");
  extractor->get_options() = {{"FILENAME", latin}, {"ENCODING", "ISO-8859-1"}};
  EXPECT_EQ(cells_of(*extractor->load_from_file(0)), (std::vector<std::vector<Cell>>{{"Grüße"}}));
  extractor->get_options()["ENCODING"] = "UTF-8";
  EXPECT_NE(cells_of(*extractor->load_from_file(0)), (std::vector<std::vector<Cell>>{{"Grüße"}}));

  extractor->get_options()["FILENAME"] = Glib::build_filename(folder, "missing.csv");
  EXPECT_THROW(extractor->load_from_file(0), Gio::Error);
  extractor->get_options().erase("FILENAME");
  EXPECT_THROW(extractor->load_from_file(0), Gio::Error);
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::dsv_reader_test
