#include "interface/dialogs/code_view_dialog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::dialogs {

CodeViewDialog::CodeViewDialog(Glib::ObjectBase& field, const std::string& title, const std::string& template_text)
    : CodeViewDialog(helpers::create_builder("/app/gtk/Dialogs/codeview.ui"), field, title, template_text) {}

CodeViewDialog::CodeViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field,
                               const std::string& title, const std::string& template_text)
    : Glib::ObjectBase("OrvandelCodeViewDialog"), editor(*Gtk::make_managed<editor::CodeView>()), m_field(field) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  auto& holder = helpers::get_widget<Gtk::Box>(builder, "box_editor");
  editor.set_hexpand(true);
  editor.set_vexpand(true);
  holder.append(editor);
  set_default_size(540, 320);
  set_modal(true);
  set_title(title);
  if (auto setting = helpers::ServiceHelper::setting()) editor.initialize(setting, nullptr, true);
  editor.set_text(m_field.get_text());
  if (editor.get_text().empty() && !template_text.empty()) editor.set_text(template_text);
  helpers::get_widget<Gtk::Button>(builder, "button_saveok")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CodeViewDialog::button_apply_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CodeViewDialog::button_cancel_clicked_handler));
}

void CodeViewDialog::button_apply_clicked_handler() {
  m_field.set_text(editor.get_text());
  close();
}

void CodeViewDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::dialogs
