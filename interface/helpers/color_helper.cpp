/*
 * Turns colours into the stored text and back, and lets the user pick one for an object's
 * property. The chooser starts from stored text and, on OK, writes text in the same form. It
 * answers after the call has returned, so its handler owns what it needs. No state is kept between
 * calls.
 */
#include "interface/helpers/color_helper.hpp"

#include "interface/helpers/signal_guard.hpp"

#include <cmath>
#include <cstdlib>

#include <glibmm/i18n.h>
#include <glibmm/objectbase.h>
#include <gtk/gtk.h>

namespace orvandel::interface::helpers {

namespace {
// Cuts off the fraction: 0.5 gives 127 of 255 (7f), and as opacity 50 of 100 (32).
int scaled(float component, float factor) { return static_cast<int>(component * factor); }

// Values must lie in 0..255, since only then does each make exactly two digits.
std::string hex_pairs(std::initializer_list<int> values) {
  std::string text = "#";
  char pair[16];
  for (int value : values) {
    g_snprintf(pair, sizeof pair, "%02x", value);
    text += pair;
  }
  return text;
}
}  // namespace

std::string ColorHelper::color_text_from_rgba(const Gdk::RGBA& rgba, bool with_alpha) {
  const GdkRGBA* c = rgba.gobj();
  if (!with_alpha) return hex_pairs({scaled(c->red, 255.0f), scaled(c->green, 255.0f), scaled(c->blue, 255.0f)});
  return hex_pairs(
      {scaled(c->red, 255.0f), scaled(c->green, 255.0f), scaled(c->blue, 255.0f), scaled(c->alpha, 100.0f)});
}

Gdk::RGBA ColorHelper::rgba_from_color_text(const std::string& color_text) {
  std::string text = color_text;
  g_strstrip(text.data());
  // g_strstrip shifts and cuts the text inside its buffer without the string knowing, so the size
  // is set to the new end.
  text.resize(std::char_traits<char>::length(text.c_str()));
  std::string opacity;
  if (text.size() > 7) {
    opacity = text.substr(7);
    text.resize(7);
  }
  GdkRGBA color = {0, 0, 0, 0};
  if (!gdk_rgba_parse(&color, text.c_str())) color = {0, 0, 0, 0};
  // Replaces the alpha the parser found, also after an unreadable colour: "#ff7f0032" is split
  // into "#ff7f00" and "32", hexadecimal for 50, which gives 0.5.
  color.alpha = opacity.empty() ? 1.0f : static_cast<float>(std::strtol(opacity.c_str(), nullptr, 16)) / 100.0f;
  return Gdk::RGBA(&color, true);
}

std::string ColorHelper::rgba_to_rgb(const Gdk::RGBA& rgba) {
  auto byte = [](double component) {
    if (component > 1) return 255;
    if (component < 0) return 0;
    return static_cast<int>(component * 255.0) & 0xff;
  };
  const GdkRGBA* c = rgba.gobj();
  return hex_pairs({byte(c->red), byte(c->green), byte(c->blue)});
}

float ColorHelper::rgba_to_double(std::uint8_t value) { return static_cast<float>(value) / 255.0f; }

// Rounds where the text functions cut off, so 0.5 gives 128 and a byte survives the way through
// rgba_to_double and back. The value must lie in 0..1 to fit the byte.
std::uint8_t ColorHelper::double_to_rgba(double value) { return static_cast<std::uint8_t>(std::lround(value * 255)); }

GtkWidget* ColorHelper::choose_rgba_color(Glib::ObjectBase& target, const std::string& property,
                                          const std::string& color_origin, bool use_alpha) {
  GObject* object = target.gobj();
  GtkWindow* parent = nullptr;
  if (GTK_IS_WIDGET(object)) {
    if (auto* root = gtk_widget_get_root(GTK_WIDGET(object)); root && GTK_IS_WINDOW(root)) parent = GTK_WINDOW(root);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* dialog = gtk_color_chooser_dialog_new(_("Choose color"), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_object_set(dialog, "show-editor", FALSE, nullptr);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), use_alpha);
  Gdk::RGBA origin = rgba_from_color_text(color_origin);
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), origin.gobj());
  G_GNUC_END_IGNORE_DEPRECATIONS

  struct Target {
    GObject* object;
    std::string property;
  };
  // The target may be dropped elsewhere while the dialog is open, so the handler's data holds a
  // reference to it.
  auto* kept = new Target{G_OBJECT(g_object_ref(object)), property};
  SignalGuard::connect(
      dialog, "response",
      [](GtkDialog* self, int response, gpointer data) {
        auto* target = static_cast<Target*>(data);
        if (response == GTK_RESPONSE_OK) {
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          GdkRGBA chosen;
          gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(self), &chosen);
          bool alpha = gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(self));
          G_GNUC_END_IGNORE_DEPRECATIONS
          char* upper = g_ascii_strup(color_text_from_rgba(Gdk::RGBA(&chosen, true), alpha).c_str(), -1);
          g_object_set(target->object, target->property.c_str(), upper, nullptr);
          g_free(upper);
        }
        gtk_window_destroy(GTK_WINDOW(self));
      },
      kept,
      [](gpointer data, GClosure*) {
        // Runs when the handler is removed, so the reference is given back whether or not OK was
        // pressed.
        auto* target = static_cast<Target*>(data);
        g_object_unref(target->object);
        delete target;
      },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

}  // namespace orvandel::interface::helpers
