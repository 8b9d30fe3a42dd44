/*
 * Registers the bundled icons with the display's icon theme and makes images from icon names;
 * without a display, registering is left to a later call.
 */
#include "interface/helpers/app_icons.hpp"

#include <gtk/gtk.h>

#include <gtkmm/image.h>

namespace orvandel::interface::helpers {

void ensure_app_icons() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
  static constexpr const char* added = "orvandel-app-icons";
  // The mark sits on the theme itself, so each theme gets the path once.
  if (g_object_get_data(G_OBJECT(theme), added)) return;
  gtk_icon_theme_add_resource_path(theme, "/app/icons");
  g_object_set_data(G_OBJECT(theme), added, GINT_TO_POINTER(1));
}

Gtk::Image* icon_image(const Glib::ustring& icon_name) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon_name);
  return image;
}

}  // namespace orvandel::interface::helpers
