#include "interface/helpers/tree_view_helper.hpp"

#include <gtkmm/box.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/selectionmodel.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistrow.h>

namespace orvandel::interface::helpers {

Glib::RefPtr<Gtk::SignalListItemFactory> tree_row_factory(TreeRowBind bind) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    gtk_tree_expander_set_indent_for_icon(expander->gobj(), FALSE);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_valign(Gtk::Align::CENTER);
    auto* text = Gtk::make_managed<Gtk::Inscription>();
    text->set_hexpand(true);
    text->set_xalign(0);
    box->append(*image);
    box->append(*text);
    expander->set_child(*box);
    mark_row_cell(*expander, item);
    item->set_child(*expander);
  });
  factory->signal_bind().connect([bind = std::move(bind)](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    if (!expander) return;
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    expander->set_list_row(row);
    auto* box = dynamic_cast<Gtk::Box*>(expander->get_child());
    bind(row, item->get_position(), *dynamic_cast<Gtk::Image*>(box->get_first_child()),
         *dynamic_cast<Gtk::Inscription*>(box->get_last_child()));
  });
  return factory;
}

namespace {
constexpr const char* row_item_key = "orvandel-row-item";
}

void mark_row_cell(Gtk::Widget& cell, const Glib::RefPtr<Gtk::ListItem>& item) {
  // The item owns the cell, so it outlives the mark.
  g_object_set_data(G_OBJECT(cell.gobj()), row_item_key, item->gobj());
}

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
  if (!selection->is_selected(position)) selection->select_item(position, true);
  return true;
}

void add_text_drag_source(Gtk::Widget& widget, std::function<std::string()> text_of) {
  auto drag = Gtk::DragSource::create();
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drag->signal_prepare().connect(
      [text_of = std::move(text_of)](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        const std::string text = text_of();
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
