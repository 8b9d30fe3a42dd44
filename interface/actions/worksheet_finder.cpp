#include "interface/actions/worksheet_finder.hpp"

#include <gtkmm/widget.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/contracts/ide/iworksheet.hpp"

namespace orvandel::interface::actions {

Gtk::Widget* WorksheetFinder::find(contracts::ide::IApplication* application) const {
  if (m_target) return m_target();
  return dynamic_cast<Gtk::Widget*>(core::current_worksheet(application));
}

}  // namespace orvandel::interface::actions
