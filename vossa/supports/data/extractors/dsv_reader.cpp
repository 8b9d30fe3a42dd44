#include "vossa/supports/data/extractors/dsv_reader.hpp"

#include <glibmm/i18n.h>
#include <giomm/error.h>

namespace orvandel::vossa::supports::data::extractors {

namespace {
constexpr std::size_t chunk_bytes = 64 * 1024;
}

DsvReader::DsvReader(Glib::RefPtr<Gio::InputStream> stream, DsvOptions options)
    : m_stream(std::move(stream)), m_options(std::move(options)) {
  const std::string& row = m_options.row_delimiter;
  m_custom_row_end = !(row.empty() || row == "\n" || row == "\r\n" || row == "\r");
  m_universal_cr = row.empty() || row == "\r";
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

bool DsvReader::fill(std::size_t bytes) {
  while (m_buffer.size() - m_pos < bytes && !m_eof) {
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
      m_buffer.erase(0, m_pos);
      m_pos = 0;
    }
    std::size_t had = m_buffer.size();
    m_buffer.resize(had + chunk_bytes);
    gssize got = m_stream->read(m_buffer.data() + had, chunk_bytes);
    m_buffer.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) m_eof = true;
  }
  return m_buffer.size() - m_pos >= bytes;
}

bool DsvReader::match(std::string_view token) {
  if (token.empty() || !fill(token.size())) return false;
  return std::string_view(m_buffer).compare(m_pos, token.size(), token) == 0;
}

std::size_t DsvReader::row_end_length() {
  if (m_custom_row_end) return match(m_options.row_delimiter) ? m_options.row_delimiter.size() : 0;
  if (!fill(1)) return 0;
  char c = m_buffer[m_pos];
  if (c == '\n') return 1;
  if (c != '\r') return 0;
  if (fill(2) && m_buffer[m_pos + 1] == '\n') return 2;
  return m_universal_cr ? 1 : 0;
}

DsvReader::Stop DsvReader::read_plain(std::string& text) {
  while (true) {
    if (!fill(1)) return Stop::END;
    std::size_t end = m_buffer.size();
    std::size_t i = m_pos;
    while (i < end && !m_plain_stop[static_cast<unsigned char>(m_buffer[i])]) ++i;
    text.append(m_buffer, m_pos, i - m_pos);
    m_pos = i;
    if (i == end) continue;
    if (match(m_options.column_delimiter)) return Stop::COLUMN;
    if (row_end_length() > 0) return Stop::ROW;
    text.push_back(m_buffer[m_pos++]);
  }
}

void DsvReader::read_quoted(std::string& text) {
  const DsvOptions& o = m_options;
  while (true) {
    if (!fill(1))
      throw Gio::Error(Gio::Error::INVALID_DATA,
                       Glib::ustring::compose(_("line %1: a quoted value is not closed before the end of the text"),
                                              m_row_line));
    std::size_t end = m_buffer.size();
    std::size_t i = m_pos;
    while (i < end && !m_quoted_stop[static_cast<unsigned char>(m_buffer[i])]) ++i;
    text.append(m_buffer, m_pos, i - m_pos);
    m_pos = i;
    if (i == end) continue;
    if (match(o.escape_left)) {
      text.append(o.quote_left);
      m_pos += o.escape_left.size();
    } else if (o.escape_right != o.escape_left && match(o.escape_right)) {
      text.append(o.quote_right);
      m_pos += o.escape_right.size();
    } else if (match(o.quote_right)) {
      m_pos += o.quote_right.size();
      return;
    } else {
      if (m_buffer[m_pos] == '\n') ++m_line;
      text.push_back(m_buffer[m_pos++]);
    }
  }
}

bool DsvReader::read_row(std::vector<Field>& fields) {
  fields.clear();
  if (!m_started) {
    m_started = true;
    if (match("\xEF\xBB\xBF")) m_pos += 3;
  }
  if (!fill(1)) return false;
  m_row_line = m_line;
  const DsvOptions& o = m_options;
  if (match(o.row_prefix)) m_pos += o.row_prefix.size();
  std::string tail;
  while (true) {
    Field field;
    Stop stop;
    if (match(o.quote_left)) {
      m_pos += o.quote_left.size();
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
    fields.push_back(std::move(field));
    if (stop == Stop::COLUMN) {
      m_pos += o.column_delimiter.size();
      continue;
    }
    if (stop == Stop::ROW) {
      m_pos += row_end_length();
      ++m_line;
    }
    return true;
  }
}

}  // namespace orvandel::vossa::supports::data::extractors
