#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {

// One INSERT statement per row into "TABLENAME", taken as one identifier, between a head and a foot:
// the head gives the loading session what the literals were written for (UTF-8, values in +00:00,
// backslashes that escape, an empty string that stays one, a key of 0 kept), whatever its own mode,
// and leaves its other flags (its strictness among them) as they are; the foot puts back what the
// head changed.
class SqlInsertExtractor : public BaseExtractor {
public:
  static std::shared_ptr<SqlInsertExtractor> create();

  static const char* script_head();
  static const char* script_foot();
  bool get_reads_in_utc() const override { return true; }

protected:
  SqlInsertExtractor() : BaseExtractor("sql") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;
  void write_foot(TextSink& sink) override;
  bool get_streams_rows() const override { return true; }
};

}  // namespace orvandel::vossa::supports::data::extractors
