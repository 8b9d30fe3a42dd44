#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <sigc++/signal.h>

namespace Gtk {
class Stack;
}

namespace orvandel::interface::widgets {

// The tab of a GtkStack page: pressing it shows the page; its close button removes the page and
// emits "tab-closed" with it. The bar borrows the stack and the page.
class StackTitleBar : public Gtk::Box {
public:
  StackTitleBar(Gtk::Stack& stack, Gtk::Widget& view, const std::string& icon, const std::string& text);

  // The text given at creation.
  const std::string& get_text() const { return m_text; }
  Gtk::Widget& get_view() { return m_view; }
  Gtk::Stack& get_stack() { return m_stack; }
  const std::string& get_icon() const { return m_icon; }
  // Shows the icon cache's 16-pixel image of `icon`.
  void set_icon(const std::string& icon);
  std::string get_title() const { return m_label.get_text(); }
  // Changes the label, not the text.
  void set_title(const std::string& title) { m_label.set_text(title); }

  void tab_pressed_handler();
  void close_clicked_handler();
  sigc::signal<void(Gtk::Widget&)>& signal_tab_closed() { return m_signal_tab_closed; }

private:
  Gtk::Stack& m_stack;
  Gtk::Widget& m_view;
  std::string m_icon;
  std::string m_text;
  Gtk::Picture m_picture;
  Gtk::Label m_label;
  Gtk::Box m_inner;
  Gtk::Button m_close;
  sigc::signal<void(Gtk::Widget&)> m_signal_tab_closed;
};

}  // namespace orvandel::interface::widgets
