#pragma once

namespace Gtk {
class Widget;
}

namespace orvandel::interface::app {
class OApplication;
}

namespace orvandel::interface::actions::core {

// The current worksheet of the main window's current workspace, or null when there is none.
Gtk::Widget* current_worksheet(app::OApplication* application);

}  // namespace orvandel::interface::actions::core
