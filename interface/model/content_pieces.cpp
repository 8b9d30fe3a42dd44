#include "interface/model/content_pieces.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// Reads plain JSON into the same tree as the library's parser, with a fraction of its allocations
// (the library makes a string for every token). What it is not sure to read the same way (comments,
// \u escapes, exponents, long or odd numbers, control characters, text that is not UTF-8,
// repeated names, deep nesting) it gives up on: the library reads that element instead.
class PlainReader {
public:
  PlainReader(const char* begin, const char* end) : m_at(begin), m_end(end) {}

  // The element's tree, or null when the library should read it.
  JsonNode* read() {
    JsonNode* node = value(nullptr, 0);
    skip();
    if (node && m_at != m_end) {
      json_node_unref(node);
      return nullptr;
    }
    return node;
  }

private:
  void skip() {
    while (m_at != m_end && blank(*m_at)) ++m_at;
  }

  bool literal(const char* word) {
    for (; *word; ++word, ++m_at)
      if (m_at == m_end || *m_at != *word) return false;
    return true;
  }

  bool string(std::string& out) {
    out.clear();
    ++m_at;  // the opening quote
    bool wide = false;
    while (m_at != m_end) {
      // The plain characters up to the next quote, escape or control character, in one piece.
      const char* plain = m_at;
      while (m_at != m_end) {
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c >= 0x80) wide = true;
        ++m_at;
      }
      out.append(plain, m_at);
      if (m_at == m_end) return false;
      const char c = *m_at++;
      if (c == '"') return !wide || g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr);
      if (c != '\\' || m_at == m_end) return false;
      switch (*m_at++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
    }
    return false;
  }

  JsonNode* number(JsonNode* parent) {
    const char* start = m_at;
    if (m_at != m_end && *m_at == '-') ++m_at;
    const char* digits = m_at;
    while (m_at != m_end && g_ascii_isdigit(*m_at)) ++m_at;
    const auto count = m_at - digits;
    if (count == 0 || count > 15 || (count > 1 && *digits == '0')) return nullptr;
    bool fraction = false;
    if (m_at != m_end && *m_at == '.') {
      fraction = true;
      const char* after = ++m_at;
      while (m_at != m_end && g_ascii_isdigit(*m_at)) ++m_at;
      if (m_at == after || m_at - after > 15) return nullptr;
    }
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) return nullptr;
    const std::string text(start, m_at);
    JsonNode* node = json_node_new(JSON_NODE_VALUE);
    if (fraction) json_node_set_double(node, g_ascii_strtod(text.c_str(), nullptr));
    else json_node_set_int(node, g_ascii_strtoll(text.c_str(), nullptr, 10));
    json_node_set_parent(node, parent);
    return node;
  }

  JsonNode* value(JsonNode* parent, int depth) {
    skip();
    if (m_at == m_end || depth > 32) return nullptr;
    JsonNode* node = nullptr;
    switch (*m_at) {
      case '{':
      case '[': return container(parent, depth);
      case '"':
        if (!string(m_text)) return nullptr;
        node = json_node_new(JSON_NODE_VALUE);
        json_node_set_string(node, m_text.c_str());
        break;
      case 't':
      case 'f': {
        const bool truth = *m_at == 't';
        if (!literal(truth ? "true" : "false")) return nullptr;
        node = json_node_new(JSON_NODE_VALUE);
        json_node_set_boolean(node, truth);
        break;
      }
      case 'n':
        if (!literal("null")) return nullptr;
        node = json_node_new(JSON_NODE_NULL);
        break;
      default: return number(parent);
    }
    json_node_set_parent(node, parent);
    return node;
  }

  // An object or an array: its members or elements up to the closing bracket.
  JsonNode* container(JsonNode* parent, int depth) {
    const bool is_object = *m_at++ == '{';
    const char close = is_object ? '}' : ']';
    JsonNode* node = json_node_new(is_object ? JSON_NODE_OBJECT : JSON_NODE_ARRAY);
    if (is_object) json_node_take_object(node, json_object_new());
    else json_node_take_array(node, json_array_new());
    json_node_set_parent(node, parent);
    skip();
    if (m_at != m_end && *m_at == close) {
      ++m_at;
      return node;
    }
    std::string name;
    guint members = 0;
    while (true) {
      if (is_object) {
        skip();
        if (m_at == m_end || *m_at != '"' || !string(name)) break;
        skip();
        if (m_at == m_end || *m_at++ != ':') break;
      }
      JsonNode* item = value(node, depth + 1);
      if (!item) break;
      if (is_object) {
        json_object_set_member(json_node_get_object(node), name.c_str(), item);
        ++members;
      } else {
        json_array_add_element(json_node_get_array(node), item);
      }
      skip();
      if (m_at == m_end) break;
      const char next = *m_at++;
      // A repeated name leaves fewer members than were read.
      if (next == close && (!is_object || json_object_get_size(json_node_get_object(node)) == members)) return node;
      if (next != ',') break;
    }
    json_node_unref(node);
    return nullptr;
  }

  const char* m_at;
  const char* m_end;
  std::string m_text;
};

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
  const std::size_t size = text.size();
  for (; i < size; ++i) {
    const char c = text[i];
    // Blanks change nothing, and most of a pretty-printed document is indentation.
    if (blank(c)) continue;
    if (in_member_array() && element == std::string::npos && c != ']' && c != ',') {
      element = i;
      after_comma = false;
    }
    switch (c) {
      case '"':
        // Only an unescaped quote ends a string.
        for (++i; i < size && text[i] != '"'; ++i)
          if (text[i] == '\\') ++i;
        if (i >= size) return false;
        break;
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

// The threads a large document is parsed on, kept for the next model: one parses the runs in
// order, the other does the work on what is parsed, and frees the trees afterwards. The parser's
// allocator takes a lock that every thread shares, so that a third parser would only slow the
// others; the calling thread parses (from the end) only the time it would otherwise wait.
GThreadPool* parse_pool() {
  static GThreadPool* pool = g_thread_pool_new(
      [](gpointer data, gpointer) {
        auto* task = static_cast<std::function<void()>*>(data);
        (*task)();
        delete task;
      },
      nullptr, 2, FALSE, nullptr);
  return pool;
}

void run_on_pool(std::function<void()> task) {
  g_thread_pool_push(parse_pool(), new std::function<void()>(std::move(task)), nullptr);
}

void unref_all(std::vector<JsonNode*>& nodes) {
  for (JsonNode* node : nodes)
    if (node) json_node_unref(node);
  nodes.clear();
}

// A run of consecutive elements, parsed one by one straight from the document's text.
struct Run {
  std::size_t first = 0, last = 0;  // [first, last) in the list of elements
  std::vector<JsonNode*> roots;
  std::vector<std::shared_ptr<void>> done_work;
  bool started = false;
  bool done = false;
  bool parsed = false;
};

// What the calling thread and the parse threads share. The text is read only while `busy` counts
// the reader and the work done only while `working` counts the run, and the caller waits for
// neither before it returns, so both may go with the call.
struct Shared {
  const std::string* text = nullptr;
  const ElementWork* work = nullptr;
  std::vector<Range> elements;
  std::vector<Run> runs;
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  int busy = 0;
  int working = 0;

  ~Shared() {
    for (auto& run : runs) unref_all(run.roots);
  }

  // Takes the run for the calling thread unless another thread has taken it; with `when_idle`,
  // only while no other thread parses.
  bool claim(std::size_t index, bool when_idle = false) {
    std::lock_guard lock(mutex);
    Run& run = runs[index];
    if (run.started || (when_idle && busy > 0)) return false;
    run.started = true;
    if (cancelled) {
      run.done = true;
      changed.notify_all();
      return false;
    }
    ++busy;
    return true;
  }

  bool is_done(std::size_t index) {
    std::lock_guard lock(mutex);
    return runs[index].done;
  }

  // Parses a claimed run. True when it parsed and work remains to be done on it; otherwise the
  // run is done.
  bool parse(std::size_t index) {
    std::vector<JsonNode*> roots;
    bool parsed = true;
    // A failure here is met again, and reported, by the one parse the caller falls back on.
    try {
      ParserPtr parser(json_parser_new());
      const Run& run = runs[index];
      roots.reserve(run.last - run.first);
      for (std::size_t i = run.first; i < run.last && parsed; ++i) {
        const Range& element = elements[i];
        const char* begin = text->data() + element.begin;
        if (JsonNode* read = PlainReader(begin, text->data() + element.end).read()) {
          roots.push_back(read);
          continue;
        }
        parsed =
            json_parser_load_from_data(parser.get(), begin, static_cast<gssize>(element.end - element.begin), nullptr);
        if (parsed) roots.push_back(json_parser_steal_root(parser.get()));
      }
    } catch (...) {
      parsed = false;
    }
    std::lock_guard lock(mutex);
    --busy;
    Run& run = runs[index];
    run.roots = std::move(roots);
    run.parsed = parsed;
    const bool more = parsed && *work;
    if (more) {
      ++working;
    } else {
      run.done = true;
      changed.notify_all();
    }
    return more;
  }

  // The work on each element of a parsed run (none once the caller has stopped); the run is done
  // then.
  void work_on(std::size_t index) {
    std::vector<std::shared_ptr<void>> done_work;
    bool stopped = false;
    {
      std::lock_guard lock(mutex);
      stopped = cancelled;
    }
    // A failure here is met again, and reported, where the element is taken.
    try {
      if (!stopped) {
        done_work.reserve(runs[index].roots.size());
        for (JsonNode* root : runs[index].roots) {
          try {
            done_work.push_back((*work)(root));
          } catch (...) {
            done_work.emplace_back();
          }
        }
      }
    } catch (...) {
      done_work.clear();
    }
    std::lock_guard lock(mutex);
    --working;
    runs[index].done_work = std::move(done_work);
    runs[index].done = true;
    changed.notify_all();
  }

  // The parse thread's part: every run not taken yet, in order, its work handed on.
  static void parse_all(const std::shared_ptr<Shared>& shared) {
    for (std::size_t i = 0; i < shared->runs.size(); ++i) {
      if (!shared->claim(i) || !shared->parse(i)) continue;
      try {
        run_on_pool([shared, i] { shared->work_on(i); });
      } catch (...) {
        shared->work_on(i);
      }
    }
  }

  // Stops the runs not yet started and waits for those under way to let go of the text and the
  // work.
  void finish() {
    std::unique_lock lock(mutex);
    cancelled = true;
    changed.wait(lock, [this] { return busy == 0 && working == 0; });
  }
};

ParserPtr parse(const std::string& text) {
  ParserPtr parser(json_parser_new());
  if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  return parser;
}
}  // namespace

bool parse_content_in_pieces(const std::string& text, const std::function<void(JsonObject* root)>& on_root,
                             const std::function<void(JsonNode* element)>& on_element) {
  return parse_content_in_pieces(text, on_root,
                                 [&](JsonNode* element, const std::shared_ptr<void>&) { on_element(element); }, {});
}

bool parse_content_in_pieces(
    const std::string& text, const std::function<void(JsonObject* root)>& on_root,
    const std::function<void(JsonNode* element, const std::shared_ptr<void>& done)>& on_element,
    const ElementWork& work) {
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

  auto shared = std::make_shared<Shared>();
  shared->text = &text;
  shared->work = &work;
  for (auto& elements : layout.arrays)
    shared->elements.insert(shared->elements.end(), elements.begin(), elements.end());
  // Runs of elements of about equal size, the first one small so that the nodes are made early.
  const auto& elements = shared->elements;
  const std::size_t run_size = std::clamp<std::size_t>(text.size() / 32, 32 * 1024, 256 * 1024);
  for (std::size_t first = 0; first < elements.size();) {
    std::size_t last = first + 1;
    const std::size_t limit = shared->runs.empty() ? run_size / 8 : run_size;
    while (last < elements.size() && elements[last].end - elements[first].begin < limit) ++last;
    shared->runs.emplace_back();
    shared->runs.back().first = first;
    shared->runs.back().last = last;
    first = last;
  }
  run_on_pool([shared] { Shared::parse_all(shared); });

  // Whatever way this ends, no parse thread reads the text after it, and the trees taken here are
  // freed on a parse thread once the parsing is over: freeing them here would hold up the nodes.
  struct Finish {
    Shared& shared;
    std::vector<JsonNode*> taken;
    ~Finish() {
      shared.finish();
      run_on_pool([taken = std::move(taken)]() mutable { unref_all(taken); });
    }
  } finish{*shared, {}};

  on_root(object);
  for (std::size_t index = 0; index < shared->runs.size(); ++index) {
    // A run the parse thread has not taken yet, while it parses nothing (it has not started, or
    // the machine is busy), is parsed here rather than waited for.
    if (shared->claim(index, true) && shared->parse(index)) shared->work_on(index);
    // Rather than wait for the parse thread, the last runs nobody has taken are parsed here: the
    // two meet in the middle.
    for (std::size_t tail = shared->runs.size() - 1; tail > index && !shared->is_done(index); --tail)
      if (shared->claim(tail) && shared->parse(tail)) shared->work_on(tail);
    Run& run = shared->runs[index];
    std::vector<JsonNode*> roots;
    std::vector<std::shared_ptr<void>> done_work;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return run.done; });
      if (!run.parsed) return false;
      roots = std::move(run.roots);
      done_work = std::move(run.done_work);
    }
    finish.taken.insert(finish.taken.end(), roots.begin(), roots.end());
    static const std::shared_ptr<void> none;
    for (std::size_t i = 0; i < roots.size(); ++i) on_element(roots[i], i < done_work.size() ? done_work[i] : none);
  }
  return true;
}

}  // namespace orvandel::interface::model
