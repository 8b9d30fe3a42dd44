#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"
#include "vossa/supports/data/extractors/table_import.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::data::extractors {

// What an import uses of a connection: its asynchronous statement execution and its string
// escaping.
struct ImportTarget {
  TableImport::Runner runner;
  BaseExtractor::Escape escape;

  static ImportTarget for_connection(const std::shared_ptr<contracts::database::IConnection>& connection);
};

}  // namespace orvandel::vossa::supports::data::extractors
