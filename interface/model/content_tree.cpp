/*
 * Keeps JSON values as one flat list of items and hands them out as small handles, each a tree
 * pointer with an index. Items come from two sources: a strict reader that takes plain text only,
 * and a recursive copy of a tree json-glib has read. Both add a container before its children and
 * link siblings by index, and the getters rely on that layout. The reader gives up at the first
 * thing it does not handle, and the tree then drops what that attempt added, so a caller can turn
 * to the library. Handles and string views are good only while the tree, its contents and the text
 * read remain.
 */
#include "interface/model/content_tree.hpp"

#include <algorithm>

#include <json-glib/json-glib.h>

namespace orvandel::interface::model {

namespace {
// These are the four whitespace characters JSON allows; a form feed between values is not skipped,
// and the text is refused.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names that repeat: one parse keeps one value for them, in a place of its own choosing.
bool repeats(ContentValue object) {
  std::vector<std::string_view> names;
  names.reserve(object.size());
  for (ContentValue member = object.first(); member; member = member.next()) names.push_back(member.key());
  // Up to 16 names are compared pair by pair, at most 120 comparisons, which spares small objects
  // the sort.
  if (names.size() <= 16) {
    for (std::size_t i = 1; i < names.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (names[i] == names[j]) return true;
    return false;
  }
  // Sorting puts equal names side by side, so one pass over neighbours finds them. Only this local
  // list is reordered, not the members in the tree.
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}
}  // namespace

// A handle without a tree answers NONE, so the getters that go through here need no null check of
// their own.
ContentValue::Type ContentValue::type() const { return m_tree ? m_tree->m_items[m_index].type : Type::NONE; }

bool ContentValue::is_value() const {
  const Type t = type();
  return t == Type::BOOLEAN || t == Type::INTEGER || t == Type::DOUBLE || t == Type::STRING;
}

std::int64_t ContentValue::get_int() const {
  if (!m_tree) return 0;
  const auto& item = m_tree->m_items[m_index];
  switch (item.type) {
    case Type::INTEGER: return item.integer;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    case Type::DOUBLE: return static_cast<std::int64_t>(item.number);
    case Type::BOOLEAN: return item.boolean;
    default: return 0;
  }
}

double ContentValue::get_double() const {
  if (!m_tree) return 0;
  const auto& item = m_tree->m_items[m_index];
  switch (item.type) {
    case Type::DOUBLE: return item.number;
    // Integers from the plain reader have at most 15 digits and convert exactly; one copied from
    // the library can lie beyond 2^53 and be rounded.
    case Type::INTEGER: return static_cast<double>(item.integer);
    case Type::BOOLEAN: return item.boolean;
    default: return 0;
  }
}

bool ContentValue::get_boolean() const {
  if (!m_tree) return false;
  const auto& item = m_tree->m_items[m_index];
  switch (item.type) {
    case Type::BOOLEAN: return item.boolean;
    case Type::INTEGER: return item.integer != 0;
    case Type::DOUBLE: return item.number != 0.0;
    default: return false;
  }
}

std::optional<std::string_view> ContentValue::get_string() const {
  if (type() != Type::STRING) return std::nullopt;
  const auto& item = m_tree->m_items[m_index];
  // An empty string gives a view of length zero, which differs from the nullopt of a value that is
  // no string. The view owns nothing: it points into the text read or into m_kept.
  return std::string_view(item.text, item.count);
}

std::size_t ContentValue::size() const {
  const Type t = type();
  // The count field holds a string's length too, so without the type check a string would report
  // its bytes as children.
  return t == Type::OBJECT || t == Type::ARRAY ? m_tree->m_items[m_index].count : 0;
}

ContentValue ContentValue::first() const { return size() > 0 ? ContentValue(m_tree, m_index + 1) : ContentValue(); }

ContentValue ContentValue::next() const {
  if (!m_tree) return {};
  // Zero can stand for "no sibling" because item 0 is the first one added and so cannot follow
  // another.
  const std::uint32_t next = m_tree->m_items[m_index].next;
  return next ? ContentValue(m_tree, next) : ContentValue();
}

std::string_view ContentValue::key() const {
  if (!m_tree) return {};
  const auto& item = m_tree->m_items[m_index];
  // Array elements and roots have no key and answer with an empty name.
  return {item.key ? item.key : "", item.key_length};
}

ContentValue ContentValue::at(std::size_t i) const {
  // The bound is checked before the walk, so next() is not called past the last child; at(2) takes
  // two steps from the first.
  if (i >= size()) return {};
  ContentValue child = first();
  for (; i > 0; --i) child = child.next();
  return child;
}

ContentValue ContentValue::member(std::string_view wanted) const {
  if (!is_object()) return {};
  for (ContentValue child = first(); child; child = child.next())
    if (child.key() == wanted) return child;
  return {};
}

std::uint32_t ContentTree::add(const Item& item) {
  // Callers get an index, not a pointer, since a push_back may move the whole list.
  m_items.push_back(item);
  return static_cast<std::uint32_t>(m_items.size() - 1);
}

// Stores only the pointer and length, so the name must lie in the text read or come from keep().
void ContentTree::set_key(std::uint32_t index, std::string_view key) {
  m_items[index].key = key.data();
  m_items[index].key_length = static_cast<std::uint32_t>(key.size());
}

// A deque leaves its strings where they are when one is added at the end, so views handed out
// earlier stay good. A vector would move short strings, whose characters lie inside the string
// object.
std::string_view ContentTree::keep(std::string text) { return m_kept.emplace_back(std::move(text)); }

// Reads plain JSON into a tree; what it is not sure to read as the library does, it leaves to the
// library.
class PlainContentReader {
public:
  PlainContentReader(ContentTree& tree, const char* begin, const char* end) : m_tree(tree), m_at(begin), m_end(end) {}

  bool read(std::uint32_t& root) {
    if (!value(0, root)) return false;
    skip();
    // Anything but blanks after the root refuses the text, so "{} x" is not read as an empty
    // object.
    return m_at == m_end;
  }

private:
  void skip() {
    while (m_at != m_end && blank(*m_at)) ++m_at;
  }

  // What follows the word is not looked at here: in "truex" the word matches, and the caller then
  // stops at the x.
  bool literal(const char* word) {
    for (; *word; ++word, ++m_at)
      if (m_at == m_end || *m_at != *word) return false;
    return true;
  }

  // Expects m_at on the opening quote. Without escapes the result is a view into the text; with
  // them the string is rebuilt and kept in the tree.
  bool string(std::string_view& out) {
    ++m_at;  // the opening quote
    const char* start = m_at;
    bool wide = false;
    std::string unescaped;
    bool escaped = false;
    while (m_at != m_end) {
      // The plain characters up to the next quote, escape or control character, in one piece.
      const char* plain = m_at;
      while (m_at != m_end) {
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c >= 0x80) wide = true;
        ++m_at;
      }
      // Copying starts only at the first escape. For ab\ncd, "ab" is taken over at the backslash,
      // the newline is added, and "cd" is appended in the next round.
      if (escaped) unescaped.append(plain, m_at);
      if (m_at == m_end) return false;
      const char* stop = m_at;
      const char c = *m_at++;
      if (c == '"') {
        out = escaped ? std::string_view(unescaped) : std::string_view(start, static_cast<std::size_t>(stop - start));
        // Pure ASCII skips the check; the escapes accepted below add ASCII only, so they cannot
        // make it necessary.
        if (wide && !g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return false;
        // Until here the view points into the local string; it has to be taken anew from the kept
        // one, which outlives this call.
        if (escaped) out = m_tree.keep(std::move(unescaped));
        return true;
      }
      // A raw control character ends up here, as does a backslash that is the last byte.
      if (c != '\\' || m_at == m_end) return false;
      if (!escaped) {
        unescaped.assign(start, stop);
        escaped = true;
      }
      switch (*m_at++) {
        case '"': unescaped += '"'; break;
        case '\\': unescaped += '\\'; break;
        case '/': unescaped += '/'; break;
        case 'b': unescaped += '\b'; break;
        case 'f': unescaped += '\f'; break;
        case 'n': unescaped += '\n'; break;
        case 'r': unescaped += '\r'; break;
        case 't': unescaped += '\t'; break;
        default: return false;
      }
    }
    return false;
  }

  bool number(std::uint32_t& index) {
    const char* start = m_at;
    if (m_at != m_end && *m_at == '-') ++m_at;
    const char* digits = m_at;
    while (m_at != m_end && g_ascii_isdigit(*m_at)) ++m_at;
    const auto count = m_at - digits;
    // Fifteen digits fit both an int64 and a double exactly. "0" passes while "007" and a lone "-"
    // do not; a character that starts no JSON value also arrives here and fails with a count of
    // zero.
    if (count == 0 || count > 15 || (count > 1 && *digits == '0')) return false;
    bool fraction = false;
    if (m_at != m_end && *m_at == '.') {
      fraction = true;
      const char* after = ++m_at;
      while (m_at != m_end && g_ascii_isdigit(*m_at)) ++m_at;
      if (m_at == after || m_at - after > 15) return false;
    }
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) return false;
    // At most 33 characters: the copy stays on the stack.
    char text[40];
    const auto length = static_cast<std::size_t>(m_at - start);
    // The text read need not end in a null byte, which the conversions below require.
    std::copy(start, m_at, text);
    text[length] = '\0';
    ContentTree::Item item;
    if (fraction) {
      item.type = ContentValue::Type::DOUBLE;
      item.number = g_ascii_strtod(text, nullptr);
    } else {
      item.type = ContentValue::Type::INTEGER;
      item.integer = g_ascii_strtoll(text, nullptr, 10);
    }
    index = m_tree.add(item);
    return true;
  }

  bool value(int depth, std::uint32_t& index) {
    skip();
    // The limit bounds the recursion between value() and container(): the root has depth 0, and a
    // value at depth 33 is refused.
    if (m_at == m_end || depth > 32) return false;
    ContentTree::Item item;
    switch (*m_at) {
      case '{':
      case '[': return container(depth, index);
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        item.type = ContentValue::Type::STRING;
        item.text = text.data();
        item.count = static_cast<std::uint32_t>(text.size());
        break;
      }
      case 't':
      case 'f':
        item.boolean = *m_at == 't';
        if (!literal(item.boolean ? "true" : "false")) return false;
        item.type = ContentValue::Type::BOOLEAN;
        break;
      case 'n':
        if (!literal("null")) return false;
        item.type = ContentValue::Type::NUL;
        break;
      default: return number(index);
    }
    index = m_tree.add(item);
    return true;
  }

  // An object or an array: its members or elements up to the closing bracket.
  bool container(int depth, std::uint32_t& index) {
    const bool is_object = *m_at++ == '{';
    const char close = is_object ? '}' : ']';
    ContentTree::Item item;
    item.type = is_object ? ContentValue::Type::OBJECT : ContentValue::Type::ARRAY;
    // Added before any child, so that the first child gets the index right after it, where first()
    // looks.
    index = m_tree.add(item);
    skip();
    // An empty container is settled here; past this point a value must follow each comma, so
    // "[1,]" is refused.
    if (m_at != m_end && *m_at == close) {
      ++m_at;
      return true;
    }
    std::uint32_t count = 0, previous = 0;
    while (true) {
      std::string_view name;
      if (is_object) {
        skip();
        if (m_at == m_end || *m_at != '"' || !string(name)) return false;
        skip();
        if (m_at == m_end || *m_at++ != ':') return false;
      }
      std::uint32_t child = 0;
      if (!value(depth + 1, child)) return false;
      if (is_object) m_tree.set_key(child, name);
      // In [1,[2,3],4] the items are 0 to 5 in reading order; item 1 links to 2, and the inner
      // array at 2 links to 5, past its own children.
      if (count++ > 0) m_tree.m_items[previous].next = child;
      previous = child;
      skip();
      if (m_at == m_end) return false;
      const char next = *m_at++;
      if (next == close) {
        m_tree.m_items[index].count = count;
        // The count has to be in place first, because repeats() walks the object through size()
        // and first().
        return !is_object || !repeats(ContentValue(&m_tree, index));
      }
      if (next != ',') return false;
    }
  }

  ContentTree& m_tree;
  const char* m_at;
  const char* m_end;
};

void ContentTree::clear() {
  m_items.clear();
  m_kept.clear();
}

void ContentTree::reserve(std::size_t bytes) { m_items.reserve(m_items.size() + bytes / 8 + 16); }

std::optional<ContentValue> ContentTree::read_plain(const char* begin, const char* end) {
  // Plain documents hold a value in about every twenty bytes; room that is never used costs
  // nothing, while growing copies everything read so far.
  const auto expected = m_items.size() + static_cast<std::size_t>(end - begin) / 8 + 16;
  // Reserving at least double the old room keeps many small reads into one tree from moving the
  // list each time.
  if (m_items.capacity() < expected) m_items.reserve(std::max(expected, 2 * m_items.capacity()));
  // What a refused text left behind is taken back.
  const std::size_t items = m_items.size(), kept = m_kept.size();
  std::uint32_t root = 0;
  if (PlainContentReader(*this, begin, end).read(root)) return ContentValue(this, root);
  m_items.resize(items);
  m_kept.resize(kept);
  return std::nullopt;
}

ContentValue ContentTree::copy(JsonNode* node) {
  Item item;
  const auto type = node ? JSON_NODE_TYPE(node) : JSON_NODE_NULL;
  if (type == JSON_NODE_OBJECT || type == JSON_NODE_ARRAY) {
    item.type = type == JSON_NODE_OBJECT ? ContentValue::Type::OBJECT : ContentValue::Type::ARRAY;
    const std::uint32_t index = add(item);
    std::uint32_t count = 0, previous = 0;
    // The recursive call adds the child's own item first, so the layout matches that of the plain
    // reader. Names and strings are copied into m_kept, which frees the result from the library's
    // tree.
    auto append = [&](JsonNode* child_node, const char* name) {
      const std::uint32_t child = copy(child_node).m_index;
      if (name) set_key(child, keep(name));
      if (count++ > 0) m_items[previous].next = child;
      previous = child;
    };
    if (type == JSON_NODE_OBJECT) {
      JsonObjectIter iter;
      const char* name = nullptr;
      JsonNode* member = nullptr;
      json_object_iter_init_ordered(&iter, json_node_get_object(node));
      while (json_object_iter_next_ordered(&iter, &name, &member)) append(member, name ? name : "");
    } else {
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) append(json_array_get_element(array, i), nullptr);
    }
    m_items[index].count = count;
    return {this, index};
  }
  if (type == JSON_NODE_VALUE) {
    const GType value_type = json_node_get_value_type(node);
    if (value_type == G_TYPE_STRING) {
      item.type = ContentValue::Type::STRING;
      const char* text = json_node_get_string(node);
      const std::string_view kept = keep(text ? text : "");
      item.text = kept.data();
      item.count = static_cast<std::uint32_t>(kept.size());
    } else if (value_type == G_TYPE_BOOLEAN) {
      item.type = ContentValue::Type::BOOLEAN;
      item.boolean = json_node_get_boolean(node);
    } else if (value_type == G_TYPE_DOUBLE) {
      item.type = ContentValue::Type::DOUBLE;
      item.number = json_node_get_double(node);
    } else if (value_type == G_TYPE_INT64) {
      item.type = ContentValue::Type::INTEGER;
      item.integer = json_node_get_int(node);
    }
  }
  // A null node, or a value of a type not listed above, is added with the item's default type and
  // reads as null.
  return {this, add(item)};
}

}  // namespace orvandel::interface::model
