#pragma once

#include <string>

#include "interface/dialogs/field_dialog.hpp"

namespace orvandel::interface::widgets {
class PlainTextView;
}

namespace orvandel::interface::dialogs {

// Edits the text of a one-line field in a larger plain text view. Save writes the text back and
// closes; Cancel closes and the field keeps its text.
//
// Use: create with the field and the title, set_transient_for, present; the caller keeps it.
class TextViewDialog : public FieldDialog {
public:
  TextViewDialog(Glib::ObjectBase& field, const std::string& title);

  widgets::PlainTextView& editor;

protected:
  std::string get_editor_text() const override;

private:
  TextViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title,
                 widgets::PlainTextView& view);
};

}  // namespace orvandel::interface::dialogs
