#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::actions {

// The "user" action group: saving the user editor, and adding and removing rows of its object
// privilege page.
class UserActions : public actions::core::ActionsBase {
public:
  UserActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
