/*
 * Buffers a stream so that a parser can look ahead: fill() loads bytes, and the parser or
 * take_until() moves pos over them.
 */
#include "vossa/supports/data/extractors/chunked_input.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {
constexpr std::size_t chunk_bytes = 64 * 1024;
}

bool ChunkedInput::fill(std::size_t bytes) {
  while (m_buffer.size() - pos < bytes && !m_eof) {
    // Drops consumed bytes only once they make up half the buffer, which keeps the copying small.
    // This moves pos, so offsets into buffer() kept across a call become invalid.
    if (pos > 0 && pos >= m_buffer.size() / 2) {
      m_buffer.erase(0, pos);
      pos = 0;
    }
    std::size_t had = m_buffer.size();
    m_buffer.resize(had + chunk_bytes);
    gssize got = m_stream->read(m_buffer.data() + had, chunk_bytes);
    m_buffer.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) m_eof = true;
  }
  return m_buffer.size() - pos >= bytes;
}

bool ChunkedInput::starts_with(std::string_view token) {
  if (token.empty() || !fill(token.size())) return false;
  return std::string_view(m_buffer).compare(pos, token.size(), token) == 0;
}

bool ChunkedInput::take_until(const std::array<bool, 256>& stops, std::string& text) {
  // Looks only at bytes already loaded; on false the caller has to fill() and call again.
  std::size_t end = m_buffer.size(), i = pos;
  while (i < end && !stops[static_cast<unsigned char>(m_buffer[i])]) ++i;
  text.append(m_buffer, pos, i - pos);
  pos = i;
  return i < end;
}

}  // namespace orvandel::vossa::supports::data::extractors
