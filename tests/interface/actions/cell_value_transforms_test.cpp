/*
 * Checks the text transforms by name against fixed answers: a name that is not known, or text that
 * cannot be decoded, gives nullopt rather than an empty string. The UUID test then covers form,
 * uniqueness and ASCII upper-casing.
 */
#include "interface/actions/cell_value_transforms.hpp"

#include <gtest/gtest.h>

namespace orvandel::interface::actions::cell_value_transforms_test {
namespace {

TEST(CellValueTransforms, TextForms) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"upper", "straße ä", "STRASSE Ä"},
      {"lower", "ÄBC", "äbc"},
      {"proper", "", ""},
      {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"base64_encode", "hello", "aGVsbG8="},
      {"base64_decode", "aGVsbG8=", "hello"},
      {"base64_decode", "YQBi", "a"},  // "a\0b" ends at the zero byte
      {"url_encode", "a b/ü~-._", "a%20b%2Fü~-._"},
      {"url_decode", "a%20b%2F%C3%BC", "a b/ü"},
      {"url_decode", "bad%zz", std::nullopt},
      {"url_decode", "nul%00", std::nullopt},
      {"unknown", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    EXPECT_EQ(CellValueTransforms::apply(c.name, c.text), c.expected);
  }
  // Hex takes one digit per four bits, so 512 bits make 128 characters and 384 make 96.
  EXPECT_EQ(CellValueTransforms::apply("sha512", "abc")->size(), 128u);
  EXPECT_EQ(CellValueTransforms::apply("sha384", "abc")->size(), 96u);
}

TEST(CellValueTransforms, UuidForms) {
  const std::string uuid = CellValueTransforms::new_uuid();
  ASSERT_EQ(uuid.size(), 36u);
  // Groups of 8 and 4 digits with a dash after each fill indexes 0 to 13, so index 14 is the
  // version digit.
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(uuid, CellValueTransforms::new_uuid());
  // The braces add two to the 36 characters and must come through unchanged.
  const std::string upper = CellValueTransforms::ascii_upper("{" + uuid + "}");
  EXPECT_EQ(upper.size(), 38u);
  EXPECT_EQ(upper.find_first_of("abcdef"), std::string::npos);
}

}  // namespace
}  // namespace orvandel::interface::actions::cell_value_transforms_test
