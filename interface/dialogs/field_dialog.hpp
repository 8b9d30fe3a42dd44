#pragma once

#include <string>

#include <gtkmm/builder.h>

#include "interface/dialogs/edited_field.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::dialogs {

// What the text and code dialogs share: a modal window around an editor of one field, whose
// Save writes the editor's text back and closes and whose Cancel only closes.
class FieldDialog : public helpers::AdwWindowBase {
protected:
  FieldDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title,
              Gtk::Widget& editor);

  virtual std::string get_editor_text() const = 0;

  EditedField m_field;

private:
  void button_apply_clicked_handler();
  void button_cancel_clicked_handler();
};

}  // namespace orvandel::interface::dialogs
