#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glib-object.h>

#include <giomm/cancellable.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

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
  // Cancelled when the page goes (which may be long before the wizard object): work the page
  // started passes it, so that no answer reaches a page that is gone.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const { return m_cancellable; }

protected:
  // Connects `handler` (called with `data` first) to a signal of a widget without a gtkmm binding.
  // The page keeps the widget until the page goes and disconnects then: a page is destroyed after
  // its children.
  void connect_swapped(gpointer instance, const char* signal, GCallback handler, gpointer data);

  Assistant& m_wizard;  // owns the page
  std::string m_title;
  PageState m_state = PageState::ORIGINAL;

private:
  sigc::signal<void()> m_signal_completed;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  std::vector<std::pair<GObject*, gpointer>> m_handlers;
};

}  // namespace orvandel::interface::storages
