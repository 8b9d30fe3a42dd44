#pragma once

#include <memory>

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

namespace orvandel::interface::helpers {

// Shows a top-level window that nothing else keeps (a dialog made with new), over `parent` when
// one is given. Closing it hides it, and the first hide deletes it from the main loop, once the
// handlers of that moment have run. The caller keeps no pointer past that.
template <class T> T* present_owned(T* window, Gtk::Window* parent = nullptr) {
  if (parent) window->set_transient_for(*parent);
  window->set_hide_on_close(true);
  auto hidden = std::make_shared<sigc::connection>();
  *hidden = window->signal_hide().connect([window, hidden] {
    hidden->disconnect();
    Glib::signal_idle().connect_once([window] { delete window; });
  });
  window->present();
  return window;
}

}  // namespace orvandel::interface::helpers
