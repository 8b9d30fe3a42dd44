#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvandel::interface::assistant {

// Cuts the answer of an AI service into its JSON objects as its bytes arrive, one instance per
// transfer. A streamed answer is a series of events separated by blank lines (LF or CR LF); only
// lines that begin with "data:" carry text (several in one event are joined by a line break), lines
// that begin with ":" are comments, and "[DONE]" ends the answer. An event cut across two reads is
// kept until its blank line arrives, and text inside an event is never cut, whatever it holds.
// An answer whose first character is "{" or "[" is one JSON object and is handed on whole at the end.
class EventStream {
public:
  using Emit = std::function<void(const std::string&)>;

  void feed(const char* data, std::size_t size, const Emit& emit);
  // The end of the transfer: hands on a last event that no blank line closed, or the whole object.
  void finish(const Emit& emit);
  // Whether "[DONE]" arrived.
  bool is_done() const { return m_done; }

private:
  enum class Mode { UNKNOWN, EVENTS, WHOLE };

  void take_lines(const Emit& emit);
  void line(const char* begin, std::size_t size, const Emit& emit);
  void dispatch(const Emit& emit);

  Mode m_mode = Mode::UNKNOWN;
  std::string m_buffer;
  std::string m_data;
  bool m_has_data = false;
  bool m_done = false;
};

}  // namespace orvandel::interface::assistant
