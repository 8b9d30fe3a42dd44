/*
 * Reads and writes the text of a field it does not own, and turns both into no-ops once the field
 * is destroyed.
 */
#include "interface/dialogs/edited_field.hpp"

#include <gtkmm/editable.h>

#include "interface/contracts/itext_editable.hpp"

namespace orvandel::interface::dialogs {

EditedField::EditedField(Glib::ObjectBase& field) : m_field(&field) {
  field.add_destroy_notify_callback(this, &EditedField::field_gone);
}

EditedField::~EditedField() {
  // The field would otherwise call back into a destroyed object later.
  if (m_field) m_field->remove_destroy_notify_callback(this);
}

void EditedField::field_gone(sigc::notifiable* data) { static_cast<EditedField*>(data)->m_field = nullptr; }

std::string EditedField::get_text() const {
  // A forgotten field is null, and a dynamic_cast of null gives null, so both tests fail and the
  // text is empty.
  if (auto* editable = dynamic_cast<Gtk::Editable*>(m_field)) return editable->get_text();
  if (auto* text = dynamic_cast<contracts::ITextEditable*>(m_field)) return text->get_text();
  return "";
}

void EditedField::set_text(const std::string& text) {
  if (auto* editable = dynamic_cast<Gtk::Editable*>(m_field)) editable->set_text(text);
  else if (auto* holder = dynamic_cast<contracts::ITextEditable*>(m_field)) holder->set_text(text);
}

}  // namespace orvandel::interface::dialogs
