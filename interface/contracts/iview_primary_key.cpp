/*
 * Draws and maintains the primary-key cell of a column list. A cell starts as an empty clickable
 * box; binding stores the list item on it and draws the column's state, and a press goes to
 * key_changed_handler, where column_of can get back from the box to the column. Renumbering
 * touches only the columns, so cells already on show need show_primary_value again afterwards.
 */
#include "interface/contracts/iview_primary_key.hpp"

#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_column.hpp"

namespace orvandel::interface::contracts {

namespace {

constexpr const char* LIST_ITEM = "ListItem";

// Null for a placeholder or an item that holds another kind of meta object, so callers test the
// result before use.
std::shared_ptr<model::meta::MetaColumn> column_at(const Glib::RefPtr<Gio::ListModel>& model, guint position) {
  return std::dynamic_pointer_cast<model::meta::MetaColumn>(MetaItem::object_of(model->get_object(position)));
}

}  // namespace

Gtk::Widget* IViewPrimaryKey::make_primary_box() {
  // Its pictures come when its column joins the key (most columns of a long table never do), but
  // the box fills its cell from the start: an empty box centred in the row has no height, and
  // every press would fall through to the row.
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  box->set_halign(Gtk::Align::FILL);
  box->set_valign(Gtk::Align::FILL);
  auto gesture = Gtk::GestureClick::create();
  // The slot holds a raw pointer because the gesture owns the slot: a RefPtr here would make the
  // gesture keep itself alive. `this` is captured too, so the view must outlive its boxes.
  gesture->signal_pressed().connect(
      [this, raw = gesture.get()](int n_press, double x, double y) { key_changed_handler(*raw, n_press, x, y); });
  box->add_controller(gesture);
  return box;
}

void IViewPrimaryKey::build_primary_layout(const Glib::RefPtr<Gtk::ListItem>& listitem) {
  g_return_if_fail(listitem);
  listitem->set_child(*make_primary_box());
}

void IViewPrimaryKey::show_primary_value(Gtk::Widget& box, const model::meta::MetaColumn* column) {
  const bool in_key = column && column->get_is_primary_key();
  auto* container = dynamic_cast<Gtk::Box*>(&box);
  if (!container) return;
  // A column outside the key leaves an empty box empty, but a box filled earlier goes on and is
  // blanked, since list rows are reused for other columns.
  if (!in_key && !container->get_first_child()) return;
  if (!container->get_first_child()) {
    auto* key = Gtk::make_managed<Gtk::Image>();
    key->set_halign(Gtk::Align::START);
    auto* place = Gtk::make_managed<Gtk::Label>();
    place->set_xalign(0);
    place->set_hexpand(true);
    place->set_halign(Gtk::Align::FILL);
    auto* order = Gtk::make_managed<Gtk::Image>();
    order->set_halign(Gtk::Align::END);
    container->append(*key);
    container->append(*place);
    container->append(*order);
  }
  auto* key = dynamic_cast<Gtk::Image*>(box.get_first_child());
  auto* place = key ? dynamic_cast<Gtk::Label*>(key->get_next_sibling()) : nullptr;
  auto* order = dynamic_cast<Gtk::Image*>(box.get_last_child());
  if (!key || !place || !order) return;
  key->set_from_icon_name(in_key ? "orvandel-entity-key" : "");
  place->set_text(in_key ? std::to_string(column->get_primary_ordinal()) : "");
  // Order 1 shows the ascending icon and 2 the descending one; other values, or a column outside
  // the key, show none.
  const char* sort = "";
  if (in_key && column->get_primary_order() == 1) sort = "view-sort-ascending-symbolic";
  if (in_key && column->get_primary_order() == 2) sort = "view-sort-descending-symbolic";
  order->set_from_icon_name(sort);
}

void IViewPrimaryKey::bind_primary_value(const Glib::RefPtr<Gtk::ListItem>& listitem) {
  g_return_if_fail(listitem);
  auto* box = listitem->get_child();
  if (!box) return;
  auto item = listitem->get_item();
  // The box holds its own reference to the item, released when the next bind replaces it or the
  // box is destroyed.
  g_object_set_data_full(G_OBJECT(box->gobj()), LIST_ITEM, item ? g_object_ref(item->gobj()) : nullptr, g_object_unref);
  auto column = std::dynamic_pointer_cast<model::meta::MetaColumn>(MetaItem::object_of(item));
  show_primary_value(*box, column.get());
}

// The caller changes the column's key flag first, as the flag picks the branch. With places 1, 2,
// 3, a joining column at 0 gets 4; if the column at 2 leaves, 3 becomes 2 and the leaver gets 0.
void IViewPrimaryKey::update_primary_ordinal(const Glib::RefPtr<Gio::ListModel>& model,
                                             model::meta::MetaColumn& column) {
  g_return_if_fail(model);
  const guint n = model->get_n_items();
  if (column.get_is_primary_key()) {
    unsigned last = 0;
    for (guint i = 0; i < n; ++i)
      if (auto each = column_at(model, i); each && each->get_is_primary_key())
        last = std::max<unsigned>(last, each->get_primary_ordinal());
    column.set_primary_ordinal(static_cast<std::uint8_t>(last + 1));
    return;
  }
  const auto freed = column.get_primary_ordinal();
  for (guint i = 0; i < n; ++i)
    if (auto each = column_at(model, i); each && each->get_is_primary_key() && each->get_primary_ordinal() > freed)
      each->set_primary_ordinal(static_cast<std::uint8_t>(each->get_primary_ordinal() - 1));
  column.set_primary_ordinal(0);
}

std::shared_ptr<model::meta::MetaColumn> IViewPrimaryKey::column_of(Gtk::Widget& box) {
  auto* item = static_cast<GObject*>(g_object_get_data(G_OBJECT(box.gobj()), LIST_ITEM));
  if (!item) return nullptr;
  // `true` makes the wrapper take its own reference, leaving the box's intact.
  return std::dynamic_pointer_cast<model::meta::MetaColumn>(MetaItem::object_of(Glib::wrap(item, true)));
}

}  // namespace orvandel::interface::contracts
