/*
 * Loads a vendor's context menus from its resource file and picks one by the kind of a tree node.
 * Until `initialize` has loaded them, lookups give null and the popover is left alone.
 */
#include "interface/repository/repository_menu.hpp"

#include <glib.h>

#include <gtkmm/builder.h>
#include <gtkmm/popovermenu.h>

#include "marnel/meta/meta_classify.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::repository {

using model::meta::DbObject;

void RepositoryMenu::initialize(const std::string& vendor) {
  *this = RepositoryMenu();
  // Lowers ASCII letters only, whatever the locale, and returns a string that must be freed.
  gchar* lower = g_ascii_strdown(vendor.c_str(), -1);
  std::string name = lower;
  g_free(lower);
  // "MySQL" gives "/app/mysql/gtk/Repository/menu_mysql.ui".
  const std::string path = "/app/" + name + "/gtk/Repository/menu_" + name + ".ui";
  try {
    auto builder = Gtk::Builder::create_from_resource(path);
    // An object that is not a menu model becomes null, so that kind simply has no menu.
    auto take = [&](const char* id) { return std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object(id)); };
    m_database = take("menu_database");
    m_schema = take("menu_schema");
    m_table = take("menu_table");
    m_view = take("menu_view");
    m_container_default = take("menu_container_default");
    m_container_table = take("menu_container_table");
    m_container_view = take("menu_container_view");
  } catch (const Glib::Error&) {
    vossa::foundation::LoggingService::error(nullptr, "Unable to load file: %s", path.c_str());
  }
}

Glib::RefPtr<Gio::MenuModel> RepositoryMenu::menu_for(const model::meta::MetaObject& object) const {
  // A group node carries the kind of its members, so the kind alone cannot tell "Tables" from a
  // table.
  const bool classifier = object.is_a<model::meta::MetaClassify>();
  switch (object.character()) {
    case DbObject::DATABASE:
      return m_database;
    case DbObject::SCHEMA:
      return m_schema;
    case DbObject::TABLE:
      return classifier ? m_container_table : m_table;
    case DbObject::VIEW:
      return classifier ? m_container_view : m_view;
    default:
      return m_container_default;
  }
}

bool RepositoryMenu::update_menu_with_object(Gtk::PopoverMenu& context_menu,
                                             const model::meta::MetaObject& object) const {
  auto menu = menu_for(object);
  // Returns before touching the popover, which keeps the model it had.
  if (!menu) return false;
  context_menu.set_menu_model(menu);
  return true;
}

}  // namespace orvandel::interface::repository
