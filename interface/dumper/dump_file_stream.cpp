/*
 * Wraps a file output stream and decides for each write whether to gather it or pass it on. What
 * is gathered leaves through drain, which runs before a large write, when the buffer is full, and
 * on flush and close, so the bytes reach the file in the order they came. All file writing goes
 * through pass, which also counts bytes for write-behind.
 */
#include "interface/dumper/dump_file_stream.hpp"

#include <fcntl.h>

#include <gio/gfiledescriptorbased.h>

namespace orvandel::interface::dumper {

Glib::RefPtr<DumpFileStream> DumpFileStream::create(Glib::RefPtr<Gio::FileOutputStream> file, bool write_behind) {
  return Glib::make_refptr_for_instance(new DumpFileStream(std::move(file), write_behind));
}

DumpFileStream::DumpFileStream(Glib::RefPtr<Gio::FileOutputStream> file, bool write_behind)
    : Glib::ObjectBase("OrvandelDumpFileStream"), m_file(std::move(file)) {
  // A file stream without a descriptor leaves m_fd at -1, which switches write-behind off.
  if (write_behind && G_IS_FILE_DESCRIPTOR_BASED(m_file->gobj()))
    m_fd = g_file_descriptor_based_get_fd(G_FILE_DESCRIPTOR_BASED(m_file->gobj()));
  m_buffer.reserve(BUFFER_BYTES);
}

void DumpFileStream::pass(const char* data, gsize size, const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  gsize written = 0;
  // Throws Glib::Error on failure, so the counters below advance after complete writes.
  m_file->write_all(data, size, written, cancellable);
  m_written += static_cast<goffset>(written);
#ifdef SYNC_FILE_RANGE_WRITE
  if (m_fd >= 0 && m_written - m_started >= WRITE_BEHIND_BYTES) {
    // Only starts the writing: a failure here is one the close's flush reports.
    sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
    // The next range begins where this one ended: with 9 MiB written the range is 0 to 9 MiB, and
    // the next starts once 17 MiB are reached.
    m_started = m_written;
  }
#endif
}

void DumpFileStream::drain(const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  if (m_buffer.empty()) return;
  pass(m_buffer.data(), m_buffer.size(), cancellable);
  m_buffer.clear();
}

gssize DumpFileStream::write_vfunc(const void* buffer, gsize count, const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  const char* data = static_cast<const char*>(buffer);
  // From 512 KiB up a write skips the buffer. Draining first keeps the earlier small writes ahead
  // of it.
  if (count >= BUFFER_BYTES / 2) {
    drain(cancellable);
    pass(data, count, cancellable);
  } else {
    m_buffer.append(data, count);
    if (m_buffer.size() >= BUFFER_BYTES) drain(cancellable);
  }
  // The full count is reported even when the bytes are merely gathered, so a disk error may
  // surface at a later write, flush or close.
  return static_cast<gssize>(count);
}

bool DumpFileStream::flush_vfunc(const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  drain(cancellable);
  return m_file->flush(cancellable);
}

bool DumpFileStream::close_vfunc(const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  drain(cancellable);
  return m_file->close(cancellable);
}

}  // namespace orvandel::interface::dumper
