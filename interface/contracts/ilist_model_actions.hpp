#pragma once

#include <glibmm/refptr.h>

namespace Gtk {
class MultiSelection;
}

namespace orvandel::interface::contracts {

// Standard row actions of a list view whose rows are the items of a Gio::ListStore under a
// Gtk::MultiSelection. Implementers supply get_model(); the defaults read the selection once,
// before they change anything.
class IListModelActions {
public:
  virtual ~IListModelActions() = default;

  // Each selected row one place up (down); nothing when a selected row is already first (last).
  virtual void rows_move_up();
  virtual void rows_move_down();
  // Removes the selected rows and selects the row that took the first one's place (or the new last).
  virtual void rows_delete();
  virtual void rows_select_all();
  // Selects exactly the unselected rows; everything when nothing was selected.
  virtual void rows_select_inverse();
  // Redraws every row, keeping the selection.
  virtual void update_model_view();
  virtual Glib::RefPtr<Gtk::MultiSelection> get_model() const = 0;
};

}  // namespace orvandel::interface::contracts
