/*
 * Checks that a routine's parameter entry splits into direction, name, type and value, and that
 * composing the parts gives text back. ParameterText handles the whole entry, while TypeText
 * splits its type into word, bracketed extra and suffix.
 */
#include "interface/objects/mysql/routine_declaration.hpp"

#include <gtest/gtest.h>

namespace orvandel::interface::objects::mysql::routine_declaration_test {
namespace {

// What the definition page shows of a declaration, and what it writes back unchanged.
TEST(RoutineDeclarationTest, KeepsEveryPartOfADeclaration) {
  struct Case {
    std::string entry;
    ParameterText read;
  };
  // A direction counts only as a whole word, so "information int" has none, and it reads back in
  // upper case. A bracket inside quotes does not end the extra, and the first "=>" alone starts
  // the value.
  const std::vector<Case> cases = {
      {"IN p_id int", {"IN", "p_id", {"int", "", ""}, ""}},
      {"OUT total decimal(10,2)", {"OUT", "total", {"decimal", "10,2", ""}, ""}},
      {"INOUT x int => 5", {"INOUT", "x", {"int", "", ""}, "5"}},
      {" a int", {"", "a", {"int", "", ""}, ""}},
      {"IN n int(10) unsigned", {"IN", "n", {"int", "10", "unsigned"}, ""}},
      {"IN c varchar(20) CHARSET utf8mb4 COLLATE utf8mb4_bin",
       {"IN", "c", {"varchar", "20", "CHARSET utf8mb4 COLLATE utf8mb4_bin"}, ""}},
      {"IN `a b``c` enum('x,y','z)')", {"IN", "`a b``c`", {"enum", "'x,y','z)'", ""}, ""}},
      {"inout `in` text => it's => odd", {"INOUT", "`in`", {"text", "", ""}, "it's => odd"}},
      {"information int", {"", "information", {"int", "", ""}, ""}},
  };
  for (const auto& c : cases) {
    const auto read = ParameterText::parse(c.entry);
    EXPECT_EQ(read.direction, c.read.direction) << c.entry;
    EXPECT_EQ(read.name, c.read.name) << c.entry;
    EXPECT_EQ(read.type.word, c.read.type.word) << c.entry;
    EXPECT_EQ(read.type.extra, c.read.type.extra) << c.entry;
    EXPECT_EQ(read.type.suffix, c.read.type.suffix) << c.entry;
    EXPECT_EQ(read.value, c.read.value) << c.entry;
  }
  EXPECT_EQ(ParameterText::parse("IN n int(10) unsigned").compose(false), "IN n int(10) unsigned");
  // With true the arrow is written even for an empty value, and an empty direction leaves no
  // leading space.
  EXPECT_EQ(ParameterText::parse(" a int").compose(true), "a int => ");
  EXPECT_EQ(ParameterText::parse("OUT total decimal(10,2) => 1.5").compose(true), "OUT total decimal(10,2) => 1.5");
  EXPECT_EQ(TypeText::parse("decimal(10,2)").compose(), "decimal(10,2)");
  // Without an extra, no empty brackets are written.
  EXPECT_EQ(TypeText::parse("int unsigned").compose(), "int unsigned");
}

}  // namespace
}  // namespace orvandel::interface::objects::mysql::routine_declaration_test
