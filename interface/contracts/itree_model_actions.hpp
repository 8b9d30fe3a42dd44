#pragma once

#include <vector>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

namespace Gtk {
class TreeListRow;
}

namespace orvandel::interface::contracts {

// Check states in a tree of Gtk::TreeListRow rows whose items are MetaItems: the state is the
// "SELECTION" data of each row's meta object (0 unchecked).
class ITreeModelActions {
public:
  using Objects = std::vector<Glib::RefPtr<Glib::Object>>;

  virtual ~ITreeModelActions() = default;

  // Stores `state` on every ancestor of the row (not on the row itself).
  virtual void travel_up_and_update_state(const Glib::RefPtr<Gtk::TreeListRow>& row, int state);
  // Stores `state` on every row found in the row's children model, recursively. Under a
  // Gtk::TreeListModel the children model holds items, not rows, so nothing below changes there.
  virtual void travel_down_and_update_state(const Glib::RefPtr<Gtk::TreeListRow>& row, int state);
  // Appends the row's item when it is checked (with `as_names`: a Gtk::StringObject of its full
  // name), then visits the rows of its children model the same way.
  virtual void collect_objects(const Glib::RefPtr<Gtk::TreeListRow>& row, Objects& objects, bool as_names);
};

}  // namespace orvandel::interface::contracts
