/*
 * Checks the editors for dates, short texts and colours by writing a value, reading it back and
 * comparing the text form. The date picker and the entry box are driven through their own buttons
 * and key handler, with counters on their signals to show that callers are told. The colour tests
 * cover the conversions first and then the dialog that writes its choice into a property of
 * another widget. Most checks follow a call directly; the main loop is turned only where something
 * has to be on screen.
 */
#include "interface/widgets/date_time_picker.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/calendar.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include "interface/helpers/color_helper.hpp"
#include "interface/widgets/entry_button_box.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::widgets::value_editors_gui_test {
namespace {

class ValueEditors : public tests::GuiTest {};

TEST_F(ValueEditors, DateTimePickerRoundTripsAndWritesSqlText) {
  Gtk::Window window;
  auto* picker = Gtk::make_managed<DateTimePicker>(DateTimePickerMode::DATETIME);
  picker->set_title("created_at");
  window.set_child(*picker);
  int changed = 0;
  picker->signal_changed().connect([&] { ++changed; });

  auto value = Glib::DateTime::create_local(2024, 2, 29, 13, 5, 9);
  picker->set_datetime(value);
  EXPECT_GT(changed, 0);
  auto back = picker->get_datetime();
  EXPECT_EQ(back.format("%Y-%m-%d %H:%M:%S"), "2024-02-29 13:05:09");
  EXPECT_EQ(back.get_utc_offset(), value.get_utc_offset());
  EXPECT_EQ(picker->get_sql_text(), "2024-02-29 13:05:09");
  // A whole second is written without a fraction, while 9.25 seconds gets six digits. 9.25 is
  // exact in binary, so no rounding can blur the text.
  EXPECT_EQ(DateTimePicker::to_sql_text(Glib::DateTime::create_local(2024, 2, 29, 13, 5, 9.25)),
            "2024-02-29 13:05:09.250000");

  // Values past the end stop at the limit instead of wrapping round: 30 becomes hour 23 and 75
  // becomes minute 59.
  picker->get_hour()->set_value(30);
  picker->get_minute()->set_value(75);
  EXPECT_EQ(picker->get_hour()->get_value_as_int(), 23);
  EXPECT_EQ(picker->get_minute()->get_value_as_int(), 59);

  bool completed = false;
  picker->signal_completed().connect([&] { completed = true; });
  tests::click(GTK_WIDGET(picker->get_ok_button()->gobj()));
  EXPECT_TRUE(completed);
  window.present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  save_png(window, "date-time-picker");
  window.destroy();
}

TEST_F(ValueEditors, PickerModesShowOnlyTheirParts) {
  DateTimePicker time(DateTimePickerMode::TIME);
  EXPECT_EQ(time.get_calendar(), nullptr);
  EXPECT_EQ(time.get_ok_button(), nullptr);
  time.set_datetime(Glib::DateTime::create_local(2020, 1, 2, 3, 4, 5));
  // A time picker has no date to keep: 2 January 2020 goes in, and the time comes back on today's
  // date.
  auto today = Glib::DateTime::create_now_local();
  auto read = time.get_datetime();
  EXPECT_EQ(read.format("%H:%M:%S"), "03:04:05");
  EXPECT_EQ(read.get_day_of_year(), today.get_day_of_year());
  // An empty DateTime resets the picker to midnight rather than leaving 03:04:05 in place.
  time.set_datetime(Glib::DateTime());
  EXPECT_EQ(time.get_datetime().format("%H:%M:%S"), "00:00:00");

  DateTimePicker date(DateTimePickerMode::DATE);
  EXPECT_EQ(date.get_hour(), nullptr);
  date.set_datetime(Glib::DateTime::create_local(2020, 1, 2, 3, 4, 5));
  EXPECT_EQ(date.get_datetime().format("%Y-%m-%d"), "2020-01-02");
  tests::click(GTK_WIDGET(date.get_today_button()->gobj()));
  EXPECT_EQ(date.get_datetime().format("%Y-%m-%d"), Glib::DateTime::create_now_local().format("%Y-%m-%d"));
}

TEST_F(ValueEditors, EntryButtonBoxEndsAndCancelsEditing) {
  EntryButtonBox box(Gdk::Rectangle(0, 0, 200, 30));
  int done = 0;
  int options = 0;
  box.signal_editing_done().connect([&] { ++done; });
  box.signal_option_called().connect([&](Gtk::Widget& widget) {
    EXPECT_EQ(&widget, &box);
    ++options;
  });
  box.set_text("abc");
  EXPECT_EQ(box.get_text(), "abc");
  box.start_editing();
  // Escape and Return are both consumed and each ends the editing, which makes the two counted
  // below. Return also clears the cancelled mark that Escape set. An ordinary key returns false
  // and ends nothing.
  EXPECT_TRUE(box.text_entry_key_pressed(GDK_KEY_Escape));
  EXPECT_TRUE(box.get_editing_canceled());
  EXPECT_TRUE(box.text_entry_key_pressed(GDK_KEY_Return));
  EXPECT_FALSE(box.get_editing_canceled());
  EXPECT_FALSE(box.text_entry_key_pressed(GDK_KEY_a));
  EXPECT_EQ(done, 2);
  tests::click(GTK_WIDGET(box.get_button().gobj()));
  EXPECT_EQ(options, 1);
  box.set_editable(false);
  EXPECT_FALSE(box.get_entry().get_editable());
}

TEST_F(ValueEditors, ColourTextRoundTrips) {
  using helpers::ColorHelper;
  Gdk::RGBA orange(1.0, 0.5, 0.0, 1.0);
  // The colour channels are cut, not rounded: 0.5 * 255 = 127.5 gives 7f. Alpha is a percentage
  // written in hexadecimal, so 1.0 is 100, or 64.
  EXPECT_EQ(ColorHelper::color_text_from_rgba(orange, false), "#ff7f00");
  EXPECT_EQ(ColorHelper::color_text_from_rgba(orange, true), "#ff7f0064");
  auto back = ColorHelper::rgba_from_color_text("#ff7f0064");
  EXPECT_EQ(ColorHelper::color_text_from_rgba(back, true), "#ff7f0064");

  // Alpha 32 is 50 percent, and a text without alpha digits is opaque. In "nonsense" the last e
  // stands at index 7, where "#rrggbbaa" has its alpha; hexadecimal e is 14, hence 0.14.
  struct Case {
    const char* text;
    float red, green, blue, alpha;
  } cases[] = {
      {"#FF7F0064", 1, 127 / 255.0f, 0, 1},
      {"#ff7f0032", 1, 127 / 255.0f, 0, 0.5f},
      {"  #00ff00  ", 0, 1, 0, 1},
      {"#ffffff", 1, 1, 1, 1},
      {"nonsense", 0, 0, 0, 0.14f},
      {"not a colour", 0, 0, 0, 0},
      {"#abc", 0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f, 1},
  };
  for (const auto& c : cases) {
    auto rgba = ColorHelper::rgba_from_color_text(c.text);
    EXPECT_FLOAT_EQ(rgba.get_red(), c.red) << c.text;
    EXPECT_FLOAT_EQ(rgba.get_green(), c.green) << c.text;
    EXPECT_FLOAT_EQ(rgba.get_blue(), c.blue) << c.text;
    EXPECT_NEAR(rgba.get_alpha(), c.alpha, 1e-6) << c.text;
  }
  EXPECT_EQ(ColorHelper::rgba_to_rgb(Gdk::RGBA(1.5, -0.2, 0.5, 1)), "#ff007f");
  // Here 0.5 gives 128, while the text forms give 7f, which is 127, so the two conversions are not
  // interchangeable.
  EXPECT_EQ(ColorHelper::double_to_rgba(0.5), 128);
  EXPECT_FLOAT_EQ(ColorHelper::rgba_to_double(255), 1.0f);
}

TEST_F(ValueEditors, ColourChooserWritesUpperCaseTextOnOkOnly) {
  Gtk::Entry entry;
  entry.set_text("#ff7f0064");
  GtkWidget* dialog = helpers::ColorHelper::choose_rgba_color(entry, "text", entry.get_text(), true);
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_mapped(dialog); }));
  GdkRGBA blue = {0, 0, 1, 0.5};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &blue);
  // The response is handled inside this call, and the entry is read right after it without a turn
  // of the main loop. Alpha 0.5 becomes 32, as in the conversions above.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(entry.get_text(), "#0000FF32");

  dialog = helpers::ColorHelper::choose_rgba_color(entry, "text", entry.get_text(), true);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(entry.get_text(), "#0000FF32");
}

}  // namespace
}  // namespace orvandel::interface::widgets::value_editors_gui_test
