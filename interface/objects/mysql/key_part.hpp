#pragma once

#include <string>
#include <vector>

namespace orvandel::interface::objects::mysql {

// One key part of an index as MySQL writes it after the index name: a column name (back-quoted
// when it is not a plain word), a prefix length in parentheses, and ASC or DESC. Read from "id",
// "id(10) DESC", "id (10) desc" and "`my col` DESC" alike; lengths are decimal.
struct KeyPart {
  std::string name;
  long long length = 0;
  // "ASC", "DESC" (as written) or empty.
  std::string order;

  static KeyPart parse(const std::string& text);
  // The items of a list joined by commas, trimmed; a comma inside back-quotes is part of its name.
  static std::vector<std::string> split(const std::string& list);
  // name, "(length)" when above 0, and " ORDER" when set; empty for an empty name.
  std::string to_text() const;
};

}  // namespace orvandel::interface::objects::mysql
