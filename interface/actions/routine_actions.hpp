#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::actions {

// The "routine" action group: the function and procedure editors' runs, output, save, beautify and
// minify. A test run needs the routine saved as shown.
class RoutineActions : public actions::core::ActionsBase {
public:
  RoutineActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
