/*
 * Asks for one line of text and hands it over through a signal instead of a return value. The same
 * window serves repeated questions, with initialize() setting its texts for each one.
 */
#include "interface/dialogs/input_dialog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::dialogs {

InputDialog::InputDialog() : InputDialog(helpers::create_builder("/app/gtk/Dialogs/input.ui")) {}

InputDialog::InputDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelInputDialog"),
      label_hint_text(helpers::get_widget<Gtk::Label>(builder, "label_hint_text")),
      entry_user_text(helpers::get_widget<Gtk::Entry>(builder, "entry_user_text")) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(300, 80);
  set_modal(true);
  // The owner keeps the dialog and may show it again.
  set_hide_on_close(true);
  auto& apply = helpers::get_widget<Gtk::Button>(builder, "button_apply");
  apply.signal_clicked().connect(sigc::mem_fun(*this, &InputDialog::button_apply_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &InputDialog::button_cancel_clicked_handler));
  // Pressing Enter in an entry that activates the default widget now works like clicking the
  // button.
  set_default_widget(apply);
}

void InputDialog::initialize(const std::string& label, const std::string& placeholder,
                             const std::string& entry_default) {
  label_hint_text.set_text(label);
  // Replaces what was typed last time; without a new initialize() a reopened dialog still shows
  // the old text.
  entry_user_text.set_text(entry_default);
  entry_user_text.set_placeholder_text(placeholder);
}

void InputDialog::button_apply_clicked_handler() {
  // Listeners run before the window closes, and closing only hides it, so the entry remains
  // readable.
  m_signal_response.emit(entry_user_text.get_text());
  close();
}

void InputDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::dialogs
