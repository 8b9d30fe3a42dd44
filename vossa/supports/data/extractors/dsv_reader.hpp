#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <giomm/inputstream.h>

#include "vossa/supports/data/extractors/chunked_input.hpp"
#include "vossa/supports/data/extractors/dsv_options.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Splits delimited text into rows of fields, reading the stream in chunks (a row at a time in
// memory). Quoted fields may hold delimiters, quotes (escaped) and line breaks; the column
// delimiter is matched whole; a row ends at the row delimiter, where "\n", "\r\n" and "\r" all accept
// LF, CR LF and a lone CR; the end of the text ends the last row. ROW_PREFIX and
// ROW_SUFFIX are taken off each line, and a UTF-8 byte-order mark off the start.
class DsvReader {
public:
  struct Field {
    std::string text;
    bool quoted = false;
  };

  DsvReader(Glib::RefPtr<Gio::InputStream> stream, DsvOptions options);

  // The next row; false at the end of the text. Throws Glib::Error for a read error and for a
  // quoted field that the text ends inside.
  bool read_row(std::vector<Field>& fields);
  // The line (from 1) on which the row last read began.
  std::uint64_t get_row_line() const { return m_row_line; }
  // NULL is an unquoted field equal to the null text.
  bool is_null(const Field& field) const { return !field.quoted && field.text == m_options.null_value; }
  const DsvOptions& get_options() const { return m_options; }

private:
  enum class Stop { COLUMN, ROW, END };

  std::size_t row_end_length();
  Stop read_plain(std::string& text);
  void read_quoted(std::string& text);
  // Throws when the row read so far, `field` included, is longer than ChunkedInput::LONGEST_ROW.
  void check_length(const std::string& field) const;

  ChunkedInput m_input;
  DsvOptions m_options;
  bool m_universal_cr = false;  // a lone CR ends a row too
  bool m_custom_row_end = false;
  std::array<bool, 256> m_plain_stop{};
  std::array<bool, 256> m_quoted_stop{};
  bool m_started = false;
  std::uint64_t m_line = 1;
  std::uint64_t m_row_line = 0;
  std::size_t m_row_bytes = 0;  // of the fields of the row before the one being read
};

}  // namespace orvandel::vossa::supports::data::extractors
