#include "vossa/supports/data/extractors/dsv_reader.hpp"

#include <giomm/error.h>
#include <glibmm/i18n.h>

namespace orvandel::vossa::supports::data::extractors {

DsvReader::DsvReader(Glib::RefPtr<Gio::InputStream> stream, DsvOptions options)
    : m_input(std::move(stream)), m_options(std::move(options)) {
  const std::string& row = m_options.row_delimiter;
  m_custom_row_end = !(row.empty() || row == "\n" || row == "\r\n" || row == "\r");
  // A lone CR ends a row too (old Mac text): a line break inside a field is always quoted.
  m_universal_cr = !m_custom_row_end;
  auto mark = [](std::array<bool, 256>& table, const std::string& token) {
    if (!token.empty()) table[static_cast<unsigned char>(token.front())] = true;
  };
  mark(m_plain_stop, m_options.column_delimiter);
  if (m_custom_row_end) {
    mark(m_plain_stop, row);
  } else {
    m_plain_stop[static_cast<unsigned char>('\n')] = true;
    m_plain_stop[static_cast<unsigned char>('\r')] = true;
  }
  mark(m_quoted_stop, m_options.escape_left);
  mark(m_quoted_stop, m_options.escape_right);
  mark(m_quoted_stop, m_options.quote_right);
  m_quoted_stop[static_cast<unsigned char>('\n')] = true;
}

std::size_t DsvReader::row_end_length() {
  if (m_custom_row_end) return m_input.starts_with(m_options.row_delimiter) ? m_options.row_delimiter.size() : 0;
  if (!m_input.fill(1)) return 0;
  char c = m_input.buffer()[m_input.pos];
  if (c == '\n') return 1;
  if (c != '\r') return 0;
  if (m_input.fill(2) && m_input.buffer()[m_input.pos + 1] == '\n') return 2;
  return m_universal_cr ? 1 : 0;
}

void DsvReader::check_length(const std::string& field) const {
  if (m_row_bytes + field.size() <= ChunkedInput::LONGEST_ROW) return;
  throw Gio::Error(Gio::Error::INVALID_DATA,
                   Glib::ustring::compose(_("line %1: the row is longer than %2 MiB and is not read"), m_row_line,
                                          ChunkedInput::LONGEST_ROW / (1024 * 1024)));
}

DsvReader::Stop DsvReader::read_plain(std::string& text) {
  while (true) {
    if (!m_input.fill(1)) return Stop::END;
    const bool stopped = m_input.take_until(m_plain_stop, text);
    check_length(text);
    if (!stopped) continue;
    if (m_input.starts_with(m_options.column_delimiter)) return Stop::COLUMN;
    if (row_end_length() > 0) return Stop::ROW;
    text.push_back(m_input.buffer()[m_input.pos++]);
  }
}

void DsvReader::read_quoted(std::string& text) {
  const DsvOptions& o = m_options;
  while (true) {
    if (!m_input.fill(1))
      throw Gio::Error(
          Gio::Error::INVALID_DATA,
          Glib::ustring::compose(_("line %1: a quoted value is not closed before the end of the text"), m_row_line));
    const bool stopped = m_input.take_until(m_quoted_stop, text);
    check_length(text);
    if (!stopped) continue;
    if (m_input.starts_with(o.escape_left)) {
      text.append(o.quote_left);
      m_input.pos += o.escape_left.size();
    } else if (o.escape_right != o.escape_left && m_input.starts_with(o.escape_right)) {
      text.append(o.quote_right);
      m_input.pos += o.escape_right.size();
    } else if (m_input.starts_with(o.quote_right)) {
      m_input.pos += o.quote_right.size();
      return;
    } else {
      char c = m_input.buffer()[m_input.pos++];
      if (c == '\n') ++m_line;
      text.push_back(c);
    }
  }
}

bool DsvReader::read_row(std::vector<Field>& fields) {
  fields.clear();
  if (!m_started) {
    m_started = true;
    if (m_input.starts_with("\xEF\xBB\xBF")) m_input.pos += 3;
  }
  if (!m_input.fill(1)) return false;
  m_row_line = m_line;
  m_row_bytes = 0;
  const DsvOptions& o = m_options;
  if (m_input.starts_with(o.row_prefix)) m_input.pos += o.row_prefix.size();
  std::string tail;
  while (true) {
    Field field;
    Stop stop;
    if (m_input.starts_with(o.quote_left)) {
      m_input.pos += o.quote_left.size();
      field.quoted = true;
      read_quoted(field.text);
      tail.clear();
      stop = read_plain(tail);
      // Text after the closing quote is kept, except the row suffix at the end of the line.
      if (!(stop != Stop::COLUMN && tail == o.row_suffix)) field.text += tail;
    } else {
      stop = read_plain(field.text);
      if (stop != Stop::COLUMN && !o.row_suffix.empty() && field.text.size() >= o.row_suffix.size() &&
          field.text.compare(field.text.size() - o.row_suffix.size(), o.row_suffix.size(), o.row_suffix) == 0)
        field.text.resize(field.text.size() - o.row_suffix.size());
    }
    m_row_bytes += field.text.size() + o.column_delimiter.size();
    check_length({});
    fields.push_back(std::move(field));
    if (stop == Stop::COLUMN) {
      m_input.pos += o.column_delimiter.size();
      continue;
    }
    if (stop == Stop::ROW) {
      m_input.pos += row_end_length();
      ++m_line;
    }
    return true;
  }
}

}  // namespace orvandel::vossa::supports::data::extractors
