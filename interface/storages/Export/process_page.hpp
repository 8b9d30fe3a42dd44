#pragma once

#include <map>
#include <string>
#include <vector>

#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/run_page.hpp"
#include "vossa/supports/database/exact_read.hpp"

namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IBuildable;
}

namespace orvandel::interface::storages::export_ {

// Runs the export: every chosen object is read in one streamed query (all of them in one consistent
// snapshot) and written to its file by the wizard's exporter. One summary line per object; a failed
// object is reported and the others are still written.
class ProcessPage : public RunPage {
public:
  explicit ProcessPage(ExportAssistant& wizard);

  // Hands the option map to the exporter and schedules the run.
  void initialize() override;
  // The run.
  void export_data_to_file();

  // The SELECT list of an object: its chosen columns, each quoted and under its title when that
  // differs, or every column when none were chosen ("*", or with `table` every column but the
  // invisible ones). With `table` a FLOAT is read exactly (ExactRead), its title put into
  // `rounded` and what it declares into `declared` under that title, and, with `for_sql`, a generated
  // column is left out: an INSERT cannot give it a value. Without `for_sql` each geometry's SRID
  // follows the chosen columns (ImportStatements::srid_field).
  static std::string column_list(
      const vossa::contracts::database::IBuildable& builder, const std::vector<ExportColumn>* columns,
      const orvandel::model::meta::MetaTable* table = nullptr, bool for_sql = false,
      std::vector<std::string>* rounded = nullptr,
      std::map<std::string, vossa::supports::database::ExactRead::Declared>* declared = nullptr);

private:
  ExportAssistant& m_export;
};

}  // namespace orvandel::interface::storages::export_
