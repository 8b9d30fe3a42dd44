#pragma once

#include <array>
#include <string>
#include <string_view>

#include <giomm/inputstream.h>

namespace orvandel::vossa::supports::data::extractors {

// The look-ahead of a text reader over a stream, read in chunks: the unread bytes are
// buffer[pos, size). Read errors throw Glib::Error.
class ChunkedInput {
public:
  // The most a reader holds of one row or value: a file with no line break (a device that never
  // ends, a pipe) would otherwise grow the reader until memory runs out. No server takes a
  // statement that large by default.
  static constexpr std::size_t LONGEST_ROW = 256 * 1024 * 1024;

  explicit ChunkedInput(Glib::RefPtr<Gio::InputStream> stream) : m_stream(std::move(stream)) {}

  // Whether at least `bytes` are unread (reading more when needed); false only near the end.
  bool fill(std::size_t bytes);
  // Whether the unread bytes begin with `token` (never for an empty token).
  bool starts_with(std::string_view token);
  // Moves the unread bytes up to the first byte marked in `stops` (or to the end of what is read)
  // to `text`; true when it stopped at such a byte.
  bool take_until(const std::array<bool, 256>& stops, std::string& text);

  const std::string& buffer() const { return m_buffer; }
  std::size_t pos = 0;

private:
  Glib::RefPtr<Gio::InputStream> m_stream;
  std::string m_buffer;
  bool m_eof = false;
};

}  // namespace orvandel::vossa::supports::data::extractors
