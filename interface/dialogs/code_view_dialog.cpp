/*
 * Lets a field's text be edited in a code editor inside a dialog, starting from a template when
 * the field is empty.
 */
#include "interface/dialogs/code_view_dialog.hpp"

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::dialogs {

CodeViewDialog::CodeViewDialog(Glib::ObjectBase& field, const std::string& title, const std::string& template_text)
    : CodeViewDialog(helpers::create_builder("/app/gtk/Dialogs/codeview.ui"), field, title, template_text,
                     *Gtk::make_managed<editor::CodeView>()) {}

// The view is created by the delegating constructor because the FieldDialog base needs it before
// this class's own members exist.
CodeViewDialog::CodeViewDialog(const Glib::RefPtr<Gtk::Builder>& builder, Glib::ObjectBase& field,
                               const std::string& title, const std::string& template_text, editor::CodeView& view)
    : Glib::ObjectBase("OrvandelCodeViewDialog"), FieldDialog(builder, field, title, view), editor(view) {
  if (auto setting = helpers::ServiceHelper::setting()) editor.initialize(setting, nullptr, true);
  editor.set_text(m_field.get_text());
  // The template goes into the editor alone; the field is not written here. Text already in the
  // field always wins.
  if (editor.get_text().empty() && !template_text.empty()) editor.set_text(template_text);
}

std::string CodeViewDialog::get_editor_text() const { return editor.get_text(); }

}  // namespace orvandel::interface::dialogs
