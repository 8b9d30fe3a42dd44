#pragma once

#include <string>

#include <gtkmm/enums.h>

namespace Gtk {
class Box;
class Notebook;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::helpers {

// Tab labels of an icon and a title, and notebook tabs that select or close their page on click.
class TabUIHelper {
public:
  TabUIHelper() = delete;

  // A new managed box of the icon (centred vertically) followed by a label of the title.
  static Gtk::Box* create_button_content(const std::string& icon, const std::string& title,
                                         Gtk::Orientation orientation, int spacing);
  // Inserts `widget` at `position` (-1: last) with `tab` as its tab label; the index of the page.
  // Every page with a tab label of its own goes in through here.
  static int insert_page(Gtk::Notebook& book, Gtk::Widget& widget, Gtk::Widget& tab, int position = -1);
  // Inserts `widget` at `position` with a tab of icon and title; a primary click selects the page.
  // The index of the inserted page.
  static int create_tab_widget_with_clickable(Gtk::Notebook& book, Gtk::Widget& widget, const std::string& icon,
                                              const std::string& title, int position, Gtk::Orientation orientation,
                                              int spacing);
  // As above, with a close button; a primary double click or a middle click also closes the page.
  static int create_tab_widget_with_closable(Gtk::Notebook& book, Gtk::Widget& widget, const std::string& icon,
                                             const std::string& title, int position, Gtk::Orientation orientation,
                                             int spacing);
};

}  // namespace orvandel::interface::helpers
