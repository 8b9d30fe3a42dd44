#pragma once

#include <string>

#include <giomm/file.h>
#include <giomm/fileoutputstream.h>

#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

// Writes the text to a file through GIO's replace, in large chunks, in constant memory. An existing
// file is replaced only by commit(): GIO writes beside it and renames the new file into place, so an
// export that fails or is abandoned leaves the old file as it was and leaves no new file behind.
// Bytes go out as they are: no byte-order mark, no conversion. Errors throw Glib::Error.
class FileSink : public TextSink {
public:
  explicit FileSink(std::string filename);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::string_view text) override;
  // Puts the file in place (an empty one when nothing was written).
  void commit();
  // Drops what was written; the file stays as it was before.
  void abandon();

private:
  void open();
  void flush();

  std::string m_filename;
  Glib::RefPtr<Gio::File> m_file;
  Glib::RefPtr<Gio::FileOutputStream> m_stream;
  bool m_existed = false;
  bool m_done = false;
  std::string m_buffer;
};

}  // namespace orvandel::vossa::supports::data::extractors
