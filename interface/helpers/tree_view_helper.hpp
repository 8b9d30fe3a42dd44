#pragma once

#include <functional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/signallistitemfactory.h>

namespace Gtk {
class Image;
class Inscription;
class TreeListRow;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::helpers {

// Cells of a tree in a column view: an expander with an icon and a text. `bind` fills the icon and
// the text of a row (null for an item that is no tree row).
using TreeRowBind = std::function<void(const Glib::RefPtr<Gtk::TreeListRow>& row, guint position, Gtk::Image& icon,
                                       Gtk::Inscription& text)>;
Glib::RefPtr<Gtk::SignalListItemFactory> tree_row_factory(TreeRowBind bind);

// Lets the user drag the text `text_of` gives out of `widget`; no drag starts while it is empty.
void add_text_drag_source(Gtk::Widget& widget, std::function<std::string()> text_of);

}  // namespace orvandel::interface::helpers
