#pragma once

#include <string>

#include <gtkmm/builder.h>

#include "interface/dialogs/edited_field.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::dialogs {

// Edits the text of a field in a code editor; an empty field starts from `template_text` (a body
// skeleton, for example). Save writes the whole text back and closes; Cancel closes and the field
// keeps its text.
//
// Use: create, set the editor's language if needed, set_transient_for, present; the caller keeps it.
class CodeViewDialog : public helpers::AdwWindowBase {
public:
  CodeViewDialog(Glib::ObjectBase& field, const std::string& title, const std::string& template_text);

  editor::CodeView& editor;

private:
  CodeViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title,
                 const std::string& template_text);
  void button_apply_clicked_handler();
  void button_cancel_clicked_handler();

  EditedField m_field;
};

}  // namespace orvandel::interface::dialogs
