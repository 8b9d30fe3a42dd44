/*
 * Spreads a check state from one tree row to the rows above or below it, and gathers the checked
 * rows into a list. The state lives in the meta objects behind the rows, so what the two spreading
 * walks write is what a later gathering walk reads.
 */
#include "interface/contracts/itree_model_actions.hpp"

#include <gtkmm/stringobject.h>
#include <gtkmm/treelistrow.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::contracts {

using model::meta::MetaObject;

void ITreeModelActions::travel_up_and_update_state(const Glib::RefPtr<Gtk::TreeListRow>& row, int state) {
  g_return_if_fail(row);
  // The walk begins at the row's parent, so a top-level row changes nothing.
  for (auto parent = row->get_parent(); parent; parent = parent->get_parent())
    if (auto object = MetaItem::object_of(parent)) object->set_data(MetaObject::SELECTION, state);
}

void ITreeModelActions::travel_down_and_update_state(const Glib::RefPtr<Gtk::TreeListRow>& row, int state) {
  g_return_if_fail(row);
  auto children = row->get_children();
  if (!children) return;
  for (guint i = 0; i < children->get_n_items(); ++i) {
    auto child = std::dynamic_pointer_cast<Gtk::TreeListRow>(children->get_object(i));
    if (!child) continue;
    if (auto object = MetaItem::object_of(child)) object->set_data(MetaObject::SELECTION, state);
    // The descent goes on even when this child has no meta object, so deeper rows still get the
    // state.
    travel_down_and_update_state(child, state);
  }
}

void ITreeModelActions::collect_objects(const Glib::RefPtr<Gtk::TreeListRow>& row, Objects& objects, bool as_names) {
  g_return_if_fail(row);
  auto object = MetaItem::object_of(row);
  if (object && object->get_data(MetaObject::SELECTION) != 0) {
    if (as_names) objects.push_back(Gtk::StringObject::create(object->fullname(false, false)));
    else objects.push_back(std::dynamic_pointer_cast<Glib::Object>(row->get_item()));
  }
  // Children are visited whether or not the row itself is checked, so a checked row under an
  // unchecked one is found too.
  auto children = row->get_children();
  if (!children) return;
  for (guint i = 0; i < children->get_n_items(); ++i)
    if (auto child = std::dynamic_pointer_cast<Gtk::TreeListRow>(children->get_object(i)))
      collect_objects(child, objects, as_names);
}

}  // namespace orvandel::interface::contracts
