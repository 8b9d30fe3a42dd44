#include "interface/model/content_pieces.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <json-glib/json-glib.h>

#include "interface/model/content_tree.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/helpers/json_guard.hpp"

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
bool scan(std::string_view text, Layout& layout) {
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
// order, the other does the work on what is parsed, and frees the trees afterwards. The calling
// thread makes the nodes and parses (from the end) only the time it would otherwise wait.
GThreadPool* parse_pool() {
  static GThreadPool* pool = g_thread_pool_new(
      [](gpointer data, gpointer) {
        auto* task = static_cast<std::function<void()>*>(data);
        vossa::foundation::detail::call_guarded(*task, "on a parse thread");
        delete task;
      },
      nullptr, 2, FALSE, nullptr);
  return pool;
}

void run_on_pool(std::function<void()> task) {
  g_thread_pool_push(parse_pool(), new std::function<void()>(std::move(task)), nullptr);
}

// A run of consecutive elements, parsed one by one straight from the document's text into one
// tree.
struct Run {
  std::size_t first = 0, last = 0;  // [first, last) in the list of elements
  std::unique_ptr<ContentTree> tree;
  std::vector<ContentValue> roots;
  std::vector<std::shared_ptr<void>> done_work;
  bool started = false;
  bool done = false;
  bool parsed = false;
};

// What the calling thread and the parse threads share. The text is read only while `busy` counts
// the reader and the work done only while `working` counts the run, and the caller waits for
// neither before it returns, so both may go with the call.
struct Shared {
  std::string_view text;
  const ElementWork* work = nullptr;
  std::vector<Range> elements;
  std::vector<Run> runs;
  // Trees whose run is taken, kept for runs still to parse: fresh memory costs more than reading.
  std::vector<std::unique_ptr<ContentTree>> spare;
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  int busy = 0;
  int working = 0;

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
    std::unique_ptr<ContentTree> tree;
    std::vector<ContentValue> roots;
    bool parsed = true;
    {
      std::lock_guard lock(mutex);
      if (!spare.empty()) {
        tree = std::move(spare.back());
        spare.pop_back();
      }
    }
    // A failure here is met again, and reported, by the one parse the caller falls back on.
    try {
      if (tree) tree->clear();
      else tree = std::make_unique<ContentTree>();
      ParserPtr parser;
      const Run& run = runs[index];
      roots.reserve(run.last - run.first);
      tree->reserve(elements[run.last - 1].end - elements[run.first].begin);
      for (std::size_t i = run.first; i < run.last && parsed; ++i) {
        const Range& element = elements[i];
        const char* begin = text.data() + element.begin;
        if (auto read = tree->read_plain(begin, text.data() + element.end)) {
          roots.push_back(*read);
          continue;
        }
        if (!parser) parser.reset(json_parser_new());
        parsed = vossa::helpers::JsonGuard::load_data(
            parser.get(), std::string_view(begin, element.end - element.begin), "content.json", nullptr);
        if (parsed) roots.push_back(tree->copy(json_parser_get_root(parser.get())));
      }
    } catch (...) {
      parsed = false;
    }
    std::lock_guard lock(mutex);
    --busy;
    Run& run = runs[index];
    run.tree = std::move(tree);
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
        for (const ContentValue& root : runs[index].roots) {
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

}  // namespace

bool parse_content_in_pieces(std::string_view text, const std::function<void(ContentValue root)>& on_root,
                             const std::function<void(ContentValue element)>& on_element) {
  return parse_content_in_pieces(text, on_root,
                                 [&](ContentValue element, const std::shared_ptr<void>&) { on_element(element); }, {});
}

bool parse_content_in_pieces(
    std::string_view text, const std::function<void(ContentValue root)>& on_root,
    const std::function<void(ContentValue element, const std::shared_ptr<void>& done)>& on_element,
    const ElementWork& work) {
  if (text.size() < SMALLEST) return false;
  Layout layout;
  if (!scan(text, layout)) return false;

  // The root without the arrays' contents: its other members and the order of them all.
  std::string skeleton;
  std::size_t from = 0;
  for (const auto& interior : layout.interiors) {
    skeleton.append(text.substr(from, interior.begin - from));
    from = interior.end;
  }
  skeleton.append(text.substr(from));
  ContentTree root_tree;
  auto root = root_tree.read_plain(skeleton.data(), skeleton.data() + skeleton.size());
  if (!root) {
    ParserPtr parser(json_parser_new());
    if (!vossa::helpers::JsonGuard::load_data(parser.get(), skeleton, "content.json", nullptr)) return false;
    root = root_tree.copy(json_parser_get_root(parser.get()));
  }
  if (!root->is_object()) return false;
  // A repeated name keeps one value in the object: the scan's arrays would no longer match.
  if (root->size() != layout.members) return false;
  std::size_t arrays = 0;
  for (ContentValue member = root->first(); member; member = member.next())
    if (member.is_array()) ++arrays;
  if (arrays != layout.arrays.size()) return false;

  auto shared = std::make_shared<Shared>();
  shared->text = text;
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

  // Whatever way this ends, no parse thread reads the text after it, and the trees are freed on a
  // parse thread: giving their memory back holds up the caller.
  struct Finish {
    std::shared_ptr<Shared>& shared;
    ~Finish() {
      shared->finish();
      try {
        run_on_pool([held = std::move(shared)] {});
      } catch (...) {
      }
    }
  } finish{shared};

  on_root(*root);
  for (std::size_t index = 0; index < shared->runs.size(); ++index) {
    // A run the parse thread has not taken yet, while it parses nothing (it has not started, or
    // the machine is busy), is parsed here rather than waited for.
    if (shared->claim(index, true) && shared->parse(index)) shared->work_on(index);
    // Rather than wait for the parse thread, the last runs nobody has taken are parsed here: the
    // two meet in the middle.
    for (std::size_t tail = shared->runs.size() - 1; tail > index && !shared->is_done(index); --tail)
      if (shared->claim(tail) && shared->parse(tail)) shared->work_on(tail);
    Run& run = shared->runs[index];
    std::vector<std::shared_ptr<void>> done_work;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return run.done; });
      if (!run.parsed) return false;
      done_work = std::move(run.done_work);
    }
    static const std::shared_ptr<void> none;
    for (std::size_t i = 0; i < run.roots.size(); ++i)
      on_element(run.roots[i], i < done_work.size() ? done_work[i] : none);
    run.roots.clear();
    std::lock_guard lock(shared->mutex);
    shared->spare.push_back(std::move(run.tree));
  }
  return true;
}

}  // namespace orvandel::interface::model
