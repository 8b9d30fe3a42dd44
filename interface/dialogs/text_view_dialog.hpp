#pragma once

#include <string>

#include <gtkmm/builder.h>

#include "interface/dialogs/edited_field.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::widgets {
class PlainTextView;
}

namespace orvandel::interface::dialogs {

// Edits the text of a one-line field in a larger plain text view. Save writes the text back and
// closes; Cancel closes and the field keeps its text.
//
// Use: create with the field and the title, set_transient_for, present; the caller keeps it.
class TextViewDialog : public helpers::AdwWindowBase {
public:
  TextViewDialog(Glib::ObjectBase& field, const std::string& title);

  widgets::PlainTextView& editor;

private:
  TextViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title);
  void button_apply_clicked_handler();
  void button_cancel_clicked_handler();

  EditedField m_field;
};

}  // namespace orvandel::interface::dialogs
