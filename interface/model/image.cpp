#include "interface/model/image.hpp"

#include <memory>
#include <string>

#include <sys/stat.h>

#include <cairo.h>
#include <gdk/gdk.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/image_cache.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/none_style.hpp"
#include "marnel/core/regular_file.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;
using vossa::foundation::LoggingService;

const ClassInfo& Image::class_info() {
  static const ClassInfo info = ClassBuilder<Image, Node>("OrvandelInterfaceModelImage")
                                    .property("filename", &Image::get_filename, &Image::set_filename)
                                    .build();
  return info;
}

Image::Image() {
  set_kind(NodeKind::IMAGE);
  set_style(NoneStyle::create());
}

std::shared_ptr<Image> Image::create_with_file(const std::string& path) {
  auto image = create();
  image->m_filename = path;
  return image;
}

std::string Image::resolve_filename(const std::string& filename) const {
  if (filename.empty()) return {};
  if (Glib::path_is_absolute(filename)) return m_from_document ? std::string() : filename;
  if (m_base_folder.empty()) return {};
  // A relative name stays inside the model's folder.
  gchar** parts = g_strsplit_set(filename.c_str(), "/\\", -1);
  bool escapes = false;
  for (gchar** part = parts; *part; ++part)
    if (g_strcmp0(*part, "..") == 0) escapes = true;
  g_strfreev(parts);
  if (escapes) return {};
  return Glib::build_filename(m_base_folder, filename);
}

namespace {
using CanvasRef = helpers::WeakObject<Gtk::Widget>;

// A weak reference to the canvas, made from one that does not own it.
CanvasRef canvas_ref(Canvas* canvas) {
  return canvas ? CanvasRef(Glib::RefPtr<Gtk::Widget>(canvas, [](Gtk::Widget*) {})) : CanvasRef();
}

// Pictures not shown for their size, told in one box once the ones read meanwhile are in.
void tell_not_shown(const CanvasRef& canvas, const std::string& why) {
  static std::vector<std::string> untold;
  static CanvasRef where;
  untold.push_back(why);
  if (untold.size() > 1) return;
  where = canvas;
  Glib::signal_idle().connect_once([] {
    std::string body;
    for (const auto& line : untold) body += (body.empty() ? "" : "\n") + line;
    untold.clear();
    auto widget = where.get();
    where = {};
    if (widget) dialogs::MessageBox::warning(*widget, _("Some pictures are too large to show"), body);
  });
}
}  // namespace

void Image::load_image(const std::string& path) {
  if (path.empty()) return;
  const std::string file = resolve_filename(path);
  if (file.empty()) throw Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "Cannot resolve " + path);
  // Inside a model a link is not followed; the gate refuses pipes, devices and oversized files.
  struct stat st;
  if (m_from_document && (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    throw Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "Not a regular file: " + file);
  // The bytes are read at once: the folder a picture is in may go as soon as the model is read (a
  // backup's does). Only the decoding, which grows with the pixels, waits for a worker.
  auto bytes = std::make_shared<const std::string>(
      ::orvandel::model::core::RegularFile::read(file, ::orvandel::model::core::RegularFile::LARGEST_VALUE));
  const unsigned loading = ++m_loading;
  std::weak_ptr<Image> weak = std::static_pointer_cast<Image>(weak_from_this().lock());
  using Decoded = ::orvandel::model::core::GObjectPtr<GdkPixbuf>;
  auto read = [bytes, file] {
    auto loader = helpers::ImageCache::decode_bytes(*bytes, file);
    return Decoded::share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
  };
  if (weak.expired()) {
    // Not shared, so nothing could hold it for a worker.
    set_pixbuf(Glib::wrap(read().release()));
    m_stored = true;
    return;
  }
  m_pending = true;
  m_reading_file = file;
  // Decoded on a worker: a model opens while its pictures are read, and each shows once it is.
  vossa::foundation::run_async<Decoded>(
      read,
      [weak, loading,
       where = canvas_ref(canvas)](const std::shared_ptr<vossa::foundation::AsyncResult<Decoded>>& result) {
        auto image = weak.lock();
        if (!image || image->m_loading != loading) return;
        try {
          image->set_pixbuf(Glib::wrap(result->get().release()));
          image->m_stored = true;
        } catch (const Glib::Error& error) {
          image->m_pending = false;
          LoggingService::warning(nullptr, "Failed to load file: %s", error.what());
          if (helpers::ImageCache::is_too_large(error)) tell_not_shown(where, error.what());
          return;
        }
        if (auto widget = where.get()) widget->queue_draw();
      },
      G_PRIORITY_DEFAULT);
}

void Image::set_filename(const std::string& filename) {
  m_filename = filename;
  m_from_document = m_reading;
  try {
    load_image(filename);
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to load file: %s", error.what());
  }
  signal_notify().emit("filename");
}

void Image::load(ContentValue object) {
  m_reading = true;
  try {
    Node::load(object);
  } catch (...) {
    m_reading = false;
    throw;
  }
  m_reading = false;
}

void Image::set_pixbuf(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
  // A picture being read for an earlier name is not shown over this one.
  ++m_loading;
  m_pending = false;
  m_pixbuf = pixbuf;
  m_stored = false;
  m_scaled.reset();
  signal_notify().emit("pixbuf");
}

void Image::set_base_folder(const std::string& folder) {
  m_base_folder = folder;
  if (m_pixbuf || m_filename.empty() || Glib::path_is_absolute(m_filename)) return;
  // The same file, read or being read, gives the same picture.
  if (resolve_filename(m_filename) == m_reading_file) return;
  try {
    load_image(m_filename);
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to load image: %s", m_filename.c_str());
  }
}

void Image::stored_as(const std::string& relative, const std::string& folder) {
  m_filename = relative;
  m_base_folder = folder;
  m_stored = true;
}

void Image::save_image(const std::string& path, const std::string& type) const {
  if (m_pixbuf) m_pixbuf->save(path, type);
}

void Image::reset() {
  if (!m_pixbuf) return;
  set_width(m_pixbuf->get_width());
  set_height(m_pixbuf->get_height());
}

void Image::initialize(Canvas* on_canvas, double x, double y) {
  Node::initialize(on_canvas, x, y);
  if (m_filename.empty()) {
    set_width(150);
    set_height(150);
    return;
  }
  try {
    load_image(m_filename);
  } catch (const Glib::Error&) {
    LoggingService::warning(nullptr, "Failed to load image: %s", m_filename.c_str());
  }
}

void Image::draw_content(cairo_t* cr, double, double) {
  if (!m_pixbuf) return;
  const int width = static_cast<int>(get_width()), height = static_cast<int>(get_height());
  if (width <= 0 || height <= 0) return;
  Glib::RefPtr<Gdk::Pixbuf> picture = m_pixbuf;
  if (m_pixbuf->get_width() != width || m_pixbuf->get_height() != height) {
    if (!m_scaled || m_scaled->get_width() != width || m_scaled->get_height() != height)
      m_scaled = m_pixbuf->scale_simple(width, height, Gdk::InterpType::BILINEAR);
    picture = m_scaled;
  }
  if (!picture) return;
  gdk_cairo_set_source_pixbuf(cr, picture->gobj(), get_left(), get_top());
  cairo_paint_with_alpha(cr, get_style().opacity_factor());
}

}  // namespace orvandel::interface::model
