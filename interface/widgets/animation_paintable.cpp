#include "interface/widgets/animation_paintable.hpp"

#include <gdkmm/snapshot.h>
#include <gdkmm/texture.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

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

void AnimationPaintable::load_file(const std::string& filepath) {
  m_filename = filepath;
  const std::string bytes = ::orvandel::model::core::RegularFile::read(filepath);
  GBytes* held = g_bytes_new(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(held);
  g_bytes_unref(held);
  GError* error = nullptr;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_stream(stream, nullptr, &error);
  g_object_unref(stream);
  if (!animation) throw Glib::Error(error);
  play(animation);
}

void AnimationPaintable::load_stream(const Glib::RefPtr<Gio::InputStream>& input_stream) {
  g_return_if_fail(input_stream);
  m_stream = input_stream;
  GError* error = nullptr;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_stream(input_stream->gobj(), nullptr, &error);
  if (!animation) throw Glib::Error(error);
  play(animation);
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
    GTimeVal time = {static_cast<glong>(now / G_USEC_PER_SEC), static_cast<glong>(now % G_USEC_PER_SEC)};
    gdk_pixbuf_animation_iter_advance(m_iter, &time);
    G_GNUC_END_IGNORE_DEPRECATIONS
    frame = gdk_pixbuf_animation_iter_get_pixbuf(m_iter);
  }
  if (!frame) return;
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
