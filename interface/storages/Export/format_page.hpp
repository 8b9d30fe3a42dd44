#pragma once

#include <string>

#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace orvandel::interface::storages::export_ {

class ExportAssistant;

// The export's format and target folder. Always complete; Next builds the exporter and writes
// FORMAT and FILENAME (the folder as typed).
class FormatPage : public BasePage {
public:
  explicit FormatPage(ExportAssistant& wizard);

  void completion() override;

  // The key of the selected format ("csv", ..., "markdown").
  std::string get_format() const;
  std::string get_folder() const;
  void set_folder(const std::string& folder);

  void combo_format_changed_handler();
  void button_filepath_clicked_handler();

  // Emitted with the new format key whenever the selected format changes.
  sigc::signal<void(const std::string&)>& signal_format_changed() { return m_signal_format_changed; }

  AdwComboRow* combo_file_format;
  AdwEntryRow* entry_row_filepath;

private:
  FormatPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);

  ExportAssistant& m_export;
  sigc::signal<void(const std::string&)> m_signal_format_changed;
};

}  // namespace orvandel::interface::storages::export_
