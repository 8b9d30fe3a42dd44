#pragma once

#include "interface/contracts/iselection_actions.hpp"

typedef struct _GListStore GListStore;

namespace orvandel::interface::contracts {

// Standard row actions of a list view whose rows are the items of a Gio::ListStore under a
// Gtk::MultiSelection. Implementers supply get_model(); the defaults read the selection once,
// before they change anything.
class IListModelActions : public ISelectionActions {
public:
  // Each selected row one place up (down); nothing when a selected row is already first (last).
  virtual void rows_move_up();
  virtual void rows_move_down();
  // Removes the selected rows and selects the row that took the first one's place (or the new last).
  virtual void rows_delete();

protected:
  // The store whose items the rows are: by default the model under the selection.
  virtual GListStore* get_list_store() const;
};

}  // namespace orvandel::interface::contracts
