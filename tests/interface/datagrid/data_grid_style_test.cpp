/*
 * Checks the text conversions behind the grid's looks and its lists of type values, by plain calls
 * that need no window. Font text is split into the family and size that the style sheet uses, and
 * the sheet is built from a settings object. Value lists are parsed from quoted text and written
 * back, and the two directions have to agree.
 */
#include "interface/datagrid/data_grid_style.hpp"

#include <gtest/gtest.h>

#include "interface/datagrid/type_values_dialog.hpp"
#include "interface/setting/data_grid_setting.hpp"

namespace orvandel::interface::datagrid::data_grid_style_test {
namespace {

TEST(DataGridStyleTest, FontTextGivesFamilyAndSize) {
  // The split is at the last space, so "Cascadia Mono 11" keeps its two-word family. Text without
  // a space falls back to both defaults, even for "Consolas"; a trailing space keeps the family
  // and defaults only the size.
  struct Case {
    const char* text;
    const char* family;
    const char* size;
  } cases[] = {{"Cascadia Mono 11", "Cascadia Mono", "11"},
               {"Consolas", "monospace", "10"},
               {"Sans ", "Sans", "10"},
               {"", "monospace", "10"}};
  for (const auto& c : cases) {
    auto [family, size] = DataGridStyle::parse_font(c.text);
    EXPECT_EQ(family, c.family) << c.text;
    EXPECT_EQ(size, c.size) << c.text;
  }
}

TEST(DataGridStyleTest, SheetDeclaresEveryValueClassInOrder) {
  auto setting = setting::DataGridSetting::create();
  setting->set_font_with_size("Cascadia Mono 11");
  setting->set_color_dbnull("#777777");
  const std::string css = DataGridStyle::build(*setting);
  // Searching backwards from position 0 can match only at the very start, so 0 means the sheet
  // begins with this text.
  EXPECT_EQ(css.rfind("\r\n.datagrid-current {\r\n  background-color: ", 0), 0u);
  EXPECT_NE(css.find(".datagrid-dbnull {\r\n  color: #777777;\r\n  font-family: Cascadia Mono;\r\n  font-size: 11pt;"),
            std::string::npos);
  std::size_t last = 0;
  // In CSS the later of two equally specific rules wins, so this order decides how a cell with
  // several of these classes looks.
  for (const char* name : {"current", "light", "dark", "dirty", "binary", "compute", "datetime", "float", "integer",
                           "spatial", "string", "dbnull", "others"}) {
    const auto at = css.find(std::string(".datagrid-") + name + " {");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  EXPECT_EQ(css.find('\n', 0), 1u);
  // The first newline is at index 1, so i - 1 stays inside the string.
  for (std::size_t i = css.find('\n'); i != std::string::npos; i = css.find('\n', i + 1)) EXPECT_EQ(css[i - 1], '\r');
}

TEST(TypeValuesTest, QuotedListsReadAndWriteWithEscapes) {
  struct Case {
    std::string text;
    std::vector<std::string> values;
  } cases[] = {{"'x','y'", {"x", "y"}},
               {"'a, b', 'it''s', 'back\\\\slash'", {"a, b", "it's", "back\\slash"}},
               {" plain , other", {"plain", "other"}},
               {"", {}}};
  for (const auto& c : cases) EXPECT_EQ(TypeValuesDialog::parse_values(c.text), c.values) << c.text;
  // Five values give four items: the empty one is dropped and " y " is trimmed.
  EXPECT_EQ(TypeValuesDialog::format_values({"x", " y ", "", "it's", "a\\b"}), "'x', 'y', 'it''s', 'a\\\\b'");
  // Each value holds a character that the list syntax itself uses: comma, quote or backslash.
  const std::vector<std::string> hostile = {"a,b", "q'q", "\\"};
  EXPECT_EQ(TypeValuesDialog::parse_values(TypeValuesDialog::format_values(hostile)), hostile);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::data_grid_style_test
