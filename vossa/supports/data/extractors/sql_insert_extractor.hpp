#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// One INSERT statement per row into "TABLENAME", taken as one identifier.
class SqlInsertExtractor : public BaseExtractor {
public:
  static std::shared_ptr<SqlInsertExtractor> create();

protected:
  SqlInsertExtractor() : BaseExtractor("sql") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
  bool get_streams_rows() const override { return true; }
};

}  // namespace orvandel::vossa::supports::data::extractors
