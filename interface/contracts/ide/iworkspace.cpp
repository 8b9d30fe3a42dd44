/*
 * Shared helpers for all workspaces: the data page title, and the step from a pane's name to its
 * content.
 */
#include "interface/contracts/ide/iworkspace.hpp"

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/widget.h>
#include <libpanel.h>

namespace orvandel::interface::contracts::ide {

std::string IWorkspace::data_page_title(const std::string& table) {
  // Untranslated, the table "orders" gives "orders - Data".
  return Glib::ustring::compose(_("%1 - Data"), table);
}

Gtk::Widget* IWorkspace::get_pane_content(const std::string& name) {
  auto* pane = get_pane(name);
  // Only a PanelWidget can be asked for its child.
  if (!pane || !PANEL_IS_WIDGET(pane->gobj())) return nullptr;
  GtkWidget* child = panel_widget_get_child(PANEL_WIDGET(pane->gobj()));
  return child ? Glib::wrap(child) : nullptr;
}

}  // namespace orvandel::interface::contracts::ide
