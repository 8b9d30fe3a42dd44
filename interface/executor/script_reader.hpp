#pragma once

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
  explicit ScriptReader(Glib::RefPtr<Gio::InputStream> stream);

  // The next statement without its delimiter, or nothing at the end of the script. A read or
  // conversion failure of the stream throws its Glib::Error.
  std::optional<std::string> next();

private:
  void read_more();
  void take_pieces();

  Glib::RefPtr<Gio::InputStream> m_stream;
  std::string m_buffer;
  std::deque<std::string> m_ready;
  bool m_eof = false;
};

}  // namespace orvandel::interface::executor
