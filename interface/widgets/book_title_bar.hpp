#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace Gtk {
class Notebook;
}

namespace orvandel::interface::widgets {

// The tab label of a notebook page: icon, text and close button. A primary click selects the
// page; a primary double click, a middle click or the close button removes it. When the page is a
// worksheet the tab follows its dirty state with the style classes "document-dirty" and
// "document-normal". The bar borrows the notebook and the page.
class BookTitleBar : public Gtk::Box {
public:
  BookTitleBar(Gtk::Notebook& book, Gtk::Widget& view, const std::string& icon, const std::string& text);

  const std::string& get_text() const { return m_text; }
  void set_text(const std::string& text);
  bool get_can_close() const { return m_close.get_sensitive(); }
  // Shows and enables the close button, or hides and disables it.
  void set_can_close(bool can_close);

  // What a press of `button` (1 primary, 2 middle) with `presses` clicks does to the page.
  void tab_clicked_handler(unsigned button, int presses);
  void view_close_handler();

private:
  Gtk::Notebook& m_book;
  Gtk::Widget& m_view;
  std::string m_icon;
  std::string m_text;
  Gtk::Image m_image;
  Gtk::Label m_label;
  Gtk::Button m_close;
};

}  // namespace orvandel::interface::widgets
