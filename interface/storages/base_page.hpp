#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glib-object.h>

#include <giomm/cancellable.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "interface/helpers/signal_guard.hpp"

namespace Gtk {
class Label;
class Spinner;
}  // namespace Gtk

namespace orvandel::interface::storages {

class Assistant;

// How far a wizard page has come; it only moves forward.
enum class PageState { ORIGINAL = 0, INITIALIZED = 1, COMPLETED = 2 };

// One page of a wizard. The wizard calls initialize() when the page is shown while it is still
// ORIGINAL, and completion() each time the user leaves it forward (only when it is COMPLETED):
// completion writes the page's choices for the pages after it.
class BasePage : public Gtk::Box {
public:
  explicit BasePage(Assistant& wizard);
  ~BasePage() override;

  const std::string& get_title() const { return m_title; }
  PageState get_state() const { return m_state; }
  bool get_is_initialized() const { return m_state != PageState::ORIGINAL; }
  bool get_is_completed() const { return m_state == PageState::COMPLETED; }

  // Default: the page becomes INITIALIZED.
  virtual void initialize();
  // Default: the page becomes COMPLETED and emits "completed".
  virtual void completion();

  sigc::signal<void()>& signal_completed() { return m_signal_completed; }

  // Runs `handler` for a signal that GTK delivers to the page (a button, a selection): an exception
  // it lets out is shown on the page as an error, and the page stays as it is. True when the
  // handler returned.
  bool guarded(const std::function<void()>& handler);
  // Cancelled when the page goes (which may be long before the wizard object): work the page
  // started passes it, so that no answer reaches a page that is gone.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const { return m_cancellable; }

protected:
  // While work the page waits for runs off the main loop: a spinner with `text` above the page, and
  // the wizard's Back held, since going back would change what that work reads. Calls nest.
  void begin_busy(const std::string& text);
  void end_busy();
  bool get_busy() const { return m_busy_depth > 0; }

  // Connects `handler` (called with `data` first) to a signal of a widget without a gtkmm binding.
  // The page keeps the widget until the page goes and disconnects then: a page is destroyed after
  // its children.
  // Connects a handler that receives `data` first, disconnected when the page goes.
  template <class Handler> void connect_swapped(gpointer instance, const char* signal, Handler handler, gpointer data) {
    remember_handler(instance, data);
    helpers::SignalGuard::connect_swapped(instance, signal, handler, data);
  }

  Assistant& m_wizard;  // owns the page
  std::string m_title;
  PageState m_state = PageState::ORIGINAL;

private:
  void remember_handler(gpointer instance, gpointer data);
  sigc::signal<void()> m_signal_completed;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  std::vector<std::pair<GObject*, gpointer>> m_handlers;
  int m_busy_depth = 0;
  Gtk::Box* m_busy_strip = nullptr;
  Gtk::Label* m_busy_text = nullptr;
  Gtk::Spinner* m_busy_spinner = nullptr;
};

}  // namespace orvandel::interface::storages
