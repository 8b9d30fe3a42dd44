#include "interface/helpers/tree_view_helper.hpp"

#include <gtkmm/box.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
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
