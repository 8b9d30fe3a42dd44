/*
 * Shows a placeholder text first and the run's SUMMARY option once the page is initialized.
 */
#include "interface/storages/summary_page.hpp"

#include <glibmm/i18n.h>
#include <glibmm/markup.h>

#include "interface/storages/assistant.hpp"

namespace orvandel::interface::storages {

SummaryPage::SummaryPage(Assistant& wizard, const std::string& first_text) : BasePage(wizard) {
  m_title = _("Process summary");
  set_spacing(5);
  label.set_text(first_text);
  label.set_selectable(true);
  label.set_use_markup(true);
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD);
  label.set_justify(Gtk::Justification::CENTER);
  label.set_vexpand(true);
  append(label);
}

void SummaryPage::initialize() {
  // set_markup parses its input, so the text is escaped first: a bare ampersand, as in R&D, would
  // otherwise make the markup invalid.
  label.set_markup(Glib::Markup::escape_text(vossa::contracts::data::get_option(m_wizard.get_options(), "SUMMARY")));
  m_state = PageState::COMPLETED;
}

}  // namespace orvandel::interface::storages
