#pragma once

#include <sigc++/signal.h>

namespace Gtk {
class PopoverMenu;
class Widget;
class Window;
}  // namespace Gtk

namespace orvandel::interface::app {
class OApplication;
}

namespace orvandel::interface::extensions {

// Hook signals through which add-on code reacts to what the user opens. Emitters run synchronously
// on the main loop, so a handler runs before the emitting code goes on.
class Graphical {
public:
  explicit Graphical(app::OApplication& application) : m_application(&application) {}

  app::OApplication* get_application() const { return m_application; }

  // A new connection workspace, right after its tab was created and selected.
  sigc::signal<void(Gtk::Widget*)>& signal_hook_workspace() { return m_hook_workspace; }
  sigc::signal<void(Gtk::Widget*)>& signal_hook_worksheet() { return m_hook_worksheet; }
  // The object tree pane and its context menu, before the menu is shown.
  sigc::signal<void(Gtk::Widget*, Gtk::PopoverMenu*)>& signal_hook_popup_menu() { return m_hook_popup_menu; }
  sigc::signal<void(Gtk::Window*)>& signal_hook_setting() { return m_hook_setting; }

private:
  app::OApplication* m_application;
  sigc::signal<void(Gtk::Widget*)> m_hook_workspace;
  sigc::signal<void(Gtk::Widget*)> m_hook_worksheet;
  sigc::signal<void(Gtk::Widget*, Gtk::PopoverMenu*)> m_hook_popup_menu;
  sigc::signal<void(Gtk::Window*)> m_hook_setting;
};

}  // namespace orvandel::interface::extensions
