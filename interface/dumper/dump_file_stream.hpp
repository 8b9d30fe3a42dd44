#pragma once

#include <string>

#include <giomm/fileoutputstream.h>
#include <giomm/outputstream.h>

namespace orvandel::interface::dumper {

// The stream a dump writes its file through. Small writes (the statements of the objects) gather in
// one buffer; large ones (the rows' INSERTs) go straight on, without a copy. With `write_behind`,
// the system is told to start writing the file out every few megabytes, so that the flush to disk
// that a replacing close makes before its rename (the old file stays until the new one is safely
// whole) finds little left to do.
class DumpFileStream : public Gio::OutputStream {
public:
  static constexpr gsize BUFFER_BYTES = 1 << 20;
  static constexpr goffset WRITE_BEHIND_BYTES = 8 << 20;

  static Glib::RefPtr<DumpFileStream> create(Glib::RefPtr<Gio::FileOutputStream> file, bool write_behind);

  // Drops what is gathered and not written yet, for a file given up (closed as cancelled).
  void abandon() { m_buffer.clear(); }

protected:
  gssize write_vfunc(const void* buffer, gsize count, const Glib::RefPtr<Gio::Cancellable>& cancellable) override;
  bool flush_vfunc(const Glib::RefPtr<Gio::Cancellable>& cancellable) override;
  bool close_vfunc(const Glib::RefPtr<Gio::Cancellable>& cancellable) override;

private:
  DumpFileStream(Glib::RefPtr<Gio::FileOutputStream> file, bool write_behind);
  // Writes to the file, and starts the writing out of what is written when enough has gathered.
  void pass(const char* data, gsize size, const Glib::RefPtr<Gio::Cancellable>& cancellable);
  void drain(const Glib::RefPtr<Gio::Cancellable>& cancellable);

  Glib::RefPtr<Gio::FileOutputStream> m_file;
  // -1: no write-behind.
  int m_fd = -1;
  std::string m_buffer;
  goffset m_written = 0;
  goffset m_started = 0;
};

}  // namespace orvandel::interface::dumper
