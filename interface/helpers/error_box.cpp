/*
 * Builds a one-button libadwaita message dialog for a failure, and turns a stored exception into
 * text such a dialog can show.
 */
#include "interface/helpers/error_box.hpp"

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace orvandel::interface::helpers {

void show_error_box(Gtk::Widget* over, const Glib::ustring& text, const Glib::ustring& detail) {
  GtkWindow* parent = nullptr;
  if (over) {
    // A root that is not a GtkWindow leaves the parent null, and the box then opens non-modal on
    // its own.
    if (auto* root = over->get_root()) parent = GTK_IS_WINDOW(root->gobj()) ? GTK_WINDOW(root->gobj()) : nullptr;
  }
  // The texts are shown as plain text: nothing of a server message is read as markup.
  GtkWidget* dialog = adw_message_dialog_new(parent, text.c_str(), detail.empty() ? nullptr : detail.c_str());
  adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), "close", _("_Close"));
  // The same response id serves as default and as close response, so Enter and Escape both end in
  // "close".
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "close");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "close");
  gtk_window_set_modal(GTK_WINDOW(dialog), parent != nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

std::string error_message(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return _("Unknown error");
  }
}

}  // namespace orvandel::interface::helpers
