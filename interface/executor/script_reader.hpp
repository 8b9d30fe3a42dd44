#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <giomm/inputstream.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::executor {

// Reads an SQL script statement by statement from a stream, with the project's SQL-aware splitter
// (quotes, comments, DELIMITER lines, BEGIN ... END bodies), holding only the text not yet handed
// out. A statement is handed out once the text after it shows where it ends, or at the end.
class ScriptReader {
public:
  // The longest statement held: a file that never ends a statement (a device, a file that is no
  // script) would otherwise grow the reader until memory runs out.
  static constexpr std::size_t LONGEST_STATEMENT = 256 * 1024 * 1024;

  explicit ScriptReader(Glib::RefPtr<Gio::InputStream> stream, std::size_t longest = LONGEST_STATEMENT);

  // The next statement without its delimiter, or nothing at the end of the script. A read or
  // conversion failure of the stream throws its Glib::Error, and so does a statement longer than
  // LONGEST_STATEMENT.
  std::optional<std::string> next();
  // Bytes of the stream taken up by the statements handed out so far, with the blanks, comments and
  // delimiters around them; the whole stream once next() has found its end.
  std::uint64_t position() const { return m_position; }

private:
  struct Ready {
    std::string text;
    std::uint64_t end;
  };

  void read_more();
  void take_pieces();
  std::uint64_t stream_offset(std::size_t offset) const;

  Glib::RefPtr<Gio::InputStream> m_stream;
  std::string m_buffer;
  // Bytes at the front of m_buffer that the reader wrote itself (the delimiter in force).
  std::size_t m_prefix = 0;
  // The stream offset of m_buffer[m_prefix].
  std::uint64_t m_base = 0;
  std::deque<Ready> m_ready;
  std::uint64_t m_position = 0;
  bool m_eof = false;
  std::size_t m_longest;
};

}  // namespace orvandel::interface::executor
