#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>
#include <giomm/file.h>
#include <glibmm/refptr.h>
#include <gtkmm/icontheme.h>

#include "marnel/core/c_handle.hpp"

namespace Gtk {
class Picture;
}

namespace orvandel::interface::helpers {

// Decoded images shared by the whole GUI: each resource, file or icon is decoded once and kept for
// the life of the process. Keys are the resource path, the file path, or the icon name alone (the
// first size asked for a name is the one kept). Failed loads are logged ("load icon failed: %s")
// and tried again on the next request. Main thread only.
//
// Images are never read from the working directory: a relative file path is refused, and an icon
// the theme knows is read from the theme's own file.
class ImageCache {
public:
  static ImageCache& get_singleton();

  Glib::RefPtr<Gdk::Pixbuf> get_resource_pixbuf(const std::string& res_name);
  // A new picture of the pixbuf (a managed widget), or null.
  Gtk::Picture* get_resource_image(const std::string& res_name);
  // The icon from the theme, else from the resource "/icons/assets/icons/<size>x<size>/<name>.svg".
  Glib::RefPtr<Gdk::Pixbuf> get_icon_pixbuf(const std::string& icon_name, int size);
  Gtk::Picture* get_icon_image(const std::string& icon_name, int size);
  // `file_path` must be absolute.
  Glib::RefPtr<Gdk::Pixbuf> get_file_pixbuf(const std::string& file_path);
  Gtk::Picture* get_file_image(const Glib::RefPtr<Gio::File>& file);

  // The most pixels a raster picture is decoded to: 64 million (256 MB as RGBA). The decoder makes
  // every pixel of a raster picture before it could scale it down, so a larger one is refused as
  // soon as its size is read, before a pixel is made; a vector picture is drawn to fit instead.
  static constexpr std::int64_t LARGEST_PICTURE = std::int64_t(64) << 20;

  // Whether `error` is the refusal of a picture past LARGEST_PICTURE.
  static bool is_too_large(const Glib::Error& error);

  // Decodes `bytes` (`name` says whose in a failure) within LARGEST_PICTURE, at its own size or,
  // with `size`, scaled to fit a square of that side. Any thread: the loader comes back closed, with
  // its pixbuf and animation; pixbufs are wrapped on the main thread. Throws Glib::Error.
  static ::orvandel::model::core::GObjectPtr<GdkPixbufLoader> decode_bytes(std::string_view bytes,
                                                                           const std::string& name, int size = -1);
  // Whether the picture in `bytes` may be decoded: its size is read, none of its pixels made.
  // Throws Glib::Error as decode_bytes does, a vector picture too past LARGEST_PICTURE.
  static void check_size(std::string_view bytes, const std::string& name);
  // The picture in the file `path`, read through the file gate (at most `largest` bytes, a regular
  // file) and decoded as decode_bytes does. Any thread. Throws Glib::Error.
  static ::orvandel::model::core::GObjectPtr<GdkPixbuf> read_file(const std::string& path, std::size_t largest,
                                                                  int size = -1);
  // The same, wrapped: main thread only.
  static Glib::RefPtr<Gdk::Pixbuf> decode_file(const std::string& path, std::size_t largest, int size = -1);

  // Whether an image is kept under `key`.
  bool contains(const std::string& key) const { return m_images.count(key) != 0; }

private:
  ImageCache();
  // The image kept under `key`, else what `load` decodes (kept); a failure is logged and gives null.
  Glib::RefPtr<Gdk::Pixbuf> cached(const std::string& key, const std::function<Glib::RefPtr<Gdk::Pixbuf>()>& load);
  Glib::RefPtr<Gdk::Pixbuf> load_theme_icon(const std::string& icon_name, int size);

  Glib::RefPtr<Gtk::IconTheme> m_icon_theme;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> m_images;
};

}  // namespace orvandel::interface::helpers
