#pragma once

#include <string>

namespace orvandel::interface::objects::mysql {

// A type as a routine states it, in three pieces that the definition page edits apart:
// "decimal(10,2) unsigned" is the word "decimal", the extra "10,2" and the suffix "unsigned". The
// suffix (signedness, character set, collation) is kept as written.
struct TypeText {
  std::string word;
  std::string extra;
  std::string suffix;

  static TypeText parse(const std::string& text);
  std::string compose() const;
};

// One parameter entry of a routine: "INOUT `a b` int(10) unsigned => 5" is the direction, the name
// as written (quotes kept), the type and, for a test run, the test value after " =>".
struct ParameterText {
  std::string direction;
  std::string name;
  TypeText type;
  std::string value;

  static ParameterText parse(const std::string& entry);
  // The declaration; with `with_value`, followed by " => " and the test value.
  std::string compose(bool with_value) const;
};

}  // namespace orvandel::interface::objects::mysql
