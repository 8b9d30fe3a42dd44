/*
 * Builds the export wizard: it creates the pages, keeps the format list and makes the exporter for
 * the chosen format. The constructor stores the caller's database, schema and table in the option
 * map, which the pages read and extend. A format change on the first page arrives here as a signal
 * and swaps the options page, while the exporter itself is built only when build_extractor() is
 * called on leaving that page. The default file names depend on FORMAT and FILENAME, so those two
 * options must be written before default_file() is asked for a path.
 */
#include "interface/storages/Export/export_assistant.hpp"

#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>

#include "interface/helpers/path_helper.hpp"
#include "interface/storages/Export/columns_page.hpp"
#include "interface/storages/Export/format_page.hpp"
#include "interface/storages/Export/process_page.hpp"
#include "interface/storages/Export/tables_page.hpp"
#include "interface/storages/Export/xml_options_page.hpp"
#include "interface/storages/dsv_options_page.hpp"
#include "interface/storages/summary_page.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/html_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"
#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::interface::storages::export_ {

namespace extractors = vossa::supports::data::extractors;

const std::vector<ExportAssistant::Format>& ExportAssistant::formats() {
  using Options = Format::Options;
  // The order matters: FormatPage uses the selected row number as an index into this list, so
  // entry 0 is "csv" and entry 3 is "json". N_() only marks a label for translation and leaves the
  // text itself untranslated.
  static const std::vector<Format> list = {
      {N_("Comma separated values"), "csv", Options::DSV},
      {N_("Tab separated values"), "tsv", Options::DSV},
      {N_("Delimiter Separated Values"), "txt", Options::DSV},
      {N_("JavaScript Object Notation"), "json", Options::NONE},
      {N_("W3C XML Format"), "xml", Options::XML},
      {N_("SQL Insert Statements"), "sql", Options::NONE},
      {N_("W3C HTML Format"), "html", Options::NONE},
      {N_("Markdown Format"), "markdown", Options::NONE},
  };
  return list;
}

std::unique_ptr<ExportAssistant> ExportAssistant::create(Connection connection, const std::string& database,
                                                         const std::string& schema, const std::string& table) {
  g_return_val_if_fail(connection != nullptr, nullptr);
  return std::make_unique<ExportAssistant>(std::move(connection), database, schema, table);
}

ExportAssistant::ExportAssistant(Connection connection, const std::string& database, const std::string& schema,
                                 const std::string& table)
    : m_connection(std::move(connection)) {
  set_caption(_("Data export"));
  auto& options = get_options();
  options["DATABASE"] = database;
  options["SCHEMA"] = schema;
  options["TABLENAME"] = table;

  format_page = Gtk::make_managed<FormatPage>(*this);
  format_page->signal_format_changed().connect(sigc::mem_fun(*this, &ExportAssistant::handle_format_changed));
  tables_page = Gtk::make_managed<TablesPage>(*this);
  columns_page = Gtk::make_managed<ColumnsPage>(*this);
  // The list starts on "csv", which needs the delimited text options, so this page is built at
  // once without waiting for a format signal.
  options_page = Gtk::make_managed<DsvOptionsPage>(*this);
  process_page = Gtk::make_managed<ProcessPage>(*this);
  // The label reads this until the run has written its summary.
  summary_page = Gtk::make_managed<SummaryPage>(*this, "Export successfully.");
  // This order fixes the page positions: format 0, tables 1, columns 2, options 3.
  // handle_format_changed() relies on it when it inserts at 3.
  for (BasePage* page :
       {static_cast<BasePage*>(format_page), static_cast<BasePage*>(tables_page), static_cast<BasePage*>(columns_page),
        options_page, static_cast<BasePage*>(process_page), static_cast<BasePage*>(summary_page)})
    append_page(*page);
  update_title();
}

void ExportAssistant::build_extractor(const std::string& format) {
  // The three delimited formats share one extractor class. What tells them apart must therefore
  // come from the options, not from the object made here.
  if (format == "csv" || format == "tsv" || format == "txt") m_extractor = extractors::DsvExtractor::create("csv");
  else if (format == "json") m_extractor = extractors::JsonExtractor::create("json");
  else if (format == "xml") m_extractor = extractors::XmlExtractor::create("xml");
  else if (format == "sql") m_extractor = extractors::SqlInsertExtractor::create();
  else if (format == "html") m_extractor = extractors::HtmlExtractor::create("html");
  else if (format == "markdown") m_extractor = extractors::MarkdownExtractor::create("md");
}

void ExportAssistant::handle_format_changed(const std::string& format) {
  auto wanted = Format::Options::NONE;
  for (const auto& entry : formats())
    if (format == entry.key) wanted = entry.options;
  const bool has_dsv = dynamic_cast<DsvOptionsPage*>(options_page) != nullptr;
  const bool has_xml = dynamic_cast<XmlOptionsPage*>(options_page) != nullptr;
  // Going from "csv" to "tsv" keeps the existing page, and with it whatever was set there. Going
  // from "csv" to "xml" or "json" passes on to the removal.
  if ((wanted == Format::Options::DSV && has_dsv) || (wanted == Format::Options::XML && has_xml)) return;
  if (options_page) remove_page(*options_page);
  // Reset before the choice below, because a format without options assigns nothing and the member
  // must not go on pointing at the removed page.
  options_page = nullptr;
  if (wanted == Format::Options::DSV) options_page = Gtk::make_managed<DsvOptionsPage>(*this);
  else if (wanted == Format::Options::XML) options_page = Gtk::make_managed<XmlOptionsPage>(*this);
  if (options_page) insert_page(*options_page, 3);
}

std::string ExportAssistant::default_file(const std::string& name) const {
  const auto& options = get_options();
  // Object names may hold anything: the file name is one component inside the chosen folder.
  return Glib::build_filename(
      vossa::contracts::data::get_option(options, "FILENAME"),
      helpers::PathHelper::safe_component(name) + "." + vossa::contracts::data::get_option(options, "FORMAT"));
}

}  // namespace orvandel::interface::storages::export_
