#pragma once

#include <memory>
#include <string>

#include <giomm/menumodel.h>
#include <glibmm/refptr.h>

namespace Gtk {
class PopoverMenu;
}
namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::repository {

// The context menus of the object tree, one per kind of node, read from the vendor's menu file
// ("/app/<vendor>/gtk/Repository/menu_<vendor>.ui"). Every entry activates a "repository" action.
class RepositoryMenu {
public:
  // Loads the vendor's menus (the vendor name in lower case), replacing the earlier ones; a vendor
  // without a menu file logs "Unable to load file: %s" and keeps no menus.
  void initialize(const std::string& vendor);
  // The menu for the object's kind (a classifier node gets its container menu); null without menus.
  Glib::RefPtr<Gio::MenuModel> menu_for(const orvandel::model::meta::MetaObject& object) const;
  // Makes that menu the popover's model; false when there is none.
  bool update_menu_with_object(Gtk::PopoverMenu& context_menu, const orvandel::model::meta::MetaObject& object) const;

private:
  Glib::RefPtr<Gio::MenuModel> m_database, m_schema, m_table, m_view, m_container_default, m_container_table,
      m_container_view;
};

}  // namespace orvandel::interface::repository
