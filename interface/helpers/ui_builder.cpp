/*
 * Loads .ui files after registering the widget types and icons they may name, and keeps shared
 * menus for the life of the process. Both kinds of shared menu live in static maps that are filled
 * on first request and never emptied. The maps have no lock, so these functions belong on the GTK
 * main thread.
 */
#include "interface/helpers/ui_builder.hpp"

#include <adwaita.h>
#include <gtksourceview/gtksource.h>
#include <libpanel.h>

#include <map>
#include <utility>

#include <giomm/menu.h>
#include <gtkmm/init.h>

#include "interface/editor/highlight_languages.hpp"
#include "interface/helpers/app_icons.hpp"

namespace orvandel::interface::helpers {

Glib::RefPtr<Gtk::Builder> create_builder(const std::string& resource_path) {
  // This has to come before the parse: GtkBuilder cannot make a widget whose type is not
  // registered yet.
  ensure_widget_types();
  ensure_app_icons();
  return Gtk::Builder::create_from_resource(resource_path);
}

Glib::RefPtr<Gio::MenuModel> shared_menu(const std::string& resource_path, const char* id) {
  return shared_menu(nullptr, resource_path, id);
}

Glib::RefPtr<Gio::MenuModel> shared_menu(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& resource_path,
                                         const char* id) {
  static std::map<std::pair<std::string, std::string>, Glib::RefPtr<Gio::MenuModel>> menus;
  // The entry starts out null. If get_object throws for a missing id it stays null, and the next
  // call tries again.
  auto& menu = menus[{resource_path, id}];
  if (!menu) menu = get_object<Gio::MenuModel>(builder ? builder : create_builder(resource_path), id);
  return menu;
}

Glib::RefPtr<Gio::MenuModel> shared_sections(const std::string& key, GMenuModel* lead,
                                             std::initializer_list<Glib::RefPtr<Gio::MenuModel>> sections) {
  static std::map<std::string, Glib::RefPtr<Gio::MenuModel>> menus;
  auto& menu = menus[key];
  if (!menu) {
    auto made = Gio::Menu::create();
    // A null `lead` adds no items, and the menu then holds the sections alone.
    for (int i = 0; lead && i < g_menu_model_get_n_items(lead); ++i) {
      GMenuItem* item = g_menu_item_new_from_model(lead, i);
      g_menu_append_item(made->gobj(), item);
      // Appending copied the item's attributes and links into the menu, so the reference made
      // above is dropped.
      g_object_unref(item);
    }
    for (const auto& section : sections) made->append_section(section);
    menu = made;
  }
  return menu;
}

void ensure_widget_types() {
  // The initializer of the static runs on the first call only, which makes later calls cheap.
  static const bool done = [] {
    Gtk::init_gtkmm_internals();
    adw_init();
    panel_init();
    gtk_source_init();
    editor::HighlightLanguages::ensure_search_path();
    return true;
  }();
  (void)done;
  ensure_app_icons();
}

}  // namespace orvandel::interface::helpers
