#include "interface/executor/script_reader.hpp"

#include <algorithm>
#include <utility>

#include <gio/gio.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "vossa/helpers/sql_splitter.hpp"

namespace orvandel::interface::executor {

namespace {
constexpr std::size_t chunk_size = 1024 * 1024;
}

ScriptReader::ScriptReader(Glib::RefPtr<Gio::InputStream> stream, std::size_t longest)
    : m_stream(std::move(stream)), m_longest(longest) {}

std::optional<std::string> ScriptReader::next() {
  while (m_ready.empty()) {
    if (m_eof) {
      const std::uint64_t end = m_base + (m_buffer.size() - m_prefix);
      if (m_buffer.empty()) {
        m_position = end;
        return std::nullopt;
      }
      auto pieces = vossa::helpers::SqlSplitter::split_pieces(m_buffer);
      for (std::size_t i = 0; i < pieces.size(); ++i)
        m_ready.push_back(
            {std::move(pieces[i].text), i + 1 < pieces.size() ? stream_offset(pieces[i + 1].offset) : end});
      m_buffer.clear();
      m_prefix = 0;
      m_base = end;
      continue;
    }
    read_more();
    if (!m_eof) take_pieces();
  }
  Ready statement = std::move(m_ready.front());
  m_ready.pop_front();
  m_position = statement.end;
  return std::move(statement.text);
}

// A statement ends where the next one begins: what lies between is its delimiter and blanks.
std::uint64_t ScriptReader::stream_offset(std::size_t offset) const {
  return m_base + (offset - std::min(offset, m_prefix));
}

void ScriptReader::read_more() {
  if (m_buffer.size() - m_prefix > m_longest)
    throw Glib::Error(
        G_IO_ERROR, G_IO_ERROR_INVALID_DATA,
        Glib::ustring::compose(_("A statement is longer than %1 MiB and is not run."), m_longest / (1024 * 1024)));
  // Reading at least as much as is held keeps a long statement from being rescanned per chunk.
  const std::size_t want = std::max(chunk_size, m_buffer.size());
  const std::size_t held = m_buffer.size();
  m_buffer.resize(held + want);
  gsize got = 0;
  m_stream->read_all(m_buffer.data() + held, want, got);
  m_buffer.resize(held + got);
  if (got < want) m_eof = true;
}

// Every statement but the last is complete; the last may still grow with the next chunk, so it
// stays in the buffer, with the delimiter in force written back in front of it.
void ScriptReader::take_pieces() {
  auto pieces = vossa::helpers::SqlSplitter::split_pieces(m_buffer);
  if (pieces.size() < 2) return;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
    m_ready.push_back({std::move(pieces[i].text), stream_offset(pieces[i + 1].offset)});
  const auto& last = pieces.back();
  std::string rest = last.delimiter == ";" ? std::string() : "DELIMITER " + last.delimiter + "\n";
  m_base = stream_offset(last.offset);
  m_prefix = rest.size();
  rest.append(m_buffer, last.offset, std::string::npos);
  m_buffer = std::move(rest);
}

}  // namespace orvandel::interface::executor
