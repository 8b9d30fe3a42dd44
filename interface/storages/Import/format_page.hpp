#pragma once

#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/storages/base_page.hpp"
#include "interface/widgets/plain_text_view.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace orvandel::interface::storages::import {

class ImportAssistant;

// The file to import, its format and its character set, with a preview of its first bytes. The page
// is complete once a file has been chosen with its button; Next builds the importer and writes
// FORMAT, FILENAME and ENCODING.
class FormatPage : public BasePage {
public:
  explicit FormatPage(ImportAssistant& wizard);

  void completion() override;

  std::string get_format() const;
  std::string get_filepath() const;
  void set_filepath(const std::string& path);
  // The charset name of the selected encoding.
  std::string get_encoding() const;
  void set_encoding(const std::string& charset);

  void combo_format_changed_handler();
  void entry_value_changed_handler();
  void combo_encoding_changed_handler();
  void button_filepath_clicked_handler();

  sigc::signal<void(const std::string&)>& signal_format_changed() { return m_signal_format_changed; }

  AdwComboRow* combo_file_format;
  AdwEntryRow* entry_row_filepath;
  AdwComboRow* combo_file_encoding;
  widgets::PlainTextView editor_preview;

private:
  FormatPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void preview();

  std::vector<std::string> m_charsets;
  sigc::signal<void(const std::string&)> m_signal_format_changed;
};

}  // namespace orvandel::interface::storages::import
