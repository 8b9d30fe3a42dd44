#include "interface/helpers/tab_ui_helper.hpp"

#include <gdk/gdk.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>

namespace orvandel::interface::helpers {

namespace {
// The page is looked up by its child at the time of the click, so earlier removals do not shift it.
void remove_page(Gtk::Notebook& book, Gtk::Widget& widget) {
  int number = book.page_num(widget);
  if (number >= 0) book.remove_page(number);
}
}  // namespace

int TabUIHelper::insert_page(Gtk::Notebook& book, Gtk::Widget& widget, Gtk::Widget& tab, int position) {
  // GTK 4.8 keeps a reference it never drops on a tab label handed to the insertion, so such a
  // label outlived its notebook; one set on the page afterwards belongs to the tab alone. A page
  // inserted without one gets a plain label of GTK's own while tabs show, lost the same way: with
  // the tabs hidden for the insertion none is made.
  const bool tabs = book.get_show_tabs();
  if (tabs) book.set_show_tabs(false);
  const int index = book.insert_page(widget, position);
  book.set_tab_label(widget, tab);
  if (tabs) book.set_show_tabs(true);
  return index;
}

Gtk::Box* TabUIHelper::create_button_content(const std::string& icon, const std::string& title,
                                             Gtk::Orientation orientation, int spacing) {
  auto* box = Gtk::make_managed<Gtk::Box>(orientation, spacing);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon);
  image->set_valign(Gtk::Align::CENTER);
  box->append(*image);
  box->append(*Gtk::make_managed<Gtk::Label>(title));
  return box;
}

int TabUIHelper::create_tab_widget_with_clickable(Gtk::Notebook& book, Gtk::Widget& widget, const std::string& icon,
                                                  const std::string& title, int position, Gtk::Orientation orientation,
                                                  int spacing) {
  auto* tab = create_button_content(icon, title, orientation, spacing);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([&book, &widget](int, double, double) {
    int number = book.page_num(widget);
    if (number >= 0) book.set_current_page(number);
  });
  tab->add_controller(click);
  return insert_page(book, widget, *tab, position);
}

int TabUIHelper::create_tab_widget_with_closable(Gtk::Notebook& book, Gtk::Widget& widget, const std::string& icon,
                                                 const std::string& title, int position, Gtk::Orientation orientation,
                                                 int spacing) {
  auto* tab = create_button_content(icon, title, orientation, spacing);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  close->set_tooltip_text(_("Close"));
  close->add_css_class("flat");
  close->signal_clicked().connect([&book, &widget] { remove_page(book, widget); });
  tab->append(*close);

  auto click = Gtk::GestureClick::create();
  click->set_button(0);
  auto* gesture = click.get();
  click->signal_pressed().connect([&book, &widget, gesture](int presses, double, double) {
    unsigned button = gesture->get_current_button();
    if ((button == GDK_BUTTON_PRIMARY && presses == 2) || button == GDK_BUTTON_MIDDLE) {
      remove_page(book, widget);
    } else if (button == GDK_BUTTON_PRIMARY) {
      int number = book.page_num(widget);
      if (number >= 0) book.set_current_page(number);
    }
  });
  tab->add_controller(click);
  return insert_page(book, widget, *tab, position);
}

}  // namespace orvandel::interface::helpers
