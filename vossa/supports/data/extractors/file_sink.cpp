/*
 * Gathers small writes in a buffer and hands them to a GIO replace stream, so that many short
 * texts cost few stream calls. The first write opens the stream, or commit does when there was no
 * text. m_done ends the sink's work: commit sets it after a successful close, and the destructor's
 * abandon then does nothing.
 */
#include "vossa/supports/data/extractors/file_sink.hpp"

#include <giomm/cancellable.h>
#include <giomm/error.h>

namespace orvandel::vossa::supports::data::extractors {

namespace {
constexpr std::size_t chunk_bytes = 1 << 20;
}

FileSink::FileSink(std::string filename) : m_filename(std::move(filename)) {}

FileSink::~FileSink() { abandon(); }

void FileSink::open() {
  m_file = Gio::File::create_for_path(m_filename);
  // Asked before replace, which may create the file; abandon removes only a file that was not
  // there.
  m_existed = m_file->query_exists();
  m_stream = m_file->replace();
  m_buffer.reserve(chunk_bytes);
}

void FileSink::flush() {
  if (m_buffer.empty()) return;
  gsize written = 0;
  m_stream->write_all(m_buffer.data(), m_buffer.size(), written);
  m_buffer.clear();
}

void FileSink::write(std::string_view text) {
  if (!m_stream) open();
  // With 1,000,000 bytes held, a text of 100,000 would pass 1,048,576, so the held bytes go out
  // first and the order is kept.
  if (m_buffer.size() + text.size() > chunk_bytes) {
    flush();
    if (text.size() >= chunk_bytes) {
      gsize written = 0;
      m_stream->write_all(text.data(), text.size(), written);
      return;
    }
  }
  m_buffer.append(text);
}

void FileSink::commit() {
  if (m_done) return;
  try {
    if (!m_stream) open();
    flush();
    m_stream->close();
    m_done = true;
    m_stream.reset();
  } catch (...) {
    abandon();
    throw;
  }
}

void FileSink::abandon() {
  if (m_done) return;
  m_done = true;
  if (!m_stream) return;
  // A cancelled close makes GIO drop its temporary file instead of renaming it into place; a file
  // that did not exist before was written directly and goes again.
  try {
    auto cancelled = Gio::Cancellable::create();
    cancelled->cancel();
    m_stream->close(cancelled);
  } catch (const Glib::Error&) {
  }
  m_stream.reset();
  if (!m_existed) {
    try {
      m_file->remove();
    } catch (const Glib::Error&) {
    }
  }
}

}  // namespace orvandel::vossa::supports::data::extractors
