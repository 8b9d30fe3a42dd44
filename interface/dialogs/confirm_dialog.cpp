/*
 * Builds the question window and sends each button's answer as a plain string through one signal,
 * then hides the window so its owner can show it again.
 */
#include "interface/dialogs/confirm_dialog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::dialogs {

ConfirmDialog::ConfirmDialog() : ConfirmDialog(helpers::create_builder("/app/gtk/Dialogs/confirm.ui")) {}

ConfirmDialog::ConfirmDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelConfirmDialog"),
      label_hint_text(helpers::get_widget<Gtk::Label>(builder, "label_hint_text")) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(400, 200);
  set_modal(true);
  set_deletable(false);
  set_hide_on_close(true);
  for (auto [id, response] : {std::pair{"button_cancel", "cancel"}, {"button_no", "no"}, {"button_yes", "yes"}}) {
    // Each handler keeps its own copy of the pointer, which stays valid after the loop because it
    // points to a string literal.
    helpers::get_widget<Gtk::Button>(builder, id).signal_clicked().connect([this, response = response] {
      answer(response);
    });
  }
}

void ConfirmDialog::answer(const char* response) {
  // Handlers run while the dialog is still visible; it hides only afterwards.
  m_signal_response.emit(response);
  set_visible(false);
}

}  // namespace orvandel::interface::dialogs
