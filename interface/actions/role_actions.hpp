#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::actions {

// The "role" action group: saving the role editor, and adding and removing rows of its object
// privilege page.
class RoleActions : public actions::core::ActionsBase {
public:
  RoleActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
