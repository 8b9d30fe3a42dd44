/*
 * Builds the menu models for creating connections and groups and for the help menu. Each builder
 * takes the name of one action and assembles shared sections whose items differ in the string
 * target they send, so a single handler can tell them apart. A database added to databases_section
 * therefore appears in all four menus. An empty action name is logged as a critical and yields
 * null.
 */
#include "interface/app/app_database.hpp"

#include <giomm/menuitem.h>
#include <glibmm/i18n.h>
#include <glibmm/variant.h>

namespace orvandel::interface::app {

const std::array<std::array<const char*, 4>, 2> AppDatabase::TABLE = {{
    {"mysql", "local", "MySQL", "mysql"},
    {"mysql", "cloud", "MySQL", "mysql"},
}};

namespace {

// The action must accept a string parameter, as the target is sent as a string variant. Labels may
// be translated but targets are not, so "organization" reaches the handler in any language.
Glib::RefPtr<Gio::MenuItem> targeted(const Glib::ustring& label, const std::string& action, const char* target) {
  auto item = Gio::MenuItem::create(label, "");
  item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(target));
  return item;
}

Glib::RefPtr<Gio::Menu> databases_section(const std::string& action) {
  auto section = Gio::Menu::create();
  section->append_item(targeted("MySQL", action, "MySQL"));
  return section;
}

Glib::RefPtr<Gio::Menu> kinds_section(const std::string& action) {
  auto section = Gio::Menu::create();
  section->append_item(targeted(_("Organization"), action, "organization"));
  section->append_item(targeted(_("Group"), action, "group"));
  return section;
}

}  // namespace

// Workspace uses its own fixed action with no target, so the caller's handler does not receive it.
Glib::RefPtr<Gio::Menu> AppDatabase::build_menu_structure(const std::string& action) {
  g_return_val_if_fail(!action.empty(), nullptr);
  auto menu = Gio::Menu::create();
  auto first = Gio::Menu::create();
  first->append(_("Workspace"), "app.workspace");
  menu->append_section(first);
  menu->append_section(kinds_section(action));
  menu->append_section(databases_section(action));
  return menu;
}

Glib::RefPtr<Gio::Menu> AppDatabase::build_menu_context(const std::string& action) {
  g_return_val_if_fail(!action.empty(), nullptr);
  auto menu = Gio::Menu::create();
  menu->append_section(kinds_section(action));
  menu->append_section(databases_section(action));
  return menu;
}

Glib::RefPtr<Gio::Menu> AppDatabase::build_menu_databases(const std::string& action) {
  g_return_val_if_fail(!action.empty(), nullptr);
  auto menu = Gio::Menu::create();
  menu->append_section(databases_section(action));
  return menu;
}

// The short form lists the databases directly as a last section and returns early. The full form
// puts them in a "Database" submenu, then adds Update and About, which go to application actions
// and not to `action`.
Glib::RefPtr<Gio::Menu> AppDatabase::build_menu_help(const std::string& action, bool full) {
  g_return_val_if_fail(!action.empty(), nullptr);
  auto menu = Gio::Menu::create();
  auto pages = Gio::Menu::create();
  pages->append_item(targeted(_("Manual"), action, "Manual"));
  pages->append_item(targeted(_("Report issues"), action, "Issue"));
  menu->append_section(pages);
  auto legal = Gio::Menu::create();
  legal->append_item(targeted(_("License"), action, "License"));
  legal->append_item(targeted(_("Privacy statement"), action, "Privacy"));
  menu->append_section(legal);
  if (!full) {
    menu->append_section(databases_section(action));
    return menu;
  }
  // The submenu sits in a section of its own, which sets it apart from the legal entries above.
  auto database = Gio::Menu::create();
  database->append_submenu(_("Database"), databases_section(action));
  menu->append_section(database);
  auto update = Gio::Menu::create();
  update->append(_("Update"), "app.update");
  menu->append_section(update);
  auto about = Gio::Menu::create();
  about->append(_("About"), "app.about");
  menu->append_section(about);
  return menu;
}

}  // namespace orvandel::interface::app
