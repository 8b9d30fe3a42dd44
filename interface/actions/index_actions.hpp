#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class ColumnView;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::actions {

// The "index" action group: saving the index editor and editing the key parts of its general
// page (append, delete, move up and down; the moved parts stay selected), which marks it changed.
class IndexActions : public actions::core::ActionsBase {
public:
  IndexActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  // The index editor's key-part grid, or null.
  Gtk::ColumnView* columns() const;
  void mark_changed() const;

  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
