#pragma once

#include <memory>

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>

namespace Gtk {
class GestureClick;
class ListItem;
class Widget;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaColumn;
}

namespace orvandel::interface::contracts {

// The primary-key cell of a column list whose items are MetaItems of meta columns: a key icon, the
// column's place in the key and its sort order, and a click target. The implementer handles the
// clicks (key_changed_handler) and calls update_primary_ordinal when membership changes.
class IViewPrimaryKey {
public:
  virtual ~IViewPrimaryKey() = default;

  // Builds the cell (a box with a click gesture, which gets an image, a label and an image once its
  // column is in the key) as the list item's child.
  virtual void build_primary_layout(const Glib::RefPtr<Gtk::ListItem>& listitem);
  // Shows the item's key state; the box keeps the item under "ListItem".
  virtual void bind_primary_value(const Glib::RefPtr<Gtk::ListItem>& listitem);
  // The cell's box alone (managed), filling its cell, its clicks going to key_changed_handler.
  Gtk::Widget* make_primary_box();
  // Shows a column's key state in a box of make_primary_box; none shows no key.
  static void show_primary_value(Gtk::Widget& box, const orvandel::model::meta::MetaColumn* column);
  virtual void key_changed_handler(Gtk::GestureClick& gesture, int n_press, double x, double y) {}
  // A column that joined the key gets the place after the last; one that left it frees its place
  // (the places after it move up one) and gets 0. Changes the columns only.
  virtual void update_primary_ordinal(const Glib::RefPtr<Gio::ListModel>& model,
                                      orvandel::model::meta::MetaColumn& column);

  // The meta column a cell box (the gesture's widget) shows; null before binding.
  static std::shared_ptr<orvandel::model::meta::MetaColumn> column_of(Gtk::Widget& box);
};

}  // namespace orvandel::interface::contracts
