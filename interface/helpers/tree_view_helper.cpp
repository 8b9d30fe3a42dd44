/*
 * Builds the rows of a tree list from plain GTK widgets and maps a pointer position back to a row.
 * The factory's setup step makes the widgets of a cell once; its bind step fills them through the
 * caller's TreeRowBind whenever the list item is given a row. Setup also marks the cell with its
 * list item, and row_at reads that mark while climbing from the widget under the pointer.
 * select_row_at builds on row_at for context menus, while the text drag source works on its own.
 */
#include "interface/helpers/tree_view_helper.hpp"

#include <gtkmm/dragsource.h>
#include <gtkmm/listitem.h>
#include <gtkmm/selectionmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/helpers/signal_guard.hpp"

namespace orvandel::interface::helpers {

void TreeRowCell::set_icon(const char* name) { gtk_image_set_from_icon_name(m_icon, name); }

void TreeRowCell::set_text(const std::string& text) { gtk_inscription_set_text(m_text, text.c_str()); }

namespace {

// mark_cell writes under this key and row_at reads it back as a GtkListItem pointer, so nothing
// else may be stored under it.
constexpr const char* row_item_key = "orvandel-row-item";

void mark_cell(GtkWidget* cell, GtkListItem* item) {
  // The item owns the cell, so it outlives the mark.
  g_object_set_data(G_OBJECT(cell), row_item_key, item);
}

// A large node makes a couple of hundred rows at once: they are built and bound through GTK
// itself, without a C++ wrapper for each of their widgets.
void setup_tree_row(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
  GtkWidget* expander = gtk_tree_expander_new();
  gtk_tree_expander_set_indent_for_icon(GTK_TREE_EXPANDER(expander), FALSE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5);
  GtkWidget* image = gtk_image_new();
  gtk_widget_set_valign(image, GTK_ALIGN_CENTER);
  // An inscription does not size itself by its text, so a long name does not widen the column;
  // hexpand gives it the room the icon leaves.
  GtkWidget* text = gtk_inscription_new(nullptr);
  gtk_widget_set_hexpand(text, TRUE);
  gtk_inscription_set_xalign(GTK_INSCRIPTION(text), 0);
  // bind_tree_row takes the first child for the icon and the last for the text, so this order must
  // stay.
  gtk_box_append(GTK_BOX(box), image);
  gtk_box_append(GTK_BOX(box), text);
  gtk_tree_expander_set_child(GTK_TREE_EXPANDER(expander), box);
  mark_cell(expander, item);
  gtk_list_item_set_child(item, expander);
}

void bind_tree_row(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
  GtkWidget* expander = gtk_list_item_get_child(item);
  if (!GTK_IS_TREE_EXPANDER(expander)) return;
  // Borrowed, and possibly null or no tree row: the type check turns both into a null row, which
  // also clears the expander.
  gpointer held = gtk_list_item_get_item(item);
  GtkTreeListRow* row = GTK_IS_TREE_LIST_ROW(held) ? GTK_TREE_LIST_ROW(held) : nullptr;
  gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), row);
  GtkWidget* box = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
  // The cell lives only for this call, so `bind` must not keep its address. The row is borrowed
  // from the list item, so the wrapper made for `bind` takes a reference of its own.
  TreeRowCell cell(GTK_IMAGE(gtk_widget_get_first_child(box)), GTK_INSCRIPTION(gtk_widget_get_last_child(box)));
  (*static_cast<TreeRowBind*>(data))(Glib::wrap(row, true), gtk_list_item_get_position(item), cell);
}

}  // namespace

Glib::RefPtr<Gtk::SignalListItemFactory> tree_row_factory(TreeRowBind bind) {
  auto factory = Gtk::SignalListItemFactory::create();
  SignalGuard::connect<&setup_tree_row>(factory->gobj(), "setup");
  auto* held = new TreeRowBind(std::move(bind));
  GClosureNotify forget = [](gpointer data, GClosure*) { delete static_cast<TreeRowBind*>(data); };
  // The connection owns `held`: `forget` deletes it when the closure goes, at the latest with the
  // factory.
  g_signal_connect_data(factory->gobj(), "bind", G_CALLBACK(SignalGuard::callback<&bind_tree_row>()), held, forget,
                        GConnectFlags(0));
  return factory;
}

void mark_row_cell(Gtk::Widget& cell, const Glib::RefPtr<Gtk::ListItem>& item) { mark_cell(cell.gobj(), item->gobj()); }

// The position is read from the list item at the time of the call, so it is right even after rows
// above were added or removed. A list item that holds nothing at the moment counts as no row.
guint row_at(Gtk::Widget& view, double x, double y) {
  GtkWidget* top = GTK_WIDGET(view.gobj());
  for (GtkWidget* widget = gtk_widget_pick(top, x, y, GTK_PICK_DEFAULT); widget && widget != top;
       widget = gtk_widget_get_parent(widget))
    if (auto* item = static_cast<GtkListItem*>(g_object_get_data(G_OBJECT(widget), row_item_key)))
      return gtk_list_item_get_item(item) ? gtk_list_item_get_position(item) : GTK_INVALID_LIST_POSITION;
  return GTK_INVALID_LIST_POSITION;
}

bool select_row_at(Gtk::Widget& view, const Glib::RefPtr<Gtk::SelectionModel>& selection, double x, double y) {
  const guint position = row_at(view, x, y);
  if (position == GTK_INVALID_LIST_POSITION || !selection) return false;
  // The `true` unselects the rest. With rows 2, 3 and 5 selected, a click on 3 keeps all three,
  // and a click on 7 leaves 7 alone.
  if (!selection->is_selected(position)) selection->select_item(position, true);
  return true;
}

void add_text_drag_source(Gtk::Widget& widget, std::function<std::string()> text_of) {
  auto drag = Gtk::DragSource::create();
  // In the capture phase the drag source sees the press before the widget's children can claim it.
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drag->signal_prepare().connect(
      [text_of = std::move(text_of)](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        const std::string text = text_of();
        // A null provider tells GTK not to start the drag.
        if (text.empty()) return {};
        Glib::Value<Glib::ustring> value;
        value.init(value.value_type());
        value.set(text);
        return Gdk::ContentProvider::create(value);
      },
      false);
  widget.add_controller(drag);
}

}  // namespace orvandel::interface::helpers
