#pragma once

#include <glibmm/ustring.h>

namespace Gtk {
class Image;
}

namespace orvandel::interface::helpers {

// Lets the default display's icon theme find the application's own icons (served from the bundle at
// "/app/icons"), so widgets show them wherever they are built, not only inside the application.
// Safe to call more than once; does nothing without a display.
void ensure_app_icons();

// A managed image of a themed icon. (Gtk::Image's string constructor takes a file name: an icon
// name given to it shows as a missing image.)
Gtk::Image* icon_image(const Glib::ustring& icon_name);

}  // namespace orvandel::interface::helpers
