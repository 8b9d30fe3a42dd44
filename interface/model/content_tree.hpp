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

  // How many members an object or elements an array has.
  std::size_t size() const;
  // The first member or element, and the one after this one; none past the last.
  ContentValue first() const;
  ContentValue next() const;
  // The name this value has as a member of an object.
  std::string_view key() const;
  // The element or member `i` (walks from the first: for short lists).
  ContentValue at(std::size_t i) const;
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
  // Forgets every value, keeping the room they took for the next ones.
  void clear();
  // Makes room for reading `bytes` of text in several pieces.
  void reserve(std::size_t bytes);
  // A copy of a tree the library read.
  ContentValue copy(JsonNode* node);

private:
  friend class ContentValue;
  friend class PlainContentReader;

  // Values are kept in document order, a container's first child right after it, each child
  // pointing to its next sibling: no list of children is needed.
  struct Item {
    ContentValue::Type type = ContentValue::Type::NUL;
    bool boolean = false;
    std::uint32_t count = 0;  // members or elements; a string's length
    std::uint32_t next = 0;   // the next sibling; 0 for none (no sibling comes first)
    std::uint32_t key_length = 0;
    const char* key = nullptr;
    union {
      std::int64_t integer = 0;
      double number;
      const char* text;
    };
  };

  std::uint32_t add(const Item& item);
  void set_key(std::uint32_t index, std::string_view key);
  std::string_view keep(std::string text);

  std::vector<Item> m_items;
  std::deque<std::string> m_kept;
};

}  // namespace orvandel::interface::model
