#include "interface/actions/worksheet_finder.hpp"

#include "interface/actions/core/worksheet_target.hpp"

namespace orvandel::interface::actions {

Gtk::Widget* WorksheetFinder::find(app::OApplication* application) const {
  return m_target ? m_target() : core::current_worksheet(application);
}

}  // namespace orvandel::interface::actions
