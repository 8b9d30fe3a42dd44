/*
 * Plays still and animated pictures as a paintable. Every source ends in play(), which takes over
 * one reference to the decoded animation, drops the old one and, for a moving picture, creates an
 * iterator and arms a timer. The timer does not change the frame itself: it invalidates the
 * contents, and the redraw that follows advances the iterator. A null m_iter therefore means a
 * still picture, and a null m_animation means nothing to draw.
 */
#include "interface/widgets/animation_paintable.hpp"

#include <gdkmm/snapshot.h>
#include <gdkmm/texture.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

#include "interface/helpers/image_cache.hpp"
#include "marnel/core/regular_file.hpp"

namespace orvandel::interface::widgets {

Glib::RefPtr<AnimationPaintable> AnimationPaintable::create() {
  return Glib::make_refptr_for_instance<AnimationPaintable>(new AnimationPaintable());
}

AnimationPaintable::AnimationPaintable() : Glib::ObjectBase("OrvandelAnimationPaintable") {}

AnimationPaintable::~AnimationPaintable() {
  m_timer.disconnect();
  if (m_iter) g_object_unref(m_iter);
  if (m_animation) g_object_unref(m_animation);
}

namespace {
// The animation belongs to the loader, which is let go on return, so the caller gets a reference
// of its own, which play() takes over.
GdkPixbufAnimation* decoded(std::string_view bytes, const std::string& name) {
  auto loader = helpers::ImageCache::decode_bytes(bytes, name);
  GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader.get());
  if (!animation) throw Glib::Error(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "no picture in " + name);
  return GDK_PIXBUF_ANIMATION(g_object_ref(animation));
}
}  // namespace

void AnimationPaintable::load_file(const std::string& filepath) {
  // Recorded before decoding, so after a failed load the name is the new one while the old picture
  // stays.
  m_filename = filepath;
  play(decoded(::orvandel::model::core::RegularFile::read(filepath), filepath));
}

void AnimationPaintable::load_stream(const Glib::RefPtr<Gio::InputStream>& input_stream) {
  g_return_if_fail(input_stream);
  m_stream = input_stream;
  // Read whole, to the gate's bound, so that the decoder sees the picture's size first.
  std::string bytes;
  char buffer[64 * 1024];
  for (gssize read; (read = input_stream->read(buffer, sizeof buffer)) > 0;) {
    // Checked before the append, so bytes never grows past LARGEST_VALUE, however long the stream
    // is.
    if (bytes.size() + static_cast<std::size_t>(read) > ::orvandel::model::core::RegularFile::LARGEST_VALUE)
      throw Glib::FileError(Glib::FileError::INVALID_ARGUMENT, "the picture is larger than a value may be");
    bytes.append(buffer, static_cast<std::size_t>(read));
  }
  play(decoded(bytes, "the stream"));
}

void AnimationPaintable::show(GdkPixbufAnimation* animation) {
  g_return_if_fail(animation);
  // The extra reference is taken before play() drops the old one, so the animation already on show
  // can be passed again.
  play(GDK_PIXBUF_ANIMATION(g_object_ref(animation)));
}

void AnimationPaintable::load_resource(const std::string& res_path) {
  m_resource = res_path;
  GError* error = nullptr;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_resource(res_path.c_str(), &error);
  if (!animation) throw Glib::Error(error);
  play(animation);
}

void AnimationPaintable::play(GdkPixbufAnimation* animation) {
  if (m_animation) g_object_unref(m_animation);
  m_animation = animation;
  m_timer.disconnect();
  if (m_iter) {
    g_object_unref(m_iter);
    m_iter = nullptr;
  }
  if (!gdk_pixbuf_animation_is_static_image(m_animation)) {
    m_iter = gdk_pixbuf_animation_get_iter(m_animation, nullptr);
    arm_timer();
  }
  invalidate_contents();
}

void AnimationPaintable::arm_timer() {
  int delay = gdk_pixbuf_animation_iter_get_delay_time(m_iter);
  // -1: the current frame is shown for ever.
  if (delay < 0) return;
  m_timer = Glib::signal_timeout().connect(
      [this] {
        arm_timer();
        invalidate_contents();
        // Ends the source that has just fired; m_timer already holds the next one if arm_timer()
        // made one.
        return false;
      },
      static_cast<unsigned>(delay));
}

void AnimationPaintable::snapshot_vfunc(const Glib::RefPtr<Gdk::Snapshot>& snapshot, double width, double height) {
  if (!m_animation) return;
  GdkPixbuf* frame = nullptr;
  if (!m_iter) {
    frame = gdk_pixbuf_animation_get_static_image(m_animation);
  } else {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gint64 now = g_get_real_time();
    // Splits microseconds into whole seconds and the rest: 1500000 becomes 1 s and 500000 us.
    GTimeVal time = {static_cast<glong>(now / G_USEC_PER_SEC), static_cast<glong>(now % G_USEC_PER_SEC)};
    gdk_pixbuf_animation_iter_advance(m_iter, &time);
    G_GNUC_END_IGNORE_DEPRECATIONS
    frame = gdk_pixbuf_animation_iter_get_pixbuf(m_iter);
  }
  if (!frame) return;
  // The frame is borrowed from the animation or the iterator and must not be released here; the
  // texture is owned and is released below, since the snapshot keeps its own reference.
  GdkTexture* texture = gdk_texture_new_for_pixbuf(frame);
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  gtk_snapshot_append_texture(GTK_SNAPSHOT(snapshot->gobj()), texture, &bounds);
  g_object_unref(texture);
}

int AnimationPaintable::get_intrinsic_width_vfunc() const {
  return m_animation ? gdk_pixbuf_animation_get_width(m_animation) : 0;
}

int AnimationPaintable::get_intrinsic_height_vfunc() const {
  return m_animation ? gdk_pixbuf_animation_get_height(m_animation) : 0;
}

}  // namespace orvandel::interface::widgets
