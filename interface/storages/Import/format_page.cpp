/*
 * Collects the path, format and character set of the file to import and shows the start of that
 * file as text. A change of the path or the encoding leads to preview(), which reads the head of
 * the file again, while a change of the format is passed on by signal. Completing the page has the
 * assistant build the extractor for the format and stores the three choices as options.
 */
#include "interface/storages/Import/format_page.hpp"

#include <adwaita.h>

#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stringlist.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/file_preview.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/storages/picker_answer.hpp"

namespace orvandel::interface::storages::import {

using helpers::FilePicker;

namespace {

// Upper limit passed to read_head(), so that previewing a huge file does not load all of it.
constexpr gsize preview_size = 4096;

}  // namespace

FormatPage::FormatPage(ImportAssistant& wizard)
    : FormatPage(wizard, helpers::create_builder("/app/gtk/Storages/Import/format.ui")) {}

FormatPage::FormatPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      combo_file_format(helpers::get_c_widget<AdwComboRow>(builder, "combo_file_format")),
      entry_row_filepath(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_filepath")),
      combo_file_encoding(helpers::get_c_widget<AdwComboRow>(builder, "combo_file_encoding")) {
  m_title = _("Source file");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  editor_preview.set_vexpand(true);
  editor_preview.get_editor().set_editable(false);
  helpers::get_widget<Gtk::Box>(builder, "box_preview").append(editor_preview);

  // Entry i of m_charsets belongs to row i of the encoding list. get_encoding() and set_encoding()
  // translate between the two by position alone.
  m_charsets =
      helpers::FilePreview::fill_encodings(*helpers::get_object<Gtk::StringList>(builder, "model_file_encoding"));
  // The defaults are set before the handlers are connected, so building the page neither emits the
  // format signal nor runs a preview.
  adw_combo_row_set_selected(combo_file_format, 0);
  adw_combo_row_set_selected(combo_file_encoding, 0);

  connect_swapped(
      combo_file_format, "notify::selected", [](FormatPage* self) { self->combo_format_changed_handler(); }, this);
  connect_swapped(
      entry_row_filepath, "changed", [](FormatPage* self) { self->entry_value_changed_handler(); }, this);
  connect_swapped(
      combo_file_encoding, "notify::selected", [](FormatPage* self) { self->combo_encoding_changed_handler(); }, this);
  helpers::get_widget<Gtk::Button>(builder, "button_filepath")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &FormatPage::button_filepath_clicked_handler));
}

std::string FormatPage::get_format() const {
  const auto& formats = ImportAssistant::formats();
  const guint selected = adw_combo_row_get_selected(combo_file_format);
  // Rows and formats() share their order. No selection gives an invalid position, which is past
  // the end and falls back to the first format.
  return selected < formats.size() ? formats[selected].key : formats.front().key;
}

std::string FormatPage::get_filepath() const { return gtk_editable_get_text(GTK_EDITABLE(entry_row_filepath)); }

void FormatPage::set_filepath(const std::string& path) {
  gtk_editable_set_text(GTK_EDITABLE(entry_row_filepath), path.c_str());
}

std::string FormatPage::get_encoding() const {
  const guint selected = adw_combo_row_get_selected(combo_file_encoding);
  return selected < m_charsets.size() ? m_charsets[selected] : "UTF-8";
}

// A charset missing from the list leaves the selection as it is. A match that changes the
// selection also refreshes the preview through the notify handler.
void FormatPage::set_encoding(const std::string& charset) {
  for (std::size_t i = 0; i < m_charsets.size(); ++i)
    if (m_charsets[i] == charset) adw_combo_row_set_selected(combo_file_encoding, static_cast<guint>(i));
}

void FormatPage::combo_format_changed_handler() { m_signal_format_changed.emit(get_format()); }

// Runs for typed text and for set_filepath() alike, since both change the entry.
void FormatPage::entry_value_changed_handler() {
  preview();
  // A typed path of a file is as good as one picked with the button.
  const std::string path = get_filepath();
  if (!path.empty() && Glib::file_test(path, Glib::FileTest::IS_REGULAR)) m_state = PageState::COMPLETED;
}

void FormatPage::combo_encoding_changed_handler() { preview(); }

void FormatPage::preview() {
  const std::string path = get_filepath();
  // The path passes through here at every keystroke, so an unfinished one is ignored silently and
  // the last preview stays, instead of an error box for each letter.
  if (path.empty() || !Glib::file_test(path, Glib::FileTest::IS_REGULAR)) return;
  try {
    // A character cut at the end shows as a replacement mark.
    editor_preview.set_text(helpers::FilePreview::read_head(path, get_encoding(), preview_size));
  } catch (const Glib::Error& error) {
    // Cleared so that the text of the previous file or encoding is not taken for that of the one
    // that failed.
    editor_preview.set_text("");
    dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Load file failed: %1"), error.what()), "");
  }
}

void FormatPage::completion() {
  // The cast holds because both constructors accept nothing but an ImportAssistant as the wizard.
  auto& import = static_cast<ImportAssistant&>(m_wizard);
  const std::string format = get_format();
  import.build_extractor(format);
  auto& options = m_wizard.get_options();
  options["FILENAME"] = get_filepath();
  options["FORMAT"] = format;
  options["ENCODING"] = get_encoding();
}

void FormatPage::button_filepath_clicked_handler() {
  const auto& formats = ImportAssistant::formats();
  const guint selected = adw_combo_row_get_selected(combo_file_format);
  const auto& format = formats[selected < formats.size() ? selected : 0];
  // The key of a format doubles as its file extension: a key "csv" gives the pattern "*.csv".
  std::vector<FilePicker::Filter> filters = {
      FilePicker::Filter(_(format.label), {std::string("*.") + format.key}),
      FilePicker::Filter(_("All files"), {"*.*"}),
  };
  // The callback keeps its own hold on the cancellable. The picker may answer after the wizard has
  // been closed, so this is tested before anything of the page is used.
  auto closing = m_wizard.get_cancellable();
  FilePicker::open(this,
                   FilePicker::Request(FilePicker::Mode::OPEN, _("Open file"), _("Open"), filters,
                                       FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS)),
                   [this, closing](const FilePicker::Answer& answer) {
                     if (closing->is_cancelled()) return;
                     if (!picker_chose(*this, answer, N_("Failed to open the file"))) return;
                     // Setting the path changes the entry, which already loads the preview, so no
                     // separate call is needed here.
                     set_filepath(answer.file->get_path());
                     m_state = PageState::COMPLETED;
                   });
}

}  // namespace orvandel::interface::storages::import
