#pragma once

#include <glibmm/refptr.h>

namespace Gtk {
class MultiSelection;
}

namespace orvandel::interface::contracts {

// The row actions of IListModelActions for a view whose rows are the rows of a data table model
// under a Gtk::MultiSelection. Deleting leaves the selection as the removal left it.
class ITableModelActions {
public:
  virtual ~ITableModelActions() = default;

  virtual void rows_move_up();
  virtual void rows_move_down();
  virtual void rows_delete();
  virtual void rows_select_all();
  virtual void rows_select_inverse();
  virtual void update_model_view();
  virtual Glib::RefPtr<Gtk::MultiSelection> get_model() const = 0;
};

}  // namespace orvandel::interface::contracts
