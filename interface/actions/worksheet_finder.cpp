/*
 * Resolves the widget that an editor's commands act on.
 */
#include "interface/actions/worksheet_finder.hpp"

#include <gtkmm/widget.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/contracts/ide/iworksheet.hpp"

namespace orvandel::interface::actions {

// A target that was set decides alone: its null result does not fall back to the current
// worksheet.
Gtk::Widget* WorksheetFinder::find(contracts::ide::IApplication* application) const {
  return m_target ? m_target() : dynamic_cast<Gtk::Widget*>(core::current_worksheet(application));
}

}  // namespace orvandel::interface::actions
