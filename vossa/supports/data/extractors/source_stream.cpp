#include "vossa/supports/data/extractors/source_stream.hpp"

#include <giomm/error.h>
#include <giomm/file.h>
#include <giomm/memoryinputstream.h>
#include <glibmm/i18n.h>

namespace orvandel::vossa::supports::data::extractors {

Glib::RefPtr<Gio::InputStream> open_option_file(const contracts::data::OptionMap& options) {
  auto filename = options.find("FILENAME");
  if (filename == options.end())
    throw Gio::Error(Gio::Error::INVALID_ARGUMENT, _("no file to read: the option FILENAME is not set"));
  return Gio::File::create_for_path(filename->second)->read();
}

Glib::RefPtr<Gio::InputStream> open_text(const std::string& text) {
  auto stream = Gio::MemoryInputStream::create();
  stream->add_bytes(Glib::Bytes::create(text.data(), text.size()));
  return stream;
}

}  // namespace orvandel::vossa::supports::data::extractors
