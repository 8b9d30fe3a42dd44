/*
 * Ties a tab label to its notebook page by widget, not by number. Clicks on the bar and on the
 * close button both look up the page's number at the moment of use, since pages can be moved or
 * removed in between. If the page is a worksheet, its change signal restyles the bar.
 */
#include "interface/widgets/book_title_bar.hpp"

#include <gdk/gdk.h>
#include <glibmm/i18n.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/notebook.h>

#include "interface/contracts/ide/iworksheet.hpp"

namespace orvandel::interface::widgets {

BookTitleBar::BookTitleBar(Gtk::Notebook& book, Gtk::Widget& view, const std::string& icon, const std::string& text)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5), m_book(book), m_view(view), m_icon(icon), m_text(text) {
  set_margin_start(5);
  set_margin_end(5);
  if (auto* sheet = dynamic_cast<contracts::ide::IWorksheet*>(&view)) {
    // track_obj drops the connection when the bar is destroyed, so a worksheet that outlives its
    // tab does not call into it.
    sheet->signal_changed().connect(sigc::track_obj(
        [this, sheet] {
          bool dirty = sheet->get_dirty();
          remove_css_class(dirty ? "document-normal" : "document-dirty");
          add_css_class(dirty ? "document-dirty" : "document-normal");
        },
        *this));
  }
  m_image.set_from_icon_name(icon);
  m_label.set_text(text);
  m_close.set_icon_name("window-close-symbolic");
  m_close.set_tooltip_text(_("Close"));
  for (const char* style : {"flat", "image-button", "tab-close-button"}) m_close.add_css_class(style);
  m_close.set_name("close-tab-button");
  m_close.signal_clicked().connect(sigc::mem_fun(*this, &BookTitleBar::view_close_handler));
  append(m_image);
  append(m_label);
  append(m_close);

  auto click = Gtk::GestureClick::create();
  // 0 lets the gesture report every button; by default it takes the primary one alone.
  click->set_button(0);
  // A raw pointer, because a RefPtr held by the gesture's own slot would keep the gesture alive
  // for ever.
  auto* gesture = click.get();
  click->signal_pressed().connect(
      [this, gesture](int presses, double, double) { tab_clicked_handler(gesture->get_current_button(), presses); });
  add_controller(click);
}

void BookTitleBar::set_text(const std::string& text) {
  m_text = text;
  m_label.set_text(text);
}

void BookTitleBar::set_can_close(bool can_close) {
  m_close.set_visible(can_close);
  m_close.set_sensitive(can_close);
}

void BookTitleBar::tab_clicked_handler(unsigned button, int presses) {
  int number = m_book.page_num(m_view);
  if (number < 0) return;
  // A double click arrives as presses 1 and 2: the first selects the page, the second removes it.
  if (button == GDK_BUTTON_PRIMARY && presses == 2) m_book.remove_page(number);
  else if (button == GDK_BUTTON_PRIMARY) m_book.set_current_page(number);
  else if (button == GDK_BUTTON_MIDDLE) m_book.remove_page(number);
}

void BookTitleBar::view_close_handler() {
  int number = m_book.page_num(m_view);
  if (number >= 0) m_book.remove_page(number);
}

}  // namespace orvandel::interface::widgets
