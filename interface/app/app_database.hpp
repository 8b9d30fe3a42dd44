#pragma once

#include <array>
#include <string>

#include <giomm/menu.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::app {

// The supported database and the menus built from it. Every builder returns a new menu whose items
// that carry a target get `action` with a string target.
class AppDatabase {
public:
  AppDatabase() = delete;

  // Rows of supported databases: provider key, place, display name, icon key.
  static const std::array<std::array<const char*, 4>, 2> TABLE;

  // "Workspace" (app.workspace); "Organization", "Group"; "MySQL".
  static Glib::RefPtr<Gio::Menu> build_menu_structure(const std::string& action);
  // "Organization", "Group"; "MySQL".
  static Glib::RefPtr<Gio::Menu> build_menu_context(const std::string& action);
  // "MySQL".
  static Glib::RefPtr<Gio::Menu> build_menu_databases(const std::string& action);
  // Manual, issues; licence, privacy; then the database pages and, when `full`, update and about.
  static Glib::RefPtr<Gio::Menu> build_menu_help(const std::string& action, bool full);
};

}  // namespace orvandel::interface::app
