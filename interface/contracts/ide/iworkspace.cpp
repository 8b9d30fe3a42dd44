#include "interface/contracts/ide/iworkspace.hpp"

#include <gtkmm/widget.h>
#include <libpanel.h>

namespace orvandel::interface::contracts::ide {

Gtk::Widget* IWorkspace::get_pane_content(const std::string& name) {
  auto* pane = get_pane(name);
  if (!pane || !PANEL_IS_WIDGET(pane->gobj())) return nullptr;
  GtkWidget* child = panel_widget_get_child(PANEL_WIDGET(pane->gobj()));
  return child ? Glib::wrap(child) : nullptr;
}

}  // namespace orvandel::interface::contracts::ide
