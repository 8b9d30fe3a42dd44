/*
 * Supplies FieldDialog with a plain text view as its editor, loads the field's text into it and
 * returns the edited text on request.
 */
#include "interface/dialogs/text_view_dialog.hpp"

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/plain_text_view.hpp"

namespace orvandel::interface::dialogs {

// The view is created here so that the private constructor can give the same one to FieldDialog
// and to `editor`.
TextViewDialog::TextViewDialog(Glib::ObjectBase& field, const std::string& title)
    : TextViewDialog(helpers::create_builder("/app/gtk/Dialogs/textview.ui"), field, title,
                     *Gtk::make_managed<widgets::PlainTextView>()) {}

TextViewDialog::TextViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field,
                               const std::string& title, widgets::PlainTextView& view)
    : Glib::ObjectBase("OrvandelTextViewDialog"), FieldDialog(builder, field, title, view), editor(view) {
  // m_field comes from FieldDialog, which is already constructed at this point.
  editor.set_text(m_field.get_text());
}

std::string TextViewDialog::get_editor_text() const { return editor.get_text(); }

}  // namespace orvandel::interface::dialogs
