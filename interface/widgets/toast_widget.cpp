/*
 * Draws a toast with widgets from a .ui file and reports when it is to go away. The constructor
 * fills the widgets from the toast and does so again whenever the toast announces a change. A
 * button or the timer leads to the dismissed signal; the timer takes the timeout the toast has at
 * construction, so a later change does not restart it.
 */
#include "interface/widgets/toast_widget.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/toast.hpp"

namespace orvandel::interface::widgets {

namespace {
void class_init(void* g_class, void*) { gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(g_class), "toast"); }
}  // namespace

ToastWidget::ToastWidget(const std::shared_ptr<Toast>& toast)
    : ToastWidget(toast, helpers::create_builder("/app/gtk/Widgets/toast.ui")) {}

ToastWidget::ToastWidget(const std::shared_ptr<Toast>& toast, const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelToastWidget"),
      Glib::ExtraClassInit(class_init),
      action_button(helpers::get_widget<Gtk::Button>(builder, "action_button")),
      close_button(helpers::get_widget<Gtk::Button>(builder, "close_button")),
      m_toast(toast),
      m_icon(helpers::get_widget<Gtk::Image>(builder, "icon")),
      m_title(helpers::get_widget<Gtk::Label>(builder, "title")) {
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));
  show_toast();
  // track_obj ties the handler to this widget, so a toast that outlives it stops calling it.
  m_toast->signal_property_changed().connect(sigc::track_obj([this](const char*) { show_toast(); }, *this));
  // The button activates its action itself, before this handler runs.
  action_button.signal_clicked().connect(sigc::mem_fun(*this, &ToastWidget::dismiss));
  close_button.signal_clicked().connect(sigc::mem_fun(*this, &ToastWidget::dismiss));
  start_timeout();
}

// The timer's callback captures this, so it must not outlive the widget.
ToastWidget::~ToastWidget() { m_timer.disconnect(); }

void ToastWidget::show_toast() {
  m_icon.set_from_icon_name(m_toast->get_icon_name());
  m_title.set_markup(m_toast->get_title());
  action_button.set_label(m_toast->get_button_label());
  action_button.set_visible(!m_toast->get_button_label().empty());
  if (m_toast->get_action_name().empty()) {
    // Null leaves the button with no action.
    gtk_actionable_set_action_name(GTK_ACTIONABLE(action_button.gobj()), nullptr);
  } else {
    gtk_actionable_set_action_name(GTK_ACTIONABLE(action_button.gobj()), m_toast->get_action_name().c_str());
  }
  gtk_actionable_set_action_target_value(GTK_ACTIONABLE(action_button.gobj()),
                                         const_cast<GVariant*>(m_toast->get_action_target().gobj()));
}

void ToastWidget::start_timeout() {
  if (m_timer.connected() || m_toast->get_timeout() == 0) return;
  // A timeout of 5 fires after 5000 ms; returning false makes it fire once.
  m_timer = Glib::signal_timeout().connect(
      [this] {
        m_signal_dismissed.emit();
        return false;
      },
      m_toast->get_timeout() * 1000);
}

void ToastWidget::dismiss() {
  // Stopped first, so that the timeout cannot report a second dismissal after a click.
  m_timer.disconnect();
  m_signal_dismissed.emit();
}

}  // namespace orvandel::interface::widgets
