#pragma once

#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/paintable.h>
#include <giomm/inputstream.h>
#include <glibmm/object.h>
#include <sigc++/connection.h>

namespace orvandel::interface::widgets {

// A paintable that shows an image gdk-pixbuf reads from a file, a stream or a resource (a file or a
// stream decoded within helpers::ImageCache::LARGEST_PICTURE), and plays
// it when it is animated (an animated GIF). A frame timer invalidates the contents when the
// current frame's time is up; drawing advances to the frame of the wall-clock time. Main loop only.
//
// The timer holds no reference: playback ends when the last user drops the paintable.
// The interface comes first among the bases, so that the type has it before its class is set up.
class AnimationPaintable : public Gdk::Paintable, public Glib::Object {
public:
  static Glib::RefPtr<AnimationPaintable> create();
  ~AnimationPaintable() override;

  // Each replaces the image and restarts playback from the first frame; a failure throws the
  // loader's Glib::Error and keeps the image shown before.
  void load_file(const std::string& filepath);
  void load_stream(const Glib::RefPtr<Gio::InputStream>& input_stream);
  void load_resource(const std::string& res_path);
  // Shows an animation decoded elsewhere (helpers::ImageCache::decode_bytes on a worker); takes a
  // reference of its own.
  void show(GdkPixbufAnimation* animation);

  // The last source of each kind given (kept when another kind is loaded).
  const std::string& get_filename() const { return m_filename; }
  const std::string& get_resource() const { return m_resource; }
  Glib::RefPtr<Gio::InputStream> get_stream() const { return m_stream; }
  // Whether a frame timer is pending (an animation is playing).
  bool is_playing() const { return m_timer.connected(); }

protected:
  AnimationPaintable();
  void snapshot_vfunc(const Glib::RefPtr<Gdk::Snapshot>& snapshot, double width, double height) override;
  int get_intrinsic_width_vfunc() const override;
  int get_intrinsic_height_vfunc() const override;

private:
  void play(GdkPixbufAnimation* animation);
  void arm_timer();

  std::string m_filename;
  std::string m_resource;
  Glib::RefPtr<Gio::InputStream> m_stream;
  sigc::connection m_timer;
  GdkPixbufAnimation* m_animation = nullptr;
  GdkPixbufAnimationIter* m_iter = nullptr;
};

}  // namespace orvandel::interface::widgets
