#pragma once

#include <string>

#include "interface/dialogs/field_dialog.hpp"

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::dialogs {

// Edits the text of a field in a code editor; an empty field starts from `template_text` (a body
// skeleton, for example). Save writes the whole text back and closes; Cancel closes and the field
// keeps its text.
//
// Use: create, set the editor's language if needed, set_transient_for, present; the caller keeps it.
class CodeViewDialog : public FieldDialog {
public:
  CodeViewDialog(Glib::ObjectBase& field, const std::string& title, const std::string& template_text);

  editor::CodeView& editor;

protected:
  std::string get_editor_text() const override;

private:
  CodeViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title,
                 const std::string& template_text, editor::CodeView& view);
};

}  // namespace orvandel::interface::dialogs
