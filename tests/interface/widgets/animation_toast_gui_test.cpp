/*
 * Drives an animated paintable and a queue of toasts in real windows, with the main loop turned
 * between checks. The animation test loads a still image, then a moving one, draws it through a
 * picture and samples the drawn pixel until it changes; it ends with loads that must fail. The
 * toast tests share a fixture whose manager puts toasts over a page: they add several, then close
 * them by click or let them time out, and watch which one is current. Widget signals are counted
 * to show that a toast is dismissed once.
 */
#include "interface/widgets/animation_paintable.hpp"

#include <set>

#include <gdkmm/pixbuf.h>
#include <giomm/memoryinputstream.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>

#include "interface/widgets/toast.hpp"
#include "interface/widgets/toast_manager.hpp"
#include "interface/widgets/toast_widget.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::widgets::animation_toast_gui_test {
namespace {

// Starts from the ORVANDEL_SOURCE_DIR macro, so the path does not hang on the directory the tests
// are run from.
std::string data_file(const char* name) {
  return Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "interface", "widgets", "data", name);
}

class AnimationAndToasts : public tests::GuiTest {
protected:
  // The colour of the picture's top left pixel as drawn now.
  static std::string first_pixel(Gtk::Picture& picture);
};

// Goes through a PNG written by save_png and read back, so it sees what was drawn and not what the
// paintable claims. The first three bytes of the pixel buffer are the red, green and blue of the
// top left pixel: 255, 0, 0 gives "#ff0000". An empty string means no picture was written.
std::string AnimationAndToasts::first_pixel(Gtk::Picture& picture) {
  std::string path = save_png(picture, "animation-frame");
  if (path.empty()) return "";
  auto pixbuf = Gdk::Pixbuf::create_from_file(path);
  const guint8* p = pixbuf->get_pixels();
  // Seven characters and the terminator fill it exactly.
  char text[8];
  g_snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
  return text;
}

TEST_F(AnimationAndToasts, AnimatedGifAdvancesItsFrames) {
  auto paintable = AnimationPaintable::create();
  EXPECT_EQ(paintable->get_intrinsic_width(), 0);
  paintable->load_file(data_file("static.png"));
  EXPECT_FALSE(paintable->is_playing());
  EXPECT_EQ(paintable->get_intrinsic_width(), 8);
  EXPECT_EQ(paintable->get_intrinsic_height(), 6);

  paintable->load_file(data_file("three_frames.gif"));
  EXPECT_TRUE(paintable->is_playing());
  int invalidated = 0;
  // Connected after the load, so the count holds only what comes once the animation is playing.
  paintable->signal_invalidate_contents().connect([&] { ++invalidated; });

  Gtk::Window window;
  Gtk::Picture picture;
  picture.set_paintable(paintable);
  picture.set_size_request(80, 60);
  window.set_child(picture);
  window.present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  // The frames turn on the animation's own timer: what is drawn is sampled until it has changed.
  std::set<std::string> colours;
  EXPECT_TRUE(tests::iterate_until([&] {
    // A failed capture is left out, or its empty string would count as a second colour.
    if (const std::string colour = first_pixel(picture); !colour.empty()) colours.insert(colour);
    // Invalidations alone would not show that the drawing changes, so two different colours are
    // needed as well.
    return invalidated >= 3 && colours.size() >= 2;
  }));
  EXPECT_GE(invalidated, 3);
  EXPECT_GE(colours.size(), 2u);
  EXPECT_TRUE(colours.count("#ff0000") || colours.count("#00ff00") || colours.count("#0000ff"));

  // A stream without an image fails and keeps the animation; the file name stays.
  auto junk = Gio::MemoryInputStream::create();
  // Static because add_data with no destroy function neither copies nor frees the bytes, and the
  // paintable still holds the stream afterwards. The size less one drops the terminator: 13 - 1 =
  // 12 bytes.
  static const char text[] = "not an image";
  junk->add_data(text, sizeof text - 1, nullptr);
  EXPECT_THROW(paintable->load_stream(junk), Glib::Error);
  EXPECT_TRUE(paintable->is_playing());
  EXPECT_EQ(paintable->get_filename(), data_file("three_frames.gif"));
  // The stream that failed is still the one recorded, although the frames of the earlier file go
  // on playing.
  EXPECT_EQ(paintable->get_stream(), junk);
  EXPECT_THROW(paintable->load_resource("/app/none.gif"), Glib::Error);
  window.destroy();
}

class ToastTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    window = std::make_unique<Gtk::Window>();
    overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_child(*Gtk::make_managed<Gtk::Label>("page"));
    window->set_child(*overlay);
    window->set_default_size(500, 200);
    manager = std::make_unique<ToastManager>(*overlay);
    window->present();
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
  }
  // The manager works on the overlay, which belongs to the window, so it has to go first.
  // `overlay` dangles once the window is reset.
  void TearDown() override {
    manager.reset();
    window->destroy();
    window.reset();
    GuiTest::TearDown();
  }
  // The revealers the overlay holds above its child.
  int shown() {
    // Only direct children are looked at, and the "page" label is passed over because it is no
    // revealer.
    int count = 0;
    for (auto* child = overlay->get_first_child(); child; child = child->get_next_sibling()) {
      if (dynamic_cast<Gtk::Revealer*>(child)) ++count;
    }
    return count;
  }

  std::unique_ptr<Gtk::Window> window;
  Gtk::Overlay* overlay = nullptr;
  std::unique_ptr<ToastManager> manager;
};

TEST_F(ToastTest, ToastsQueueAndShowOneAfterAnother) {
  auto first = Toast::create("dialog-information-symbolic", "First &amp; <b>one</b>");
  auto second = Toast::create("dialog-information-symbolic", "Second");
  auto third = Toast::create("dialog-information-symbolic", "Third");
  second->set_button_label("_Update");
  second->set_action_name("win.update");
  manager->add_toast(first);
  manager->add_toast(second);
  manager->add_toast(third);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(manager->get_current(), first);
  // The first toast was given neither a button label nor an action; the second has both and shows
  // its button below.
  EXPECT_FALSE(manager->get_current_widget()->action_button.get_visible());
  save_png(*window, "toast");

  int dismissed = 0;
  // This handler belongs to the first toast's widget only. The current widget changes with each
  // dismissal, so it is fetched anew before every click.
  manager->get_current_widget()->signal_dismissed().connect([&] { ++dismissed; });
  tests::click(GTK_WIDGET(manager->get_current_widget()->close_button.gobj()));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(manager->get_current(), second);
  EXPECT_TRUE(manager->get_current_widget()->action_button.get_visible());
  EXPECT_EQ(manager->get_current_widget()->action_button.get_label(), "_Update");
  EXPECT_EQ(shown(), 1);

  // An urgent toast comes next, not in front of the one on show.
  auto urgent = Toast::create("dialog-warning-symbolic", "Urgent");
  // With `second` on show and `third` waiting, the order becomes second, urgent, third.
  urgent->set_priority(Toast::URGENT);
  manager->add_toast(urgent);
  EXPECT_EQ(manager->get_current(), second);
  tests::click(GTK_WIDGET(manager->get_current_widget()->close_button.gobj()));
  EXPECT_EQ(manager->get_current(), urgent);
  tests::click(GTK_WIDGET(manager->get_current_widget()->close_button.gobj()));
  EXPECT_EQ(manager->get_current(), third);
  tests::click(GTK_WIDGET(manager->get_current_widget()->close_button.gobj()));
  EXPECT_EQ(manager->get_current(), nullptr);
  // No toast is current any more, but its revealer may still be in the overlay for a while, hence
  // the wait.
  EXPECT_TRUE(tests::iterate_until([&] { return shown() == 0; }));
  EXPECT_EQ(manager->get_queued(), 0u);
}

TEST_F(ToastTest, TimedToastExpiresOnce) {
  auto timed = Toast::create("dialog-information-symbolic", "Saved");
  // In seconds; the three second limit below leaves room for a slow main loop.
  timed->set_timeout(1);
  auto stays = Toast::create("dialog-information-symbolic", "Stays");
  manager->add_toast(timed);
  manager->add_toast(stays);
  int dismissed = 0;
  manager->get_current_widget()->signal_dismissed().connect([&] { ++dismissed; });
  ASSERT_TRUE(tests::iterate_until([&] { return manager->get_current() == stays; }, std::chrono::seconds(3)));
  EXPECT_EQ(dismissed, 1);
  // Longer than a second's timeout: time for a timer left behind to dismiss again, which none must.
  tests::iterate_for(std::chrono::milliseconds(1200));
  // `stays` took the place of the expired toast, so a second dismissal would show here as a
  // missing current toast.
  EXPECT_EQ(manager->get_current(), stays);
  EXPECT_EQ(shown(), 1);

  // Closing before the timeout leaves no timer to dismiss it again.
  auto early = Toast::create("dialog-information-symbolic", "Early");
  early->set_timeout(1);
  // Stands alone, without a manager or a window, so the count comes from the widget itself.
  ToastWidget widget(early);
  int count = 0;
  widget.signal_dismissed().connect([&] { ++count; });
  tests::click(GTK_WIDGET(widget.close_button.gobj()));
  EXPECT_EQ(count, 1);
  // Longer than its second's timeout: time for the timer to dismiss it again, which it must not.
  tests::iterate_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace orvandel::interface::widgets::animation_toast_gui_test
