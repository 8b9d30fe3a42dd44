#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// One UPDATE statement per row of "TABLENAME" (one identifier), setting every column and keyed on
// the model's first column.
class SqlUpdateExtractor : public BaseExtractor {
public:
  static std::shared_ptr<SqlUpdateExtractor> create();

protected:
  SqlUpdateExtractor() : BaseExtractor("sql") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
};

}  // namespace orvandel::vossa::supports::data::extractors
