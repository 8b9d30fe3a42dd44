#pragma once

#include <memory>

#include <glibmm/extraclassinit.h>
#include <gtkmm/builder.h>
#include <gtkmm/frame.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

namespace Gtk {
class Button;
class Image;
class Label;
}  // namespace Gtk

namespace orvandel::interface::widgets {

class Toast;

// Draws one toast (CSS node "toast"): icon, message, action button (hidden without a label) and
// close button. Either button, or the toast's timeout, emits "dismissed" once.
class ToastWidget : public Glib::ExtraClassInit, public Gtk::Frame {
public:
  explicit ToastWidget(const std::shared_ptr<Toast>& toast);
  ~ToastWidget() override;

  const std::shared_ptr<Toast>& get_toast() const { return m_toast; }
  sigc::signal<void()>& signal_dismissed() { return m_signal_dismissed; }

  Gtk::Button& action_button;
  Gtk::Button& close_button;

private:
  ToastWidget(const std::shared_ptr<Toast>& toast, const Glib::RefPtr<Gtk::Builder>& builder);
  void start_timeout();
  void dismiss();
  void show_toast();

  std::shared_ptr<Toast> m_toast;
  Gtk::Image& m_icon;
  Gtk::Label& m_title;
  sigc::connection m_timer;
  sigc::signal<void()> m_signal_dismissed;
};

}  // namespace orvandel::interface::widgets
