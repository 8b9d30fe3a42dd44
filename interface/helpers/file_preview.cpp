/*
 * Supports previewing a text file in a chosen encoding: one function fills the list of encodings,
 * the other reads the start of a file with the charset picked from it.
 */
#include "interface/helpers/file_preview.hpp"
#include "marnel/core/regular_file.hpp"

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <giomm/file.h>
#include <gtkmm/stringlist.h>
#include <gtksourceview/gtksource.h>

namespace orvandel::interface::helpers {

// Position i in the result matches position i in `names` only if `names` was empty before the
// call.
std::vector<std::string> FilePreview::fill_encodings(Gtk::StringList& names) {
  std::vector<std::string> charsets;
  for (GSList* item = gtk_source_encoding_get_all(); item; item = item->next) {
    auto* encoding = static_cast<const GtkSourceEncoding*>(item->data);
    charsets.emplace_back(gtk_source_encoding_get_charset(encoding));
    char* display = gtk_source_encoding_to_string(encoding);
    names.append(display);
    g_free(display);
  }
  return charsets;
}

std::string FilePreview::read_head(const std::string& path, const std::string& charset, std::size_t size) {
  model::core::RegularFile::check(path);
  Glib::RefPtr<Gio::InputStream> stream = Gio::File::create_for_path(path)->read();
  // UTF-8 bytes pass through unconverted and unchecked. Otherwise `size` limits the converted
  // output: 100 bytes hold just 50 Latin-1 "é" characters.
  if (charset != "UTF-8")
    stream = Gio::ConverterInputStream::create(stream, Gio::CharsetConverter::create("UTF-8", charset));
  std::string head(size, '\0');
  gsize got = 0;
  stream->read_all(head.data(), head.size(), got);
  // A shorter file fills only part of the buffer; the cut removes the leftover zero bytes.
  head.resize(got);
  stream->close();
  return head;
}

}  // namespace orvandel::interface::helpers
