#pragma once

#include <gtkmm/notebook.h>

namespace orvandel::interface::widgets {
class ColorTextView;
}

namespace orvandel::interface::objects {

// The results book of a view that runs SQL: page 0 is the message log, result grids follow.
void add_message_page(Gtk::Notebook& book, widgets::ColorTextView& message);

}  // namespace orvandel::interface::objects
