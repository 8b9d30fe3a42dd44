#pragma once

#include <cstdint>
#include <string>

#include <gdkmm/rgba.h>

typedef struct _GtkWidget GtkWidget;

namespace Glib {
class ObjectBase;
}

namespace orvandel::interface::helpers {

// Colours as the application stores them in settings and model files: "#rrggbb", optionally
// followed by the opacity as a percentage in two hexadecimal digits ("#ff7f0064" is opaque,
// "#ff7f0032" half transparent).
class ColorHelper {
public:
  ColorHelper() = delete;

  // "#rrggbb" (lower case; each component truncated from component x 255), with `with_alpha` also
  // the opacity pair.
  static std::string color_text_from_rgba(const Gdk::RGBA& rgba, bool with_alpha);
  // Reads colour text: white space around it is ignored; the first seven characters are any colour
  // GDK can parse (unreadable: black), the rest the opacity (none: opaque).
  static Gdk::RGBA rgba_from_color_text(const std::string& color_text);
  // "#rrggbb" of the components clamped to 0..1.
  static std::string rgba_to_rgb(const Gdk::RGBA& rgba);
  static float rgba_to_double(std::uint8_t value);
  static std::uint8_t double_to_rgba(double value);

  // Opens a modal colour chooser starting at `color_origin`; on OK writes the chosen colour text,
  // upper-cased, into the string property `property` of `target`. Returns the dialog on show
  // (borrowed; it destroys itself on any response).
  static GtkWidget* choose_rgba_color(Glib::ObjectBase& target, const std::string& property,
                                      const std::string& color_origin, bool use_alpha);
};

}  // namespace orvandel::interface::helpers
