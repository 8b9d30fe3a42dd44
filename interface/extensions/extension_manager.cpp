/*
 * Builds the hook object together with its manager and makes a new, empty box on request.
 */
#include "interface/extensions/extension_manager.hpp"

#include <gtkmm/box.h>

#include "interface/extensions/graphical.hpp"

namespace orvandel::interface::extensions {

ExtensionManager::ExtensionManager(app::OApplication& application)
    : m_ext_iface(std::make_unique<Graphical>(application)) {}

// Defined here because unique_ptr must see the complete Graphical to delete it.
ExtensionManager::~ExtensionManager() = default;

std::unique_ptr<Gtk::Box> ExtensionManager::get_view() {
  return std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
}

}  // namespace orvandel::interface::extensions
