/*
 * Lets the user pick the export format and the target folder, and hands both to the wizard. A new
 * selection in the list is passed on at once as a signal carrying the format key, so that the
 * wizard can change its pages. The folder is only read on completion, when the exporter is built
 * and FORMAT and FILENAME are stored for the later pages.
 */
#include "interface/storages/Export/format_page.hpp"

#include <adwaita.h>

#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <gtkmm/button.h>

#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/picker_answer.hpp"

namespace orvandel::interface::storages::export_ {

using helpers::FilePicker;

FormatPage::FormatPage(ExportAssistant& wizard)
    : FormatPage(wizard, helpers::create_builder("/app/gtk/Storages/Export/format.ui")) {}

FormatPage::FormatPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      combo_file_format(helpers::get_c_widget<AdwComboRow>(builder, "combo_file_format")),
      entry_row_filepath(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_filepath")),
      m_export(wizard) {
  m_title = _("Format & folder");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // Selected before the handler is connected, so this first choice emits no format signal.
  adw_combo_row_set_selected(combo_file_format, 0);
  set_folder(FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS));
  connect_swapped(
      combo_file_format, "notify::selected", [](FormatPage* self) { self->combo_format_changed_handler(); }, this);
  helpers::get_widget<Gtk::Button>(builder, "button_filepath")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &FormatPage::button_filepath_clicked_handler));
  // The first page is shown without a page change: it is complete from the start.
  m_state = PageState::COMPLETED;
}

std::string FormatPage::get_format() const {
  const auto& formats = ExportAssistant::formats();
  const guint selected = adw_combo_row_get_selected(combo_file_format);
  // GTK reports an empty selection as the largest guint, which fails the range test and gives the
  // first format, "csv".
  return selected < formats.size() ? formats[selected].key : formats.front().key;
}

std::string FormatPage::get_folder() const { return gtk_editable_get_text(GTK_EDITABLE(entry_row_filepath)); }

void FormatPage::set_folder(const std::string& folder) {
  gtk_editable_set_text(GTK_EDITABLE(entry_row_filepath), folder.c_str());
}

void FormatPage::combo_format_changed_handler() { m_signal_format_changed.emit(get_format()); }

void FormatPage::completion() {
  const std::string format = get_format();
  // Each completion makes a new exporter, so going back and choosing another format does not carry
  // over the options set on the earlier one.
  m_export.build_extractor(format);
  auto& options = m_wizard.get_options();
  options["FORMAT"] = format;
  options["FILENAME"] = get_folder();
}

void FormatPage::button_filepath_clicked_handler() {
  const std::string typed = get_folder();
  // The picker starts in the typed folder only if it exists as a directory; an empty or mistyped
  // path starts it in the documents folder.
  const std::string folder = !typed.empty() && Glib::file_test(typed, Glib::FileTest::IS_DIR)
                                 ? typed
                                 : FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS);
  auto closing = m_wizard.get_cancellable();
  FilePicker::open(
      this, FilePicker::Request(FilePicker::Mode::SELECT_FOLDER, _("Open folder"), _("Select folder"), {}, folder),
      [this, closing](const FilePicker::Answer& answer) {
        // The answer may come after the wizard was closed. The token is captured by value and
        // tested first, before the page is touched through `this`.
        if (closing->is_cancelled()) return;
        if (picker_chose(*this, answer, N_("Failed to open the folder"))) set_folder(answer.file->get_path());
      });
}

}  // namespace orvandel::interface::storages::export_
