#pragma once

#include <string>

#include "vossa/contracts/data/configuration.hpp"
#include "vossa/contracts/data/progress_callback.hpp"

namespace orvandel::model::meta {
class MetaDatabase;
}

namespace orvandel::vossa::contracts::data {

// Writes a document about a database's objects to a file. Throws Glib::Error.
class IDocument {
public:
  virtual ~IDocument() = default;

  virtual void produce(const model::meta::MetaDatabase& database, const std::string& filename,
                       const Configuration& configuration, const ProgressCallback& progress = {}) = 0;
};

}  // namespace orvandel::vossa::contracts::data
