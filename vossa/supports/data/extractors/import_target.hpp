#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"
#include "vossa/supports/data/extractors/table_import.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::data::extractors {

// What an import uses of a connection: what the server takes, its statement execution on the
// connection's worker, and its string escaping.
struct ImportTarget {
  TableImport::Prepare prepare;
  TableImport::Runner runner;
  BaseExtractor::Escape escape;

  // `load`: rows that add to a table go in LOAD DATA LOCAL INFILE statements where the server allows
  // local data and the table's engine undoes a failed statement whole (so that a failed load can be
  // sent again as INSERTs, finding the rows that fail); otherwise in multi-row INSERTs.
  static ImportTarget for_connection(const std::shared_ptr<contracts::database::IConnection>& connection,
                                     bool load = true);
};

}  // namespace orvandel::vossa::supports::data::extractors
