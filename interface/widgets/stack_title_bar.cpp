/*
 * Acts as a hand-made tab for one stack page: a press on the icon or label shows the page, and the
 * close button takes it out of the stack. The page must be a child of that stack, and both must
 * outlive their use here, since only references are kept.
 */
#include "interface/widgets/stack_title_bar.hpp"

#include <gdk/gdk.h>
#include <glibmm/i18n.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/stack.h>

#include "interface/helpers/image_cache.hpp"

namespace orvandel::interface::widgets {

StackTitleBar::StackTitleBar(Gtk::Stack& stack, Gtk::Widget& view, const std::string& icon, const std::string& text)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5),
      m_stack(stack),
      m_view(view),
      m_text(text),
      m_label(text),
      m_inner(Gtk::Orientation::HORIZONTAL, 5) {
  set_icon(icon);
  m_inner.append(m_picture);
  m_inner.append(m_label);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([this](int, double, double) { tab_pressed_handler(); });
  // The gesture sits on the inner box, not the whole bar, so pressing the close button does not
  // also select the page.
  m_inner.add_controller(click);

  m_close.set_icon_name("window-close-symbolic");
  m_close.set_tooltip_text(_("Close"));
  m_close.set_name("close-tab-button");
  for (const char* style : {"flat", "image-button", "tab-close-button"}) m_close.add_css_class(style);
  m_close.signal_clicked().connect(sigc::mem_fun(*this, &StackTitleBar::close_clicked_handler));
  append(m_inner);
  append(m_close);
}

void StackTitleBar::set_icon(const std::string& icon) {
  m_icon = icon;
  m_picture.set_pixbuf(helpers::ImageCache::get_singleton().get_icon_pixbuf(icon, 16));
}

void StackTitleBar::tab_pressed_handler() {
  // Focus is moved only while the bar is inside a window.
  if (get_root()) child_focus(Gtk::DirectionType::UP);
  m_stack.set_visible_child(m_view);
}

void StackTitleBar::close_clicked_handler() {
  // The page may lose its last reference when it leaves the stack: keep it for the handlers.
  GObject* page = G_OBJECT(g_object_ref(m_view.gobj()));
  // The page leaves the stack before the signal, so handlers find the stack already without it.
  // After the emission only the local pointer is used, no member.
  m_stack.remove(m_view);
  m_signal_tab_closed.emit(m_view);
  g_object_unref(page);
}

}  // namespace orvandel::interface::widgets
