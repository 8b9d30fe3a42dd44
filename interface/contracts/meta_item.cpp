/*
 * Wraps meta objects as list items and unwraps them again, sharing ownership of the object, so it
 * lives at least as long as an item made for it.
 */
#include "interface/contracts/meta_item.hpp"

#include <gtkmm/treelistrow.h>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::contracts {

MetaItem::MetaItem(std::shared_ptr<model::meta::MetaObject> object)
    : Glib::ObjectBase("OrvandelMetaItem"), m_object(std::move(object)) {}

Glib::RefPtr<MetaItem> MetaItem::create(std::shared_ptr<model::meta::MetaObject> object) {
  return Glib::make_refptr_for_instance(new MetaItem(std::move(object)));
}

Glib::RefPtr<MetaItem> MetaItem::create_placeholder() { return Glib::make_refptr_for_instance(new MetaItem(nullptr)); }

std::shared_ptr<model::meta::MetaObject> MetaItem::object_of(const Glib::RefPtr<Glib::ObjectBase>& item) {
  Glib::RefPtr<Glib::ObjectBase> base = item;
  // A tree list wraps its items in rows, so the row is peeled off first; plain lists skip this
  // step.
  if (auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(base)) base = row->get_item();
  if (auto meta = std::dynamic_pointer_cast<MetaItem>(base)) return meta->get_object();
  return nullptr;
}

}  // namespace orvandel::interface::contracts
