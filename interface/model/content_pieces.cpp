#include "interface/model/content_pieces.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <json-glib/json-glib.h>

namespace orvandel::interface::model {

namespace {
// Below this the whole text parses faster than the threads start.
constexpr std::size_t SMALLEST = 512 * 1024;

struct ParserDeleter {
  void operator()(JsonParser* parser) const { g_object_unref(parser); }
};
using ParserPtr = std::unique_ptr<JsonParser, ParserDeleter>;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Range {
  std::size_t begin, end;
};

// The root's array members, each as the ranges of its elements, and the number of members.
struct Layout {
  std::vector<std::vector<Range>> arrays;
  std::vector<Range> interiors;  // the text between each array's brackets
  std::size_t members = 0;
};

// Follows strings and nesting only; the parsers check everything else.
bool scan(const std::string& text, Layout& layout) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || text[i] != '{') return false;
  std::vector<char> open;  // the brackets not yet closed
  bool in_string = false;
  // Inside an array member of the root: where the element in hand starts, and whether a comma
  // waits for its element.
  std::size_t element = std::string::npos;
  bool after_comma = false;
  auto in_member_array = [&] { return open.size() == 2 && open[1] == '['; };
  auto close_element = [&](std::size_t at) {
    if (element == std::string::npos) return false;
    std::size_t end = at;
    while (end > element && blank(text[end - 1])) --end;
    layout.arrays.back().push_back({element, end});
    element = std::string::npos;
    return true;
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (in_member_array() && element == std::string::npos && !blank(c) && c != ']' && c != ',') {
      element = i;
      after_comma = false;
    }
    switch (c) {
      case '"': in_string = true; break;
      case ':':
        if (open.size() == 1) ++layout.members;
        break;
      case '{':
      case '[':
        if (open.size() == 1 && c == '[') {
          layout.arrays.emplace_back();
          layout.interiors.push_back({i + 1, i + 1});
          element = std::string::npos;
          after_comma = false;
        }
        open.push_back(c);
        break;
      case '}':
      case ']':
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
        if (in_member_array()) {
          if (element != std::string::npos) close_element(i);
          else if (after_comma) return false;
          layout.interiors.back().end = i;
        }
        open.pop_back();
        if (open.empty()) {
          while (++i < text.size())
            if (!blank(text[i])) return false;
          return true;
        }
        break;
      case ',':
        if (in_member_array()) {
          if (!close_element(i)) return false;
          after_comma = true;
        }
        break;
      default: break;
    }
  }
  return false;
}

ParserPtr parse(const std::string& text) {
  ParserPtr parser(json_parser_new());
  if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  return parser;
}
}  // namespace

bool parse_content_in_pieces(const std::string& text, const std::function<void(JsonObject* root)>& on_root,
                             const std::function<void(JsonNode* element)>& on_element) {
  if (text.size() < SMALLEST) return false;
  Layout layout;
  if (!scan(text, layout)) return false;

  // The root without the arrays' contents: its other members and the order of them all.
  std::string skeleton;
  std::size_t from = 0;
  for (const auto& interior : layout.interiors) {
    skeleton.append(text, from, interior.begin - from);
    from = interior.end;
  }
  skeleton.append(text, from, std::string::npos);
  ParserPtr root_parser = parse(skeleton);
  JsonNode* root = root_parser ? json_parser_get_root(root_parser.get()) : nullptr;
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return false;
  JsonObject* object = json_node_get_object(root);
  // A repeated name keeps one value in the object: the scan's arrays would no longer match.
  if (json_object_get_size(object) != layout.members) return false;
  std::size_t arrays = 0;
  JsonObjectIter iter;
  const char* name = nullptr;
  JsonNode* member = nullptr;
  json_object_iter_init_ordered(&iter, object);
  while (json_object_iter_next_ordered(&iter, &name, &member))
    if (JSON_NODE_HOLDS_ARRAY(member)) ++arrays;
  if (arrays != layout.arrays.size()) return false;

  // Runs of elements of about equal size, the first one small so that reading starts early.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  const std::size_t run_size = std::max<std::size_t>(text.size() / (2 * threads), 64 * 1024);
  std::vector<std::future<ParserPtr>> runs;
  for (const auto& elements : layout.arrays) {
    for (std::size_t first = 0; first < elements.size();) {
      std::size_t last = first;
      const std::size_t limit = runs.empty() ? run_size / 4 : run_size;
      while (last + 1 < elements.size() && elements[last + 1].end - elements[first].begin < limit) ++last;
      std::string piece = "[" + text.substr(elements[first].begin, elements[last].end - elements[first].begin) + "]";
      runs.push_back(std::async(std::launch::async, [piece = std::move(piece)] { return parse(piece); }));
      first = last + 1;
    }
  }

  on_root(object);
  for (auto& run : runs) {
    ParserPtr parser = run.get();
    JsonNode* node = parser ? json_parser_get_root(parser.get()) : nullptr;
    if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return false;
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) on_element(json_array_get_element(array, i));
  }
  return true;
}

}  // namespace orvandel::interface::model
