#pragma once

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::helpers {

// Per-widget CSS, mouse cursors and text measures for views and canvases.
class StyleHelper {
public:
  StyleHelper() = delete;

  // Adds one provider loaded from `css_content` to every non-null widget, above the user's and the
  // application's providers.
  static void widget_style_apply_css(const std::vector<Gtk::Widget*>& widgets, const std::string& css_content);
  // A cursor by its CSS name ("default", "move", "ns-resize", ...).
  static void update_cursor_with_standard(Gtk::Widget& widget, const std::string& cursor);
  // A cursor made from the 16-pixel image of the icon `model` (hotspot at the top left); nothing
  // changes when the image cache has no such icon.
  static void update_cursor_with_model(Gtk::Widget& widget, const std::string& model);
  // The width in pixels of `text` followed by a space and two wide characters of margin, in the
  // widget's font.
  static int get_text_width(Gtk::Widget& widget, const std::string& text);
};

}  // namespace orvandel::interface::helpers
