// Text that means something in the target syntax is escaped or quoted, so that the written text
// reads back as the value.

#include <gtest/gtest.h>

#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/data/extractors/html_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"
#include "vossa/supports/data/extractors/yaml_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::escaping_test {
namespace {

using model::data::DataType;

// Runs tables through the YAML, code, Markdown and HTML extractors and compares the written text
// with what each syntax needs to read the value back. Most checks go through one helper, which
// builds a model of one column and one row, so the column name and the value both meet the
// extractor's escaping. Options such as ACTION have to be set on the extractor before the helper
// is called. YAML and Markdown output is compared whole, while code and HTML output is searched
// for the part that matters.
std::string export_one(BaseExtractor& extractor, const std::string& name, const std::string& value,
                       DataType type = DataType::STRING) {
  auto model = tests::data::make_model({{name, type}}, {{value}});
  std::string text;
  extractor.export_to_text(*model, text);
  return text;
}

// An apostrophe inside a plain scalar is harmless, so it's stays bare; once the colon and space
// force single quotes, the same apostrophe is doubled. Line breaks and control bytes need double
// quotes, because single-quoted YAML has no backslash escapes.
TEST(Escaping, YamlQuotesScalarsWhereTheyWouldReadOtherwise) {
  const struct {
    std::string value;
    DataType type;
    const char* written;
  } cases[] = {
      {"plain text", DataType::STRING, "- name: plain text\n"},
      {"it's", DataType::STRING, "- name: it's\n"},
      {"a: b", DataType::STRING, "- name: 'a: b'\n"},
      {"#x", DataType::STRING, "- name: '#x'\n"},
      {"- x", DataType::STRING, "- name: '- x'\n"},
      {"", DataType::STRING, "- name: ''\n"},
      {" x", DataType::STRING, "- name: ' x'\n"},
      {"it's: x", DataType::STRING, "- name: 'it''s: x'\n"},
      // Texts that would read as a number, a boolean or a null stay texts; numbers stay numbers.
      {"123", DataType::STRING, "- name: '123'\n"},
      {"yes", DataType::STRING, "- name: 'yes'\n"},
      {"NULL", DataType::STRING, "- name: 'NULL'\n"},
      {"123", DataType::INT, "- name: 123\n"},
      {"line\nbreak\x01", DataType::STRING, "- name: \"line\\nbreak\\x01\"\n"},
  };
  auto yaml = YamlExtractor::create("yaml");
  for (const auto& c : cases) EXPECT_EQ(export_one(*yaml, "name", c.value, c.type), c.written) << c.value;
  // Keys follow the same quoting rule as values: left bare, this one would end at its first colon.
  EXPECT_EQ(export_one(*yaml, "a: b", "x"), "- 'a: b': x\n");

  // Transposed, a comma asks for quotes too.
  yaml->get_options()["TRANSPOSE"] = "true";
  // The first column holds the field name and the others one value per row, so the output is one
  // key with a list of two; the headers field, row1 and row2 are not written.
  auto model = tests::data::make_model({{"field"}, {"row1"}, {"row2"}}, {{"name", "a,b", "it's, ok"}});
  std::string text;
  yaml->export_to_text(*model, text);
  EXPECT_EQ(text, "name:\n- 'a,b'\n- 'it''s, ok'\n");
}

TEST(Escaping, CodeLiteralsFollowEachLanguage) {
  const std::string value = "say \"hi\" $x #{y}\\\n\x01";
  const struct {
    const char* language;
    const char* member;
  } cases[] = {
      {"javascript", "\t\"full name\": \"say \\\"hi\\\" $x #{y}\\\\\\n\\u0001\""},
      {"lua", "\t[\"full name\"] = \"say \\\"hi\\\" $x #{y}\\\\\\n\\001\""},
      {"php", "\t\"full name\" => \"say \\\"hi\\\" \\$x #{y}\\\\\\n\\x01\""},
      {"python", "\t'full name': \"say \\\"hi\\\" $x #{y}\\\\\\n\\x01\""},
      {"ruby", "\t\"full name\": \"say \\\"hi\\\" $x \\#{y}\\\\\\n\\x01\""},
  };
  for (const auto& c : cases) {
    auto code = CodeExtractor::create();
    code->get_options()["ACTION"] = c.language;
    std::string text = export_one(*code, "full name", value);
    EXPECT_NE(text.find(c.member), std::string::npos) << c.language << "\n" << text;
  }
  auto lua = CodeExtractor::create();
  lua->get_options()["ACTION"] = "lua";
  // end is a reserved word in Lua and cannot be a bare table key, hence the brackets.
  EXPECT_NE(export_one(*lua, "end", "x").find("\t[\"end\"] = \"x\""), std::string::npos);
}

TEST(Escaping, MarkdownAndHtmlCells) {
  auto markdown = MarkdownExtractor::create("md");
  // The rule under the header is as wide as the escaped name, four characters, plus two spaces:
  // six dashes. The \r\n pair gives one <br>, since a real line break would end the table row.
  EXPECT_EQ(export_one(*markdown, "a|b", "x|y *c* _d_ <e> `f` \\ [g](h)\r\nline"),
            "| a\\|b |\n|------|\n| x\\|y \\*c\\* \\_d\\_ \\<e\\> \\`f\\` \\\\ \\[g\\](h)<br>line |\n");
  auto html = HtmlExtractor::create("html");
  std::string text = export_one(*html, "<th>", "<b>&\"'");
  EXPECT_NE(text.find("<tr><th>&lt;th&gt;</th></tr>"), std::string::npos) << text;
  EXPECT_NE(text.find("<tr><td>&lt;b&gt;&amp;&quot;&apos;</td></tr>"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::escaping_test
