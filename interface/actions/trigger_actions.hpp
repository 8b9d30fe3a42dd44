#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class ColumnView;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::actions {

// The "trigger" action group: saving the trigger editor.
class TriggerActions : public actions::core::ActionsBase {
public:
  TriggerActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
