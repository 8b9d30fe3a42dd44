#pragma once

#include <deque>
#include <memory>

#include <sigc++/trackable.h>

namespace Gtk {
class Overlay;
class Revealer;
}  // namespace Gtk

namespace orvandel::interface::widgets {

class Toast;
class ToastWidget;

// Queues toasts for one overlay and shows them one at a time at its bottom centre. The head of the
// queue is the toast on show; dismissing it shows the next. An urgent toast (priority -100) goes
// right after the one on show, or to the front when none is.
class ToastManager : public sigc::trackable {
public:
  explicit ToastManager(Gtk::Overlay& overlay);
  ~ToastManager();

  void add_toast(const std::shared_ptr<Toast>& toast);
  // Shows the head of the queue unless it is already on show.
  void show_toast();

  // The toast on show, or null.
  const std::shared_ptr<Toast>& get_current() const { return m_current; }
  std::size_t get_queued() const { return m_queue.size(); }
  // The widget of the toast on show, or null.
  ToastWidget* get_current_widget() const { return m_widget; }

private:
  void dismissed();

  std::deque<std::shared_ptr<Toast>> m_queue;
  Gtk::Overlay& m_overlay;
  std::shared_ptr<Toast> m_current;
  Gtk::Revealer* m_revealer = nullptr;
  ToastWidget* m_widget = nullptr;
};

}  // namespace orvandel::interface::widgets
