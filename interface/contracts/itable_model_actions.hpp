#pragma once

#include "interface/contracts/iselection_actions.hpp"

namespace orvandel::interface::contracts {

// The row actions of IListModelActions for a view whose rows are the rows of a data table model
// under a Gtk::MultiSelection. Deleting leaves the selection as the removal left it.
class ITableModelActions : public ISelectionActions {
public:
  virtual void rows_move_up();
  virtual void rows_move_down();
  virtual void rows_delete();
};

}  // namespace orvandel::interface::contracts
