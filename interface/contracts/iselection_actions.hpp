#pragma once

#include <glibmm/refptr.h>

namespace Gtk {
class MultiSelection;
}

namespace orvandel::interface::contracts {

// The selection actions shared by the list and table row actions, on the view's multi-selection.
class ISelectionActions {
public:
  virtual ~ISelectionActions() = default;

  virtual void rows_select_all();
  // Selects exactly the unselected rows; everything when nothing was selected.
  virtual void rows_select_inverse();
  // Redraws every row, keeping the selection.
  virtual void update_model_view();
  virtual Glib::RefPtr<Gtk::MultiSelection> get_model() const = 0;
};

}  // namespace orvandel::interface::contracts
