#pragma once

#include <memory>

namespace Gtk {
class Box;
}

namespace orvandel::interface::app {
class OApplication;
}

namespace orvandel::interface::extensions {

class Graphical;

// Holds the hook object of one activation of the application.
class ExtensionManager {
public:
  explicit ExtensionManager(app::OApplication& application);
  ~ExtensionManager();

  Graphical& get_ext_iface() { return *m_ext_iface; }
  // A new vertical box for an extension's user interface, owned by the caller.
  std::unique_ptr<Gtk::Box> get_view();
  // Called by the application's shut-down; extensions have nothing to release yet.
  void shutdown() {}

private:
  std::unique_ptr<Graphical> m_ext_iface;
};

}  // namespace orvandel::interface::extensions
