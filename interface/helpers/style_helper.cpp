/*
 * Styles single widgets, sets their cursors and measures text in their font; the calls share no
 * state here beyond the image cache.
 */
#include "interface/helpers/style_helper.hpp"

#include <climits>

#include <gdkmm/cursor.h>
#include <gdkmm/texture.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "interface/helpers/image_cache.hpp"

namespace orvandel::interface::helpers {

void StyleHelper::widget_style_apply_css(const std::vector<Gtk::Widget*>& widgets, const std::string& css_content) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css_content);
  for (auto* widget : widgets) {
    // Providers add up: a second call for the same widget leaves the first one in place.
    if (widget) widget->get_style_context()->add_provider(provider, UINT_MAX);
  }
}

void StyleHelper::update_cursor_with_standard(Gtk::Widget& widget, const std::string& cursor) {
  widget.set_cursor(Gdk::Cursor::create(cursor));
}

void StyleHelper::update_cursor_with_model(Gtk::Widget& widget, const std::string& model) {
  auto pixbuf = ImageCache::get_singleton().get_icon_pixbuf(model, 16);
  // The cache keeps the first size asked for a name, so 16 counts only if no other size came
  // earlier.
  if (!pixbuf) return;
  widget.set_cursor(Gdk::Cursor::create(Gdk::Texture::create_for_pixbuf(pixbuf), 0, 0));
}

int StyleHelper::get_text_width(Gtk::Widget& widget, const std::string& text) {
  auto layout = widget.create_pango_layout(text + " 加油");
  Pango::Rectangle ink, logical;
  layout->get_pixel_extents(ink, logical);
  // The logical width counts blanks at the ends, which the ink width would leave out.
  return logical.get_width();
}

}  // namespace orvandel::interface::helpers
