#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _JsonNode JsonNode;

namespace orvandel::interface::model {

class ContentTree;

// One value of a content document as a tree holds it. Its getters answer as json-glib's node
// getters do: a number of another type converts, anything else gives the type's zero. A default
// value is no value at all (a missing member).
class ContentValue {
public:
  enum class Type : std::uint8_t { NONE, NUL, BOOLEAN, INTEGER, DOUBLE, STRING, OBJECT, ARRAY };

  ContentValue() = default;
  ContentValue(const ContentTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}

  explicit operator bool() const { return m_tree != nullptr; }
  Type type() const;
  // A boolean, a number or a string; null is none.
  bool is_value() const;
  bool is_object() const { return type() == Type::OBJECT; }
  bool is_array() const { return type() == Type::ARRAY; }

  std::int64_t get_int() const;
  double get_double() const;
  bool get_boolean() const;
  // The text of a string; none for anything else.
  std::optional<std::string_view> get_string() const;

  // The members of an object or the elements of an array, in document order.
  std::size_t size() const;
  ContentValue at(std::size_t i) const;
  // The name of an object's member `i`.
  std::string_view name(std::size_t i) const;
  // The object's member `name`; none when it has none (or is no object).
  ContentValue member(std::string_view name) const;

private:
  friend class ContentTree;

  const ContentTree* m_tree = nullptr;
  std::uint32_t m_index = 0;
};

// The values of one or more content documents (or elements of one), read without an allocation per
// value. Strings without escapes point into the text read, which must outlive the tree.
class ContentTree {
public:
  ContentTree() = default;
  ContentTree(const ContentTree&) = delete;
  ContentTree& operator=(const ContentTree&) = delete;

  // Reads the JSON text in [begin, end) when it is in the plain form the library is sure to read
  // the same way (no comments, no \u escapes, exponents, long numbers or repeated names, shallow
  // nesting, UTF-8 text); none when the library should read it.
  std::optional<ContentValue> read_plain(const char* begin, const char* end);
  // A copy of a tree the library read.
  ContentValue copy(JsonNode* node);

private:
  friend class ContentValue;
  friend class PlainContentReader;

  struct Item {
    ContentValue::Type type = ContentValue::Type::NUL;
    bool boolean = false;
    std::uint32_t first = 0;  // children: m_children[first, first + count), names alike
    std::uint32_t count = 0;
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;
  };

  std::uint32_t add(const Item& item);
  // Appends the children collected since `mark` to the container `index`.
  void close(std::uint32_t index, std::size_t mark, bool is_object);
  std::string_view keep(std::string text);

  std::vector<Item> m_items;
  std::vector<std::uint32_t> m_children;
  std::vector<std::string_view> m_names;
  // Children and names of the containers still open.
  std::vector<std::uint32_t> m_open_children;
  std::vector<std::string_view> m_open_names;
  std::deque<std::string> m_kept;
};

}  // namespace orvandel::interface::model
