/*
 * Ties one row of the tools page to the external-editor setting and adds a button that picks the
 * program from a file chooser. The chosen path goes into the row's text, which bind has linked to
 * the setting, and the file is also handed to the picker's recent files.
 */
#include "interface/setting/tools_section.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/window.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/data_tool_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::setting {

ToolsSection::ToolsSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/tools.ui") {}

void ToolsSection::bind(UserSetting& settings) {
  GtkWidget* external = bind_entry("entry_external_editor", *settings.get_datatool(), "external-editor");
  GtkWidget* browse = gtk_button_new_from_icon_name("document-open-symbolic");
  gtk_widget_set_valign(browse, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(browse, "flat");
  gtk_widget_set_tooltip_text(browse, _("Choose the program"));
  adw_entry_row_add_suffix(ADW_ENTRY_ROW(external), browse);
  // The lambda captures nothing so that it can serve as a C callback; the page travels as the user
  // data instead.
  helpers::SignalGuard::connect(
      browse, "clicked",
      [](GtkButton*, gpointer self) { static_cast<ToolsSection*>(self)->external_editor_clicked_handler(); }, this);
}

void ToolsSection::external_editor_clicked_handler() {
  using helpers::FilePicker;
  // Programs on this system carry no extension: the filter goes by the file's type.
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Open"),
                              _("Open"),
                              {{"Executable",
                                {},
                                {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
                                 "application/x-shellscript"}},
                               {"All files", {"*.*"}}},
                              FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)};
  // Looked up before the chooser opens, so that the answer needs no lookup of its own; the pointer
  // is used only after the check for closing.
  GtkWidget* row = get_row("entry_external_editor");
  FilePicker::open(&host().get_window(), request,
                   [this, closing = get_cancellable(), row](const FilePicker::Answer& answer) {
                     // A cancelled page may no longer have its widgets, so this test comes before
                     // the row or the page is used.
                     if (closing->is_cancelled()) return;
                     if (answer.outcome == FilePicker::Outcome::CHOSEN) {
                       gtk_editable_set_text(GTK_EDITABLE(row), answer.file->get_path().c_str());
                       FilePicker::add_recent(answer.file);
                     } else {
                       // Outcomes other than CHOSEN end here and leave the row's text as it was.
                       report_picker_failure(answer);
                     }
                   });
}

}  // namespace orvandel::interface::setting
