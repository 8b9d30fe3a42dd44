/*
 * Escapes and splits the fields of load lines. The two functions are inverses: what append_field()
 * writes, fields() reads back as the same bytes.
 */
#include "vossa/supports/data/extractors/load_lines.hpp"

namespace orvandel::vossa::supports::data::extractors::load_lines {

void append_field(std::string& line, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escaped = nullptr;
    switch (text[i]) {
      case '\\': escaped = "\\\\"; break;
      case '\t': escaped = "\\t"; break;
      case '\n': escaped = "\\n"; break;
      case '\r': escaped = "\\r"; break;
      case '\0': escaped = "\\0"; break;
      default: continue;
    }
    // For a, tab, b this copies "a", adds the two-character escape and moves run to 2; the copy
    // after the loop adds "b".
    line.append(text.data() + run, i - run);
    line.append(escaped, 2);
    run = i + 1;
  }
  line.append(text.data() + run, text.size() - run);
}

std::vector<std::optional<std::string>> fields(std::string_view line) {
  std::vector<std::optional<std::string>> fields;
  std::string field;
  bool null = false;
  for (std::size_t i = 0;; ++i) {
    // The end of the line closes a field like a tab does, so an empty line gives one empty field,
    // not none.
    if (i == line.size() || line[i] == '\t') {
      fields.push_back(null ? std::nullopt : std::optional<std::string>(field));
      field.clear();
      null = false;
      if (i == line.size()) return fields;
      continue;
    }
    if (line[i] == '\\' && i + 1 < line.size()) {
      switch (line[++i]) {
        case 't': field += '\t'; break;
        case 'n': field += '\n'; break;
        case 'r': field += '\r'; break;
        case '0': field += '\0'; break;
        // A literal backslash before an N was written doubled, so it is not taken for NULL.
        case 'N': null = true; break;
        default: field += line[i];
      }
      continue;
    }
    field += line[i];
  }
}

}  // namespace orvandel::vossa::supports::data::extractors::load_lines
