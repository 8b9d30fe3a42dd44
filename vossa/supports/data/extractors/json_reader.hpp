#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <giomm/inputstream.h>

#include "vossa/supports/data/extractors/chunked_input.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Reads a JSON document whose root is an array, one element at a time, in chunks (constant
// memory). Member values keep their exact text: numbers as written (every digit), strings
// unescaped, true and false as those words, null as NULL, and nested objects and arrays as their
// JSON text. Syntax errors throw Glib::Error (domain "JSON", code -1) naming the line and column.
class JsonReader {
public:
  struct Member {
    std::string name;
    std::optional<std::string> value;
  };
  struct Element {
    bool is_object = false;
    std::vector<Member> members;
  };

  explicit JsonReader(Glib::RefPtr<Gio::InputStream> stream);

  // The next element of the root array; false after its end. The first call throws "invalid json
  // format: object array not exist." when the root is not an array.
  bool read_element(Element& element);

private:
  int peek();
  char take();
  // The same, also appended to `raw` when given.
  char take(std::string* raw);
  void skip_space();
  void expect(char c);
  [[noreturn]] void fail(const std::string& message);
  void read_string(std::string& out, std::string* raw);
  void read_number(std::string& out);
  void read_word(const char* word, std::string* raw);
  // Reads any value; its exact text goes to `raw` when given.
  void read_value(std::string* raw, int depth);
  std::optional<std::string> read_member_value();

  ChunkedInput m_input;
  bool m_started = false;
  bool m_finished = false;
  std::uint64_t m_line = 1;
  std::uint64_t m_column = 1;
};

}  // namespace orvandel::vossa::supports::data::extractors
