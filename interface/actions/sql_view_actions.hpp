#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::actions {

// The "sqlview" action group: the view editor's data preview, query builder, output, save, beautify
// and minify.
class SqlViewActions : public actions::core::ActionsBase {
public:
  SqlViewActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
