#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include <glibmm/refptr.h>
#include <gtkmm/signallistitemfactory.h>

namespace Gtk {
class ListItem;
class SelectionModel;
class TreeListRow;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::helpers {

// The icon and the text of one tree row.
class TreeRowCell {
public:
  TreeRowCell(GtkImage* icon, GtkInscription* text) : m_icon(icon), m_text(text) {}
  void set_icon(const char* name);
  void set_icon(const std::string& name) { set_icon(name.c_str()); }
  void set_text(const std::string& text);

private:
  GtkImage* m_icon;
  GtkInscription* m_text;
};

// Cells of a tree in a column view: an expander with an icon and a text. `bind` fills the icon and
// the text of a row (null for an item that is no tree row).
using TreeRowBind = std::function<void(const Glib::RefPtr<Gtk::TreeListRow>& row, guint position, TreeRowCell& cell)>;
Glib::RefPtr<Gtk::SignalListItemFactory> tree_row_factory(TreeRowBind bind);

// A context menu acts on the row under the pointer. A cell widget of a list or column view is
// marked with its list item when it is made; row_at finds the row of the marked cell under
// (x, y) of `view`, GTK_INVALID_LIST_POSITION on none.
void mark_row_cell(Gtk::Widget& cell, const Glib::RefPtr<Gtk::ListItem>& item);
guint row_at(Gtk::Widget& view, double x, double y);
// Selects that row alone before its menu opens, unless it is already selected (a menu on one of
// several selected rows acts on them all). False when there is no row there.
bool select_row_at(Gtk::Widget& view, const Glib::RefPtr<Gtk::SelectionModel>& selection, double x, double y);

// Lets the user drag the text `text_of` gives out of `widget`; no drag starts while it is empty.
void add_text_drag_source(Gtk::Widget& widget, std::function<std::string()> text_of);

}  // namespace orvandel::interface::helpers
