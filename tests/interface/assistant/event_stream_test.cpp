/*
 * Checks that EventStream gives the same events however its input is cut up. A table pairs inputs
 * with the events and end state expected of them, and one test runs it through a helper that makes
 * a fresh stream, feeds the pieces in order, calls finish and then reads is_done. Finishing
 * matters to the result, since an event without its closing blank line is expected too.
 */
#include "interface/assistant/event_stream.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvandel::interface::assistant::event_stream_test {
namespace {

using Events = std::vector<std::string>;

// Feeds `text` in pieces cut at `cuts` and finishes.
Events split(const std::string& text, const std::vector<std::size_t>& cuts, bool* done = nullptr) {
  EventStream stream;
  Events events;
  auto emit = [&](const std::string& event) { events.push_back(event); };
  std::size_t start = 0;
  // `cuts` must ascend and stay within the text: `cut - start` is unsigned and would wrap
  // otherwise. A cut at 0 or at the very end makes an empty feed, which must change nothing.
  for (std::size_t cut : cuts) {
    stream.feed(text.data() + start, cut - start, emit);
    start = cut;
  }
  stream.feed(text.data() + start, text.size() - start, emit);
  stream.finish(emit);
  if (done) *done = stream.is_done();
  return events;
}

struct StreamCase {
  const char* name;
  std::string text;
  Events events;
  bool done;
};

const std::string A = R"J({"id":"a","choices":[{"delta":{"content":"one"}}]})J";
// The \n here are a backslash and a letter, not line breaks, so neither the inner "data:" nor the
// inner [DONE] may start an event or end the stream.
const std::string B = R"J({"id":"a","choices":[{"delta":{"content":"data: two\n\ndata: [DONE]"}}]})J";

std::vector<StreamCase> cases() {
  return {
      {"two events, LF", "data: " + A + "\n\ndata: " + B + "\n\ndata: [DONE]\n\n", {A, B}, true},
      {"two events, CR LF", "data: " + A + "\r\n\r\ndata: " + B + "\r\n\r\ndata: [DONE]\r\n\r\n", {A, B}, true},
      {"comments and other fields",
       ": keep-alive\n\nevent: delta\nid: 7\ndata: " + A + "\n\n:ping\n\ndata:" + B + "\nretry: 10\n\n",
       {A, B},
       false},
      {"final event without a blank line", "data: " + A + "\n\ndata: " + B, {A, B}, false},
      {"final event ended by one line break", "data: " + A + "\r\n", {A}, false},
      {"lines of one event joined", "data: {\"a\":\ndata: 1}\n\n", {"{\"a\":\n1}"}, false},
      {"a whole object", "\n  " + A + "\n", {"\n  " + A + "\n"}, false},
      {"only the end", "data: [DONE]\n\n", {}, true},
      {"nothing", "", {}, false},
  };
}

TEST(EventStream, EventsArriveWholeWhereverTheReadsEnd) {
  for (const auto& c : cases()) {
    bool done = false;
    EXPECT_EQ(split(c.text, {}, &done), c.events) << c.name;
    EXPECT_EQ(done, c.done) << c.name;
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut)
      ASSERT_EQ(split(c.text, {cut}), c.events) << c.name << ", cut at " << cut;
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < c.text.size(); ++i) every.push_back(i);
    EXPECT_EQ(split(c.text, every), c.events) << c.name << ", byte by byte";
  }
}

}  // namespace
}  // namespace orvandel::interface::assistant::event_stream_test
