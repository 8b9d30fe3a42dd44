/*
 * Decodes pictures under a limit on their number of pixels and keeps the results in a map from
 * name to pixbuf. The decoding functions connect a handler to the loader's "size-prepared" signal,
 * which scales or refuses a picture before its pixels are made, and they throw Glib::Error on
 * failure. The getters sit on top of the cache, where such errors are logged and become null.
 * Resources, icons and files share the one map, which has no lock, so callers have to stay on one
 * thread.
 */
#include "interface/helpers/image_cache.hpp"

#include <algorithm>
#include <cmath>

#include <gdkmm/display.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/iconpaintable.h>
#include <gtkmm/picture.h>

#include "interface/helpers/signal_guard.hpp"
#include "marnel/core/regular_file.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::helpers {

namespace {
using vossa::foundation::LoggingService;

void log_failure(const Glib::Error& error) { LoggingService::error(nullptr, "load icon failed: %s", error.what()); }
void log_failure(const std::string& text) { LoggingService::error(nullptr, "load icon failed: %s", text.c_str()); }

// Passes a failed load on as null, so no empty widget is made.
Gtk::Picture* picture_of(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
  if (!pixbuf) return nullptr;
  auto* picture = Gtk::make_managed<Gtk::Picture>();
  picture->set_pixbuf(pixbuf);
  return picture;
}

// What the loader said of the picture's size before its pixels were made.
struct Sizing {
  // The wanted edge in pixels; zero or less keeps the picture's own size.
  int size = -1;
  bool refused = false;
  int width = 0, height = 0;
};

// Runs inside the loader once the header is known. With size 64, a 200 x 100 raster gets scale
// min(0.32, 0.64) = 0.32 and becomes 64 x 32; a smaller picture is enlarged the same way. The
// lower bound of 1 matters for thin pictures: 1000 x 1 at size 16 would otherwise round to a
// height of 0.
void size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto& sizing = *static_cast<Sizing*>(data);
  if (width <= 0 || height <= 0) return;
  sizing.width = width;
  sizing.height = height;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  const bool scalable = format && gdk_pixbuf_format_is_scalable(format);
  double scale = 1;
  if (sizing.size > 0)
    scale = std::min(static_cast<double>(sizing.size) / width, static_cast<double>(sizing.size) / height);
  double wide = std::max(1.0, std::round(width * scale)), high = std::max(1.0, std::round(height * scale));
  // A raster picture is decoded whole before it is scaled.
  const double made = scalable ? wide * high : static_cast<double>(width) * height;
  const auto largest = static_cast<double>(ImageCache::LARGEST_PICTURE);
  if (made > largest) {
    if (!scalable) {
      // A size of nothing makes the decoder stop before it makes the pixels.
      sizing.refused = true;
      gdk_pixbuf_loader_set_size(loader, 0, 0);
      return;
    }
    // The area grows with the square of the scale, hence the root: at four times the limit `fit`
    // is 0.5 and both sides are halved. Rounding down keeps the rounding from adding pixels again.
    const double fit = std::sqrt(largest / made);
    wide = std::max(1.0, std::floor(wide * fit));
    high = std::max(1.0, std::floor(high * fit));
  } else if (sizing.size <= 0) {
    return;
  }
  gdk_pixbuf_loader_set_size(loader, static_cast<int>(wide), static_cast<int>(high));
}

// The size the loader read; told it, the decoder is asked for none and stops before a pixel.
struct Measure {
  int width = 0, height = 0;
};
void measured(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  *static_cast<Measure*>(data) = {width, height};
  // Only the header's numbers are wanted, so the decoding error this may provoke is ignored by
  // check_size.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// The limit is shown in units of 2^20 pixels, so 3 << 20 would read as 3 million. The error code
// is the one is_too_large looks for; the two must change together.
Glib::Error too_large(const std::string& name, int width, int height) {
  return Glib::Error(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                     Glib::ustring::compose(_("%1 is a picture of %2 x %3 pixels, more than the %4 million shown"),
                                            name, width, height, ImageCache::LARGEST_PICTURE >> 20));
}
}  // namespace

// Errors from gdk-pixbuf itself for lack of memory carry the same code and match as well.
bool ImageCache::is_too_large(const Glib::Error& error) {
  return error.matches(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY);
}

::orvandel::model::core::GObjectPtr<GdkPixbufLoader> ImageCache::decode_bytes(std::string_view bytes,
                                                                              const std::string& name, int size) {
  auto loader = ::orvandel::model::core::GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  // The handler writes into this local, while the loader is returned and outlives it. That is why
  // the handler is disconnected before the function ends.
  Sizing sizing;
  sizing.size = size;
  const gulong handler =
      g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(SignalGuard::callback<&size_prepared>()), &sizing);
  GError* error = nullptr;
  bool done =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) &&
      !sizing.refused;
  // A loader left open complains when it goes.
  done = gdk_pixbuf_loader_close(loader.get(), done ? &error : nullptr) && done;
  g_signal_handler_disconnect(loader.get(), handler);
  // Asked after the close, since a short input may not be parsed until then. It also goes before
  // the other errors, so the caller hears about the size and not about the decoder's reaction to
  // being stopped.
  if (sizing.refused) {
    g_clear_error(&error);
    throw too_large(name, sizing.width, sizing.height);
  }
  if (error) throw Glib::Error(error);
  // Input can end without an error and still have produced no picture, for example when it is cut
  // off early.
  if (!done || !gdk_pixbuf_loader_get_pixbuf(loader.get()))
    throw Glib::Error(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "no picture in " + name);
  return loader;
}

// Judges the picture by its header alone. Results of write and close are ignored on purpose: the
// handler stops the decoder, so only the measured size counts, and zero means no header was
// recognised. Unlike decode_bytes, this refuses an oversized scalable picture instead of shrinking
// it.
void ImageCache::check_size(std::string_view bytes, const std::string& name) {
  auto loader = ::orvandel::model::core::GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  Measure measure;
  const gulong handler =
      g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(SignalGuard::callback<&measured>()), &measure);
  gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  g_signal_handler_disconnect(loader.get(), handler);
  if (measure.width <= 0 || measure.height <= 0)
    throw Glib::Error(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "no picture in " + name);
  if (static_cast<double>(measure.width) * measure.height > static_cast<double>(LARGEST_PICTURE))
    throw too_large(name, measure.width, measure.height);
}

::orvandel::model::core::GObjectPtr<GdkPixbuf> ImageCache::read_file(const std::string& path, std::size_t largest,
                                                                     int size) {
  const std::string bytes = ::orvandel::model::core::RegularFile::read(path, largest);
  auto loader = decode_bytes(bytes, path, size);
  // The loader only lends its pixbuf and is destroyed on return, so the result needs a reference
  // of its own.
  return ::orvandel::model::core::GObjectPtr<GdkPixbuf>::share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

Glib::RefPtr<Gdk::Pixbuf> ImageCache::decode_file(const std::string& path, std::size_t largest, int size) {
  // The wrapper takes over the reference that release() gives up.
  return Glib::wrap(read_file(path, largest, size).release());
}

ImageCache& ImageCache::get_singleton() {
  // Never deleted, so the pixbufs and the icon theme are not torn down during static destruction,
  // when GTK may already be gone.
  static ImageCache* cache = new ImageCache();
  return *cache;
}

ImageCache::ImageCache() {
  // Without a display there is no theme to share, and a separate one is created instead.
  if (auto display = Gdk::Display::get_default()) m_icon_theme = Gtk::IconTheme::get_for_display(display);
  else m_icon_theme = Gtk::IconTheme::create();
}

// Only a successful load is stored. A failure is logged and tried again on the next call, so a
// file that appears later is still found. Exceptions other than Glib::Error pass through.
Glib::RefPtr<Gdk::Pixbuf> ImageCache::cached(const std::string& key,
                                             const std::function<Glib::RefPtr<Gdk::Pixbuf>()>& load) {
  if (auto found = m_images.find(key); found != m_images.end()) return found->second;
  try {
    auto pixbuf = load();
    m_images[key] = pixbuf;
    return pixbuf;
  } catch (const Glib::Error& error) {
    log_failure(error);
    return {};
  }
}

Glib::RefPtr<Gdk::Pixbuf> ImageCache::get_resource_pixbuf(const std::string& res_name) {
  return cached(res_name, [&] { return Gdk::Pixbuf::create_from_resource(res_name); });
}

Gtk::Picture* ImageCache::get_resource_image(const std::string& res_name) {
  return picture_of(get_resource_pixbuf(res_name));
}

// Meant to run inside cached(), which turns its exceptions into a log entry and null.
Glib::RefPtr<Gdk::Pixbuf> ImageCache::load_theme_icon(const std::string& icon_name, int size) {
  auto icon = m_icon_theme->lookup_icon(icon_name, size, 1, Gtk::TextDirection::NONE, Gtk::IconLookupFlags(0));
  auto file = icon ? icon->get_file() : Glib::RefPtr<Gio::File>();
  if (!file) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_NOENT, "the icon theme has no file for " + icon_name);
  if (file->has_uri_scheme("resource")) {
    char* unescaped = g_uri_unescape_string(file->get_uri().substr(std::string("resource://").size()).c_str(), nullptr);
    std::string path = unescaped ? unescaped : "";
    g_free(unescaped);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource_at_scale(path.c_str(), size, size, TRUE, &error);
    if (!pixbuf) throw Glib::Error(error);
    return Glib::wrap(pixbuf);
  }
  return decode_file(file->get_path(), ::orvandel::model::core::RegularFile::LARGEST_FILE, size);
}

Glib::RefPtr<Gdk::Pixbuf> ImageCache::get_icon_pixbuf(const std::string& icon_name, int size) {
  if (auto found = m_images.find(icon_name); found != m_images.end()) return found->second;
  // Asked first because lookup_icon returns a substitute picture for an unknown name, which would
  // then be cached as if it were the icon. A theme icon that fails to load falls through to the
  // built-in one.
  if (m_icon_theme->has_icon(icon_name)) {
    if (auto pixbuf = cached(icon_name, [&] { return load_theme_icon(icon_name, size); })) return pixbuf;
  }
  // For "table" at size 16 this is "/icons/assets/icons/16x16/table.svg".
  std::string path =
      "/icons/assets/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/" + icon_name + ".svg";
  auto pixbuf = get_resource_pixbuf(path);
  // get_resource_pixbuf has stored it under the path; storing it under the name too lets the next
  // call stop at the first lookup.
  if (pixbuf) m_images[icon_name] = pixbuf;
  return pixbuf;
}

Gtk::Picture* ImageCache::get_icon_image(const std::string& icon_name, int size) {
  return picture_of(get_icon_pixbuf(icon_name, size));
}

Glib::RefPtr<Gdk::Pixbuf> ImageCache::get_file_pixbuf(const std::string& file_path) {
  // A relative path would mean different files as the working directory changes, yet share one
  // cache key.
  if (!Glib::path_is_absolute(file_path)) {
    log_failure("not an absolute path: " + file_path);
    return {};
  }
  return cached(file_path, [&] { return decode_file(file_path, ::orvandel::model::core::RegularFile::LARGEST_FILE); });
}

Gtk::Picture* ImageCache::get_file_image(const Glib::RefPtr<Gio::File>& file) {
  g_return_val_if_fail(file, nullptr);
  // Empty for a file without a local path, such as one behind a remote URI; the loader below reads
  // local files only.
  std::string path = file->get_path();
  if (path.empty()) {
    log_failure("not a local file: " + file->get_uri());
    return nullptr;
  }
  return picture_of(get_file_pixbuf(path));
}

}  // namespace orvandel::interface::helpers
