/*
 * Turns the row picked in a combo box into the STORAGE option of the XML export when the page is
 * completed. The first row is preselected, so the page starts out complete.
 */
#include "interface/storages/Export/xml_options_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/assistant.hpp"

namespace orvandel::interface::storages::export_ {

XmlOptionsPage::XmlOptionsPage(Assistant& wizard)
    : XmlOptionsPage(wizard, helpers::create_builder("/app/gtk/Storages/Export/option_xml.ui")) {}

XmlOptionsPage::XmlOptionsPage(Assistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard), combo_column_format(helpers::get_c_widget<AdwComboRow>(builder, "combo_column_format")) {
  m_title = _("XML option");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  adw_combo_row_set_selected(combo_column_format, 0);
  m_state = PageState::COMPLETED;
}

void XmlOptionsPage::completion() {
  // Position 1 gives "attribute"; every other position, no selection included, gives "node".
  m_wizard.get_options()["STORAGE"] = adw_combo_row_get_selected(combo_column_format) == 1 ? "attribute" : "node";
}

}  // namespace orvandel::interface::storages::export_
