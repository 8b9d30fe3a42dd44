#pragma once

#include <string>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/datetime.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

namespace Gtk {
class Button;
class Calendar;
class Label;
class PopoverMenu;
class SpinButton;
}  // namespace Gtk

namespace orvandel::interface::widgets {

enum class DateTimePickerMode {
  TIME = 0,
  DATE = 1,
  DATETIME = 2,
};

// Edits a local date, a time of day or both: a title, a calendar (not in time mode), hour, minute
// and second spin buttons (not in date mode), and a row with today's date, a jump-to-today button
// and OK (not in time mode). "changed" follows every change of the calendar or a spin button;
// "completed" follows OK. A right click on the calendar offers "Jump to Today".
class DateTimePicker : public Gtk::Box {
public:
  explicit DateTimePicker(DateTimePickerMode mode);

  std::string get_title() const;
  void set_title(const std::string& title);
  // The shown value as a local date-time: the calendar's date (today in time mode) and the spin
  // buttons' time (the current time in date mode), without a fraction of a second.
  Glib::DateTime get_datetime() const;
  // Shows `value`; an empty value sets the spin buttons to 0 and leaves the calendar.
  void set_datetime(const Glib::DateTime& value);
  // Sets the parts present to the current local date and time.
  void update_with_today();

  // The shown value as a DATETIME literal's text "YYYY-MM-DD HH:MM:SS" (the server refuses a
  // time-zone suffix there).
  std::string get_sql_text() const { return to_sql_text(get_datetime()); }
  // "YYYY-MM-DD HH:MM:SS", with ".ffffff" when the value has microseconds.
  static std::string to_sql_text(const Glib::DateTime& value);

  DateTimePickerMode get_mode() const { return m_mode; }
  Gtk::Calendar* get_calendar() { return m_calendar; }
  Gtk::SpinButton* get_hour() { return m_hour; }
  Gtk::SpinButton* get_minute() { return m_minute; }
  Gtk::SpinButton* get_second() { return m_second; }
  Gtk::Button* get_ok_button() { return m_ok; }
  Gtk::Button* get_today_button() { return m_today; }

  sigc::signal<void()>& signal_changed() { return m_signal_changed; }
  sigc::signal<void()>& signal_completed() { return m_signal_completed; }

private:
  Gtk::SpinButton* make_spin(int value, int upper);

  DateTimePickerMode m_mode;
  Glib::DateTime m_value;
  Gtk::Label* m_title = nullptr;
  Gtk::Button* m_today = nullptr;
  Gtk::Button* m_ok = nullptr;
  Gtk::Calendar* m_calendar = nullptr;
  Gtk::SpinButton* m_hour = nullptr;
  Gtk::SpinButton* m_minute = nullptr;
  Gtk::SpinButton* m_second = nullptr;
  Gtk::PopoverMenu* m_menu = nullptr;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::Menu> m_menu_model;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void()> m_signal_completed;
};

}  // namespace orvandel::interface::widgets
