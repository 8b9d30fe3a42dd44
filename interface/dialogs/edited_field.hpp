#pragma once

#include <string>

#include <sigc++/trackable.h>

namespace Glib {
class ObjectBase;
}

namespace orvandel::interface::dialogs {

// The field a text or code dialog edits: an editable (an entry), else a text-editable widget of
// ours; any other object has no text and takes none. Forgets the field if it goes first.
class EditedField : public sigc::notifiable {
public:
  explicit EditedField(Glib::ObjectBase& field);
  ~EditedField();
  EditedField(const EditedField&) = delete;
  EditedField& operator=(const EditedField&) = delete;

  std::string get_text() const;
  void set_text(const std::string& text);

private:
  static void field_gone(sigc::notifiable* data);
  Glib::ObjectBase* m_field;
};

}  // namespace orvandel::interface::dialogs
