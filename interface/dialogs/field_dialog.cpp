/*
 * Places the editor a derived dialog supplies into the common layout and moves its text to the
 * field when the user saves. The pure virtual get_editor_text() is called only from the Save
 * handler, so the derived object is complete by then.
 */
#include "interface/dialogs/field_dialog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::dialogs {

FieldDialog::FieldDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field, const std::string& title,
                         Gtk::Widget& editor)
    : m_field(field) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  editor.set_hexpand(true);
  editor.set_vexpand(true);
  helpers::get_widget<Gtk::Box>(builder, "box_editor").append(editor);
  set_default_size(540, 320);
  set_modal(true);
  set_title(title);
  helpers::get_widget<Gtk::Button>(builder, "button_saveok")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &FieldDialog::button_apply_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &FieldDialog::button_cancel_clicked_handler));
}

void FieldDialog::button_apply_clicked_handler() {
  // If the field is already gone, EditedField drops the text and the dialog still closes.
  m_field.set_text(get_editor_text());
  close();
}

void FieldDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::dialogs
