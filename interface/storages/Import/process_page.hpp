#pragma once

#include "interface/storages/run_page.hpp"

namespace orvandel::interface::storages::import {

class ImportAssistant;

// Runs the import once, a while after the page is first shown: the importer reads the file into
// the target table through the column marks of the wizard's table. The outcome becomes SUMMARY.
// Going back and forward again never starts a second run.
class ProcessPage : public RunPage {
public:
  explicit ProcessPage(ImportAssistant& wizard);

  // Hands the option map to the importer and schedules the run.
  void initialize() override;
  // The run.
  void import_data_to_table();

private:
  ImportAssistant& m_import;
};

}  // namespace orvandel::interface::storages::import
