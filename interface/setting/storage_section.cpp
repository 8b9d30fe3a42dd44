/*
 * Ties the two rows of the storage page to the storage settings and gives each a button that picks
 * a folder. A click finds its row through the button, opens a chooser at the row's text or at a
 * default folder, and writes the chosen path into the row's text; the binding made in bind links
 * that text to the setting.
 */
#include "interface/setting/storage_section.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::setting {

StorageSection::StorageSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/storage.ui") {}

void StorageSection::bind(UserSetting& settings) {
  auto& storage = *settings.get_storage();
  for (GtkWidget* row : {bind_entry("entry_storage_user_data", storage, "user-data"),
                         bind_entry("entry_storage_user_logs", storage, "user-logs")}) {
    GtkWidget* button = gtk_button_new_from_icon_name("folder-open-symbolic");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "flat");
    gtk_widget_set_tooltip_text(button, _("Select folder"));
    adw_entry_row_add_suffix(ADW_ENTRY_ROW(row), button);
    // Both buttons share one handler, so the button carries its row as object data. No reference
    // is taken: the button sits inside the row.
    g_object_set_data(G_OBJECT(button), "row", row);
    helpers::SignalGuard::connect(
        button, "clicked",
        [](GtkButton* sender, gpointer self) {
          static_cast<StorageSection*>(self)->storage_path_clicked_handler(
              GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
        },
        this);
  }
}

void StorageSection::storage_path_clicked_handler(GtkWidget* row) {
  using helpers::FilePicker;
  std::string folder = gtk_editable_get_text(GTK_EDITABLE(row));
  // An empty row starts by widget name: USER_DATA at Documents/Orvandel, another name at
  // Documents/Orvandel/Logs.
  if (folder.empty()) {
    const std::string documents = FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS);
    folder = g_strcmp0(gtk_widget_get_name(row), "USER_DATA") == 0
                 ? Glib::build_filename(documents, "Orvandel")
                 : Glib::build_filename(documents, "Orvandel", "Logs");
  }
  FilePicker::open(&host().get_window(), {FilePicker::Mode::SELECT_FOLDER, _("Select folder"), _("Select"), {}, folder},
                   [this, closing = get_cancellable(), row](const FilePicker::Answer& answer) {
                     // The answer may come after closing, so the captured cancellable is checked
                     // before the page or the row is touched.
                     if (closing->is_cancelled()) return;
                     if (answer.outcome == FilePicker::Outcome::CHOSEN)
                       gtk_editable_set_text(GTK_EDITABLE(row), answer.file->get_path().c_str());
                     else report_picker_failure(answer);
                   });
}

}  // namespace orvandel::interface::setting
