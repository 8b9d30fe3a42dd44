/*
 * Runs the export in the background and gathers a summary of it. On the main loop the page copies
 * the chosen objects and columns into a job; a worker then builds a SELECT for each object,
 * executes it and lets the exporter write the rows to the object's file. Progress and the final
 * summary return through the main loop, since widgets may only be touched there. The exporter has
 * to be built before this page is initialized, because its options are filled in at that point.
 */
#include "interface/storages/Export/process_page.hpp"

#include <optional>

#include <glib.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/base_extractor.hpp"
#include "vossa/supports/data/extractors/import_statements.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::interface::storages::export_ {

using vossa::contracts::data::get_option;
using vossa::supports::data::extractors::ImportStatements;

namespace {

// The arguments are always passed in the order name, file, message. A pattern with only two
// placeholders is fine, as printf ignores surplus arguments.
std::string format(const char* pattern, const std::string& name, const std::string& file,
                   const std::string& message = {}) {
  char* text = g_strdup_printf(pattern, name.c_str(), file.c_str(), message.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

ProcessPage::ProcessPage(ExportAssistant& wizard) : RunPage(wizard), m_export(wizard) {}

void ProcessPage::initialize() {
  // Copied key by key, so options the exporter already holds under other keys stay in place.
  if (auto exporter = m_export.get_extractor())
    for (const auto& [key, value] : m_wizard.get_options()) exporter->get_options()[key] = value;
  m_state = PageState::INITIALIZED;
  schedule([this] { export_data_to_file(); });
}

std::string ProcessPage::column_list(const vossa::contracts::database::IBuildable& builder,
                                     const std::vector<ExportColumn>* columns, const model::meta::MetaTable* table,
                                     bool for_sql, std::vector<std::string>* rounded,
                                     std::map<std::string, vossa::supports::database::ExactRead::Declared>* declared) {
  using vossa::supports::database::ExactRead;
  // Declared outside the block below because `columns` may be pointed at it and is read until the
  // end of the method.
  std::vector<ExportColumn> all;
  if ((!columns || columns->empty()) && table && !table->get_columns().empty()) {
    for (const auto& column : table->get_columns())
      if (column->get_attribute("INVISIBLE") != "true") all.push_back({column->get_name(), column->get_name()});
    columns = &all;
  }
  // Reached with nothing chosen and no usable metadata: no table, a table without columns, or one
  // whose columns are all invisible.
  if (!columns || columns->empty()) return "*";
  std::string list, srids;
  for (const auto& column : *columns) {
    std::shared_ptr<model::meta::MetaColumn> meta;
    // A chosen column that the metadata lacks leaves `meta` null and is then written as a plain
    // quoted name.
    if (table)
      for (const auto& each : table->get_columns())
        if (each->get_name() == column.source) meta = each;
    // Skipped before the separator is added, so a left-out column leaves no stray comma behind.
    if (for_sql && meta && vossa::helpers::DatabaseHelper::is_generated(*meta)) continue;
    if (!list.empty()) list += ", ";
    if (meta && ExactRead::is_rounded(*meta)) {
      list += ExactRead::item(column.source, true, column.target);
      // Both outputs are keyed by the title, not the source name, because the title is what the
      // result set calls the column.
      if (rounded) rounded->push_back(column.target);
      if (declared) (*declared)[column.target] = ExactRead::declared(*meta);
      continue;
    }
    list += builder.quote_id_names({column.source}, "");
    if (column.target != column.source) list += " AS " + builder.quote_id_names({column.target}, "");
    // A text file holds a geometry as plain well-known text, which every reader takes; its SRID
    // goes in a field of its own after the chosen ones.
    if (!for_sql && meta && model::data::is_spatial_type(static_cast<model::data::DataType>(meta->get_data_type())))
      srids += ", ST_SRID(" + builder.quote_id_names({column.source}, "") + ") AS " +
               builder.quote_id_names({ImportStatements::srid_field(column.target)}, "");
  }
  return list + srids;
}

void ProcessPage::export_data_to_file() {
  set_busy(true);
  attach_log();
  progress.set_fraction(0);
  const auto& options = m_wizard.get_options();
  // Filled on the main loop and then owned by the worker, which thus never reads the wizard's own
  // lists while they could change.
  struct Job {
    std::string database;
    std::string schema;
    bool for_sql = false;
    std::vector<std::pair<ExportObject, std::vector<ExportColumn>>> objects;  // with their chosen columns
  };
  auto job = std::make_shared<Job>();
  job->database = get_option(options, "DATABASE");
  job->schema = get_option(options, "SCHEMA");
  job->for_sql = get_option(options, "FORMAT") == "sql";
  auto connection = m_export.get_connection();
  auto exporter = m_export.get_extractor();
  for (const auto& object : m_export.get_objects()) {
    std::vector<ExportColumn> chosen;
    // An object without an entry keeps an empty list, which column_list() takes as all columns.
    for (const auto& [name, columns] : m_export.get_columns())
      if (name == object.name) chosen = columns;
    job->objects.emplace_back(object, std::move(chosen));
  }
  // With nothing to write, the run ends here with an empty summary and no query is sent.
  if (job->objects.empty() || !exporter) {
    m_wizard.get_options()["SUMMARY"] = "";
    finish();
    return;
  }
  auto closing = m_wizard.get_cancellable();
  connection->run_async<std::string>(
      [this, job, connection, exporter, closing] {
        // A format whose text names the values' time zone reads them in it.
        std::optional<vossa::transform::SessionSettings> zone;
        // Set up before the snapshot and, as locals are destroyed in reverse order, undone after
        // it. Both last for the whole loop.
        if (exporter->get_reads_in_utc()) zone.emplace(connection, vossa::transform::SessionSettings::Side::SOURCE);
        // The files agree with each other: every object is read in one snapshot.
        vossa::transform::ReadSnapshot snapshot(connection);
        std::string summary;
        const double count = static_cast<double>(job->objects.size());
        for (std::size_t i = 0; i < job->objects.size() && !closing->is_cancelled(); ++i) {
          const auto& [object, chosen] = job->objects[i];
          try {
            // The table's columns tell which are written how; without them every column is read as it is.
            auto table = model::meta::MetaTable::create_with_names(job->database, job->schema, object.name);
            try {
              connection->adapter()->fill_meta_object(*table, false, false);
            } catch (const std::exception&) {  // Glib::Error too
              // A failed read may have filled part of the columns. Clearing them makes
              // column_list() fall back to the plain chosen names or "*" instead of a partial
              // list.
              table->get_columns().clear();
            }
            // Fresh for each object, so that a title in one table cannot affect an equal title in
            // the next.
            std::vector<std::string> rounded;
            std::map<std::string, vossa::supports::database::ExactRead::Declared> declared;
            const std::string list =
                column_list(*connection->builder(), &chosen, table.get(), job->for_sql, &rounded, &declared);
            const std::string sql =
                connection->statement()->show_content(job->database, job->schema, object.name, list, "", "", 0, 0);
            // Replaces the table name copied from the wizard, which is the one the caller
            // preselected and not necessarily this object's.
            exporter->get_options()["TABLENAME"] = object.name;
            auto reader = connection->execute_reader(sql);
            exporter->export_reader_to_file(*reader, object.file, {}, rounded, declared);
            summary += format("exporting %s to file %s successfully.\n", object.name, object.file);
          } catch (const std::exception& error) {
            // Caught inside the loop, so one failing object adds its error to the summary and the
            // next one still runs.
            summary += format("exporting %s to file %s failed:\n\t===>%s\n", object.name, object.file, error.what());
          }
          // Counts failed objects too: with four objects the bar moves to 0.25, 0.5, 0.75 and 1.
          const double fraction = static_cast<double>(i + 1) / count;
          vossa::foundation::invoke_on_main_loop([this, closing, fraction] {
            // Tested again here, because the wizard may have closed between queuing this call and
            // running it.
            if (!closing->is_cancelled()) progress.set_fraction(fraction);
          });
        }
        return summary;
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) {
        std::string summary;
        try {
          summary = result->get();
        } catch (const std::exception& error) {
          // Errors raised outside the loop's own handler, such as on opening the snapshot, arrive
          // here and their message becomes the whole summary.
          summary = error.what();
        }
        m_wizard.get_options()["SUMMARY"] = summary;
        finish();
      },
      closing);
}

}  // namespace orvandel::interface::storages::export_
