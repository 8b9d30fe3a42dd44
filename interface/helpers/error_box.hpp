#pragma once

#include <exception>
#include <string>

#include <glibmm/ustring.h>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::helpers {

// Shows an error message box over the window of `over` (or without a parent) and returns at once;
// the box closes itself when answered. Used where a widget reports a failure of work it started.
void show_error_box(Gtk::Widget* over, const Glib::ustring& text, const Glib::ustring& detail = {});

// The message of a failure that an asynchronous result carries, for an error box.
std::string error_message(const std::exception_ptr& error);

}  // namespace orvandel::interface::helpers
