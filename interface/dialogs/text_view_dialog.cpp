#include "interface/dialogs/text_view_dialog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/plain_text_view.hpp"

namespace orvandel::interface::dialogs {

TextViewDialog::TextViewDialog(Glib::ObjectBase& field, const std::string& title)
    : TextViewDialog(helpers::create_builder("/app/gtk/Dialogs/textview.ui"), field, title) {}

TextViewDialog::TextViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field,
                               const std::string& title)
    : Glib::ObjectBase("OrvandelTextViewDialog"), editor(*Gtk::make_managed<widgets::PlainTextView>()), m_field(field) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  auto& holder = helpers::get_widget<Gtk::Box>(builder, "box_editor");
  editor.set_hexpand(true);
  editor.set_vexpand(true);
  holder.append(editor);
  set_default_size(540, 320);
  set_modal(true);
  set_title(title);
  editor.set_text(m_field.get_text());
  helpers::get_widget<Gtk::Button>(builder, "button_saveok")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextViewDialog::button_apply_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextViewDialog::button_cancel_clicked_handler));
}

void TextViewDialog::button_apply_clicked_handler() {
  m_field.set_text(editor.get_text());
  close();
}

void TextViewDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::dialogs
