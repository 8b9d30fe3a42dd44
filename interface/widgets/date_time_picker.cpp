/*
 * Builds a date and time editor whose widgets themselves hold the shown value: get_datetime reads
 * the calendar and spin buttons afresh, while set_datetime and update_with_today write to them.
 * The mode decides at construction which widgets exist, and the later methods test the pointers
 * instead of the mode. Changes made by the user and by the setters reach the owner through the
 * same signal, so a handler that calls a setter can be entered again.
 */
#include "interface/widgets/date_time_picker.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/calendar.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stylecontext.h>

namespace orvandel::interface::widgets {

namespace {
constexpr int LOCAL_PRIORITY = 600;

// The provider joins this one widget's style context, so a selector as broad as "button" does not
// restyle buttons elsewhere.
void add_css(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& provider) {
  widget.get_style_context()->add_provider(provider, LOCAL_PRIORITY);
}
}  // namespace

DateTimePicker::DateTimePicker(DateTimePickerMode mode)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), m_mode(mode), m_value(Glib::DateTime::create_now_local()) {
  set_hexpand(true);
  set_halign(Gtk::Align::FILL);
  m_actions = Gio::SimpleActionGroup::create();
  // The group's prefix and this action's name together form "DateTimePicker.today", which the menu
  // item refers to; if one changes alone, the item no longer finds its action.
  m_actions->add_action("today", sigc::mem_fun(*this, &DateTimePicker::update_with_today));
  insert_action_group("DateTimePicker", m_actions);
  m_menu_model = Gio::Menu::create();
  m_menu_model->append(_("Jump to Today"), "DateTimePicker.today");

  m_title = Gtk::make_managed<Gtk::Label>();
  m_title->set_xalign(0);
  m_title->set_margin_start(12);
  m_title->add_css_class("subtitle");
  append(*m_title);

  if (mode != DateTimePickerMode::TIME) {
    m_calendar = Gtk::make_managed<Gtk::Calendar>();
    m_calendar->set_hexpand(true);
    m_calendar->set_halign(Gtk::Align::FILL);
    // One slot serves all five calendar signals, because paging to another month or year also
    // changes the date that get_datetime returns.
    auto changed = [this] { m_signal_changed.emit(); };
    m_calendar->signal_next_month().connect(changed);
    m_calendar->signal_prev_month().connect(changed);
    m_calendar->signal_next_year().connect(changed);
    m_calendar->signal_prev_year().connect(changed);
    m_calendar->signal_day_selected().connect(changed);
    m_menu = Gtk::make_managed<Gtk::PopoverMenu>(m_menu_model);
    // Parented to the box, which lets its children go when it is disposed.
    m_menu->set_parent(*this);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->signal_pressed().connect([this](int, double x, double y) {
      double px = x, py = y;
      // The press is reported in the calendar's coordinates, but the popover's parent is the box,
      // so the point must be translated or the menu would open off the pointer.
      m_calendar->translate_coordinates(*this, x, y, px, py);
      m_menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(px), static_cast<int>(py), 0, 0));
      m_menu->popup();
    });
    m_calendar->add_controller(click);
    append(*m_calendar);
  }

  if (mode != DateTimePickerMode::DATE) {
    // The three spin buttons are created together, so a test of m_hour elsewhere stands for all
    // three.
    m_hour = make_spin(m_value.get_hour(), 23);
    m_minute = make_spin(m_value.get_minute(), 59);
    m_second = make_spin(m_value.get_second(), 59);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    row->set_hexpand(true);
    row->set_halign(Gtk::Align::FILL);
    row->append(*Gtk::make_managed<Gtk::Label>(_("Time: ")));
    row->append(*m_hour);
    row->append(*Gtk::make_managed<Gtk::Label>(":"));
    row->append(*m_minute);
    row->append(*Gtk::make_managed<Gtk::Label>(":"));
    row->append(*m_second);
    append(*row);
  }
  // Time mode ends here: m_today and m_ok stay null, and nothing in this class then emits
  // "completed".
  if (mode == DateTimePickerMode::TIME) return;

  // The date is formatted once, so a picker left open past midnight goes on showing the day it was
  // built.
  auto* now = Gtk::make_managed<Gtk::Label>(
      Glib::ustring::compose(_("Now: %1"), Glib::DateTime::create_now_local().format("%Y-%m-%d")));
  now->set_xalign(0);
  now->set_hexpand(true);
  now->set_halign(Gtk::Align::START);
  m_today = Gtk::make_managed<Gtk::Button>();
  m_today->set_icon_name("go-jump-symbolic");
  m_today->set_tooltip_text(_("Jump to Today"));
  m_today->signal_clicked().connect(sigc::mem_fun(*this, &DateTimePicker::update_with_today));
  m_ok = Gtk::make_managed<Gtk::Button>("OK");
  m_ok->signal_clicked().connect([this] { m_signal_completed.emit(); });
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("button { padding: 2px; margin: 0; min-height: 16px; min-width: 16px; }");
  add_css(*m_today, provider);
  add_css(*m_ok, provider);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  row->set_hexpand(true);
  row->set_halign(Gtk::Align::FILL);
  row->append(*now);
  row->append(*m_today);
  row->append(*m_ok);
  append(*row);
}

// The start value goes in through the adjustment before the handler is connected, so building the
// picker reports no change. The range does not wrap (59 stays 59 on a further step up) and keeps
// the parts within what create_local accepts.
Gtk::SpinButton* DateTimePicker::make_spin(int value, int upper) {
  auto* spin = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(value, 0, upper, 1, 10, 0));
  spin->signal_value_changed().connect([this] { m_signal_changed.emit(); });
  static const char* css =
      "spinbutton { padding: 0px; margin: 0px; min-height: 20px; min-width: 20px; }"
      "spinbutton entry { min-height: 18px; min-width: 18px; padding: 0px; margin: 0px; }"
      "spinbutton button { padding: 0px; margin: 0px; }";
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  add_css(*spin, provider);
  return spin;
}

std::string DateTimePicker::get_title() const { return m_title->get_text(); }

void DateTimePicker::set_title(const std::string& title) { m_title->set_text(title); }

Glib::DateTime DateTimePicker::get_datetime() const {
  auto now = Glib::DateTime::create_now_local();
  int year = now.get_year(), month = now.get_month(), day = now.get_day_of_month();
  if (m_calendar) {
    // Glib::DateTime counts months from 1, as create_local does, so the month needs no offset.
    auto date = m_calendar->get_date();
    year = date.get_year();
    month = date.get_month();
    day = date.get_day_of_month();
  }
  int hour = now.get_hour(), minute = now.get_minute(), second = now.get_second();
  if (m_hour) {
    hour = m_hour->get_value_as_int();
    minute = m_minute->get_value_as_int();
    second = m_second->get_value_as_int();
  }
  return Glib::DateTime::create_local(year, month, day, hour, minute, second);
}

// The widgets are set one after another and each may emit "changed" at once, so a handler can read
// a mixture: going from 10:20:30 to 11:25:35, the hour's emission finds 11:20:30. Conversion to
// local time can also move the day: 23:30 UTC on 1 March shows as 01:30 on 2 March in a zone two
// hours ahead.
void DateTimePicker::set_datetime(const Glib::DateTime& value) {
  if (value) {
    if (m_calendar) m_calendar->select_day(value.to_local());
    if (m_hour) {
      auto local = value.to_local();
      m_hour->set_value(local.get_hour());
      m_minute->set_value(local.get_minute());
      m_second->set_value(local.get_second());
    }
  } else if (m_hour) {
    m_hour->set_value(0);
    m_minute->set_value(0);
    m_second->set_value(0);
  }
  m_value = value;
}

void DateTimePicker::update_with_today() {
  // A single reading of the clock feeds both parts, so date and time cannot fall on different
  // sides of midnight.
  auto now = Glib::DateTime::create_now_local();
  if (m_calendar) m_calendar->select_day(now);
  if (m_hour) {
    m_hour->set_value(now.get_hour());
    m_minute->set_value(now.get_minute());
    m_second->set_value(now.get_second());
  }
}

// The value is written in its own time zone, without conversion to local time.
std::string DateTimePicker::to_sql_text(const Glib::DateTime& value) {
  std::string text = value.format("%Y-%m-%d %H:%M:%S");
  if (int micro = value.get_microsecond(); micro != 0) {
    char fraction[16];
    // The zero padding keeps the place value: 1500 microseconds become ".001500", where ".1500"
    // would mean 0.15 seconds.
    g_snprintf(fraction, sizeof fraction, ".%06d", micro);
    text += fraction;
  }
  return text;
}

}  // namespace orvandel::interface::widgets
