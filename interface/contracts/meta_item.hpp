#pragma once

#include <memory>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::contracts {

// A meta object as an item of a GTK list model (meta objects are plain C++ objects, list models
// want GObjects). Check states and fill marks live on the meta object, so every item made for the
// same object shows the same state. A placeholder item (no object) stands for children that are
// still being read from the server.
class MetaItem : public Glib::Object {
public:
  static Glib::RefPtr<MetaItem> create(std::shared_ptr<::orvandel::model::meta::MetaObject> object);
  static Glib::RefPtr<MetaItem> create_placeholder();

  const std::shared_ptr<::orvandel::model::meta::MetaObject>& get_object() const { return m_object; }
  bool is_placeholder() const { return !m_object; }

  // The meta object behind a list item: a MetaItem, or a Gtk::TreeListRow whose item is one; null
  // for anything else and for placeholders.
  static std::shared_ptr<::orvandel::model::meta::MetaObject> object_of(const Glib::RefPtr<Glib::ObjectBase>& item);

protected:
  explicit MetaItem(std::shared_ptr<::orvandel::model::meta::MetaObject> object);

private:
  std::shared_ptr<::orvandel::model::meta::MetaObject> m_object;
};

}  // namespace orvandel::interface::contracts
