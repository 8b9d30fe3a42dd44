/*
 * Builds the import wizard: seeds the option map, creates the pages in the order they are shown
 * and keeps the delimited-text page in step with the chosen format. The pages share this object.
 * The preview and the run copy the option map into the extractor made by build_extractor(), and
 * neither reads the file until one exists.
 */
#include "interface/storages/Import/import_assistant.hpp"

#include <glibmm/i18n.h>

#include "interface/storages/Import/columns_page.hpp"
#include "interface/storages/Import/format_page.hpp"
#include "interface/storages/Import/preview_page.hpp"
#include "interface/storages/Import/process_page.hpp"
#include "interface/storages/dsv_options_page.hpp"
#include "interface/storages/summary_page.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::interface::storages::import {

namespace extractors = vossa::supports::data::extractors;

const std::vector<ImportAssistant::Format>& ImportAssistant::formats() {
  // N_ marks the labels for translation but leaves them untranslated in this list, which is built
  // once. The flags have to agree with handle_format_changed(), which decides by the key and does
  // not look at them.
  static const std::vector<Format> list = {
      {N_("Comma separated values"), "csv", true},
      {N_("Tab separated values"), "tsv", true},
      {N_("JavaScript Object Notation"), "json", false},
      {N_("W3C XML Format"), "xml", false},
  };
  return list;
}

std::unique_ptr<ImportAssistant> ImportAssistant::create(Connection connection, const std::string& database,
                                                         const std::string& schema, const std::string& table) {
  // Logs a critical warning and returns null, so callers have to check the result.
  g_return_val_if_fail(connection != nullptr, nullptr);
  return std::make_unique<ImportAssistant>(std::move(connection), database, schema, table);
}

ImportAssistant::ImportAssistant(Connection connection, const std::string& database, const std::string& schema,
                                 const std::string& table)
    : m_connection(std::move(connection)) {
  set_caption(_("Data import"));
  auto& options = get_options();
  // Set before the pages are built, so a page finds these values from its constructor on.
  options["DATABASE"] = database;
  options["SCHEMA"] = schema;
  options["TABLENAME"] = table;
  options["ACTION"] = "append";
  options["CONTINUE"] = "true";
  options["INCONVERTIBLE"] = "null";

  format_page = Gtk::make_managed<FormatPage>(*this);
  format_page->signal_format_changed().connect(sigc::mem_fun(*this, &ImportAssistant::handle_format_changed));
  options_page = Gtk::make_managed<DsvOptionsPage>(*this);
  preview_page = Gtk::make_managed<PreviewPage>(*this);
  columns_page = Gtk::make_managed<ColumnsPage>(*this);
  process_page = Gtk::make_managed<ProcessPage>(*this);
  // The label reads this until the run has written its summary.
  summary_page = Gtk::make_managed<SummaryPage>(*this, "Import successful.");
  for (BasePage* page : {static_cast<BasePage*>(format_page), static_cast<BasePage*>(options_page),
                         static_cast<BasePage*>(preview_page), static_cast<BasePage*>(columns_page),
                         static_cast<BasePage*>(process_page), static_cast<BasePage*>(summary_page)})
    append_page(*page);
  update_title();
}

// Each call replaces the extractor, even from csv to tsv, and options set on the old one go with
// it. The preview and process pages copy the option map in again when they initialize.
void ImportAssistant::build_extractor(const std::string& format) {
  // Tab separated text is delimited text whose separator the options page sets.
  if (format == "csv" || format == "tsv") m_extractor = extractors::DsvExtractor::create("csv");
  else if (format == "json") m_extractor = extractors::JsonExtractor::create("json");
  else if (format == "xml" || format == "xls") m_extractor = extractors::XmlExtractor::create("xml");
}

void ImportAssistant::handle_format_changed(const std::string& format) {
  const bool dsv = format == "csv" || format == "tsv";
  // The null pointer records that the page is out of the wizard. Going from csv to tsv therefore
  // changes nothing, while json to csv builds a new page and puts it after the format page, which
  // holds position 0.
  if (dsv && !options_page) {
    options_page = Gtk::make_managed<DsvOptionsPage>(*this);
    insert_page(*options_page, 1);
  } else if (!dsv && options_page) {
    remove_page(*options_page);
    options_page = nullptr;
  }
}

}  // namespace orvandel::interface::storages::import
