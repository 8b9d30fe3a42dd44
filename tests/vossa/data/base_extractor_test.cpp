// SQL literals, file writing and the continue-on-error flag shared by every exporter.

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::base_extractor_test {
namespace {

using model::data::DataType;

TEST(BaseExtractor, LiteralsOfFileTexts) {
  struct Case {
    DataType type;
    std::optional<std::string> text;
    const char* literal;
  };
  const Case cases[] = {
      {DataType::INT, " 42 ", "42"},
      {DataType::INT, "   ", "NULL"},
      {DataType::UBIGINT, "18446744073709551615", "18446744073709551615"},
      {DataType::DECIMAL, "-1.5e3", "-1.5e3"},
      {DataType::TINYINT, "true", "true"},
      // Not a number: it goes in as an escaped string, never bare.
      {DataType::INT, "1; DROP TABLE t", "'1; DROP TABLE t'"},
      {DataType::STRING, " x ", "' x '"},
      {DataType::STRING, "", "''"},
      {DataType::STRING, std::nullopt, "NULL"},
      {DataType::STRING, "O'Brien \"x\" \\ \n\r\x1a", "'O\\'Brien \\\"x\\\" \\\\ \\n\\r\\Z'"},
      {DataType::STRING, std::string("a\0b", 3), "'a\\0b'"},
      {DataType::DATE, "", "NULL"},
      {DataType::DATETIME, "2024-01-01 10:00:00", "'2024-01-01 10:00:00'"},
      {DataType::LARGE_BINARY, "0A1b", "X'0A1b'"},
      {DataType::LARGE_BINARY, "0x0A", "X'0A'"},
      {DataType::LARGE_BINARY, "", "X''"},
      // Not hexadecimal: the text's own bytes.
      {DataType::BINARY, "xyz'", "X'78797A27'"},
      {DataType::ENUM, "it's", "'it\\'s'"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> text;
    if (c.text) text = *c.text;
    EXPECT_EQ(BaseExtractor::format_column_text(c.type, text), c.literal) << static_cast<int>(c.type);
  }
  // The connection's escaping is used when given.
  EXPECT_EQ(BaseExtractor::format_column_text(DataType::STRING, std::string_view("O'Brien"),
                                              [](std::string_view) { return std::string("escaped"); }),
            "'escaped'");
}

TEST(BaseExtractor, LiteralsOfValues) {
  EXPECT_EQ(BaseExtractor::format_column_value(DataType::STRING, model::data::ValueNull(DataType::STRING)), "NULL");
  EXPECT_EQ(BaseExtractor::format_column_value(DataType::STRING, model::data::ValueString("O'Brien")), "'O\\'Brien'");
  EXPECT_EQ(
      BaseExtractor::format_column_value(DataType::LARGE_BINARY, model::data::ValueBinary(std::string("\x0a\xff", 2))),
      "X'0AFF'");
  EXPECT_EQ(BaseExtractor::format_column_value(DataType::INT, model::data::ValueString("12abc")), "'12abc'");
}

TEST(BaseExtractor, FilesAreReplacedWholeOrLeftAlone) {
  std::string folder = tests::data::scratch_folder("base_extractor");
  std::string path = Glib::build_filename(folder, "out.md");
  auto model = tests::data::make_model({{"a"}}, {{"1"}});
  auto empty = tests::data::make_model({{"a"}}, {});

  auto markdown = MarkdownExtractor::create("md");
  // A format that writes no row leaves no new file and an old one as it was.
  EXPECT_EQ(markdown->export_to_file(*empty, path), 0);
  EXPECT_FALSE(Glib::file_test(path, Glib::FileTest::EXISTS));
  EXPECT_EQ(markdown->export_to_file(*model, path), 1);
  EXPECT_EQ(Glib::file_get_contents(path), "| a |\n|---|\n| 1 |\n");
  EXPECT_EQ(markdown->export_to_file(*empty, path), 0);
  EXPECT_EQ(Glib::file_get_contents(path), "| a |\n|---|\n| 1 |\n");
  auto code = CodeExtractor::create();
  EXPECT_EQ(code->export_to_file(*model, path), 0);
  EXPECT_EQ(Glib::file_get_contents(path), "| a |\n|---|\n| 1 |\n");

  // Delimited text writes its header even without rows, replacing the file.
  auto dsv = DsvExtractor::create("csv");
  EXPECT_EQ(dsv->export_to_file(*empty, path), 0);
  EXPECT_EQ(Glib::file_get_contents(path), "a\n");
  EXPECT_THROW(dsv->export_to_file(*model, Glib::build_filename(folder, "missing", "out.csv")), Glib::Error);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : Glib::Dir(folder)) files += entry.empty() ? 0 : 1;
  EXPECT_EQ(files, 1);
}

TEST(BaseExtractor, ContinueOnErrorNotifiesChangesOnly) {
  auto extractor = DsvExtractor::create("csv");
  std::vector<std::string> notified;
  extractor->signal_notify().connect([&](const std::string& name) { notified.push_back(name); });
  EXPECT_TRUE(extractor->get_continue_on_error());
  extractor->set_continue_on_error(true);
  extractor->set_continue_on_error(false);
  EXPECT_EQ(notified, std::vector<std::string>{"continue-on-error"});
  EXPECT_EQ(extractor->get_file_extention(), "csv");
}

TEST(BaseExtractor, ProgressComesPerBatchAndAtTheEnd) {
  std::vector<std::vector<tests::data::Cell>> rows(2500, {"x"});
  auto model = tests::data::make_model({{"a"}}, rows);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  std::string last;
  std::string text;
  DsvExtractor::create("csv")->export_to_text(*model, text,
                                              [&](std::uint64_t total, std::uint64_t current, std::string_view line) {
                                                calls.emplace_back(total, current);
                                                last = line;
                                              });
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2500, 1000}, {2500, 2000}, {2500, 2500}}));
  EXPECT_EQ(last, "x\n");
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::base_extractor_test
