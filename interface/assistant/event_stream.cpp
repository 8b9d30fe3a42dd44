/*
 * Cuts the incoming bytes into lines and the lines into events, and hands on the text of each
 * finished event. The first character that isn't white space fixes the mode for the whole
 * transfer: feed then either takes lines at once or only collects. finish hands on what is left,
 * so it must be the last call.
 */
#include "interface/assistant/event_stream.hpp"

#include <cstring>

namespace orvandel::interface::assistant {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

void EventStream::feed(const char* data, std::size_t size, const Emit& emit) {
  m_buffer.append(data, size);
  if (m_mode == Mode::UNKNOWN) {
    std::size_t first = 0;
    while (first < m_buffer.size() && is_space(m_buffer[first])) ++first;
    // Only white space so far: the bytes stay buffered and the next feed looks again.
    if (first == m_buffer.size()) return;
    m_mode = m_buffer[first] == '{' || m_buffer[first] == '[' ? Mode::WHOLE : Mode::EVENTS;
  }
  if (m_mode == Mode::EVENTS) take_lines(emit);
}

void EventStream::take_lines(const Emit& emit) {
  std::size_t start = 0;
  for (;;) {
    const void* found = std::memchr(m_buffer.data() + start, '\n', m_buffer.size() - start);
    if (!found) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer.data());
    std::size_t size = end - start;
    if (size > 0 && m_buffer[end - 1] == '\r') --size;
    line(m_buffer.data() + start, size, emit);
    start = end + 1;
  }
  // Finished lines go in one erase; after "data: a\n\ndata: b" the tail "data: b" stays for the
  // next read.
  m_buffer.erase(0, start);
}

void EventStream::line(const char* begin, std::size_t size, const Emit& emit) {
  if (size == 0) {
    dispatch(emit);
    return;
  }
  if (begin[0] == ':') return;
  const void* colon = std::memchr(begin, ':', size);
  const std::size_t name = colon ? static_cast<std::size_t>(static_cast<const char*>(colon) - begin) : size;
  if (name != 4 || std::memcmp(begin, "data", 4) != 0) return;
  std::size_t value = colon ? name + 1 : size;
  if (value < size && begin[value] == ' ') ++value;
  // Asks the flag and not the text, so that an empty first data line still counts as a line.
  if (m_has_data) m_data += '\n';
  m_data.append(begin + value, size - value);
  m_has_data = true;
}

void EventStream::dispatch(const Emit& emit) {
  if (!m_has_data) return;
  if (m_data == "[DONE]") m_done = true;
  else emit(m_data);
  m_data.clear();
  m_has_data = false;
}

void EventStream::finish(const Emit& emit) {
  if (m_mode == Mode::WHOLE) {
    std::string whole;
    whole.swap(m_buffer);
    emit(whole);
    return;
  }
  if (!m_buffer.empty()) {
    std::size_t size = m_buffer.size();
    if (m_buffer[size - 1] == '\r') --size;
    line(m_buffer.data(), size, emit);
    m_buffer.clear();
  }
  dispatch(emit);
}

}  // namespace orvandel::interface::assistant
