/*
 * Runs the import from the wizard's last steps: the option map is copied into the importer, the
 * run is scheduled, and progress and outcome come back through two callbacks. Both callbacks may
 * arrive after the wizard has closed, so they test its cancellable before they touch the page.
 */
#include "interface/storages/Import/process_page.hpp"

#include <glib.h>

#include "interface/storages/Import/import_assistant.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::interface::storages::import {

using vossa::contracts::data::get_option;

namespace {

// The pattern must hold exactly one %s, as the text is passed on as the single variadic argument.
// The C string is copied and then freed here.
std::string printf_text(const char* pattern, const char* text) {
  char* formatted = g_strdup_printf(pattern, text);
  std::string result = formatted;
  g_free(formatted);
  return result;
}

}  // namespace

ProcessPage::ProcessPage(ImportAssistant& wizard) : RunPage(wizard), m_import(wizard) {}

void ProcessPage::initialize() {
  if (auto importer = m_import.get_extractor()) {
    for (const auto& [key, value] : m_wizard.get_options()) importer->get_options()[key] = value;
    // The pairing travels as marks on the table's columns; the joined names could not carry a
    // name holding ",", and the importer reads the same names from the file.
    importer->get_options().erase("COLUMNS");
    // Anything but the exact text "false" lets the run go on after an error.
    importer->set_continue_on_error(get_option(m_wizard.get_options(), "CONTINUE") != "false");
  }
  // Leaving ORIGINAL keeps a second showing from starting a second run.
  m_state = PageState::INITIALIZED;
  schedule([this] { import_data_to_table(); });
}

void ProcessPage::import_data_to_table() {
  auto importer = m_import.get_extractor();
  // The model is just a precondition; the rows come from the importer reading the file, not from
  // the preview.
  if (!m_import.get_model() || !importer) return;
  set_busy(true);
  attach_log();
  progress.set_fraction(0);
  importer->import_from_file_async(
      m_import.get_connection(), m_import.get_table(),
      [this, closing = m_wizard.get_cancellable()](std::uint64_t total, std::uint64_t current, std::string_view) {
        // A total of 0 would divide by zero; 50 of 200 sets the bar to 0.25.
        if (!closing->is_cancelled() && total > 0)
          progress.set_fraction(static_cast<double>(current) / static_cast<double>(total));
      },
      [this, importer, closing = m_wizard.get_cancellable()](const auto& result) {
        if (closing->is_cancelled()) return;
        std::string summary;
        try {
          const std::int64_t rows = importer->import_from_file_finish(result);
          // The cast matches %lld, because int64_t is a plain long on some platforms.
          char* text = g_strdup_printf("Import %lld data rows successfully.", static_cast<long long>(rows));
          summary = text;
          g_free(text);
        } catch (const Glib::Error& error) {
          summary = printf_text("Import data failed: %s.", error.what());
        }
        // Stored before finish(), so whatever that sets off finds the outcome in the map.
        m_wizard.get_options()["SUMMARY"] = summary;
        finish();
      });
}

}  // namespace orvandel::interface::storages::import
