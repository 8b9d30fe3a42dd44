#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace Gtk {
class ColumnView;
}

namespace orvandel::interface::objects {
class IndexView;
}

namespace orvandel::interface::actions {

// The "index" action group: saving the index editor and editing the key parts of its general
// page (append, delete, move up and down; the moved parts stay selected), which marks it changed.
class IndexActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit IndexActions(objects::IndexView* view = nullptr);

private:
  // The index editor's key-part grid, or null.
  Gtk::ColumnView* columns() const;
  void mark_changed() const;

  objects::IndexView* m_view;
};

}  // namespace orvandel::interface::actions
