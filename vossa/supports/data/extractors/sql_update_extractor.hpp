#pragma once

#include <memory>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::vossa::supports::data::extractors {

// One UPDATE statement per row of "TABLENAME" (one identifier), setting every column but the key's,
// found by the primary or a unique key of the meta table given (SqlExtractor::key_columns); without
// one, by every column with LIMIT 1. NULL compares with IS NULL.
class SqlUpdateExtractor : public BaseExtractor {
public:
  static std::shared_ptr<SqlUpdateExtractor> create();

  // The table whose keys find the rows; may be null.
  void set_meta_table(std::shared_ptr<model::meta::MetaTable> table) { m_meta_table = std::move(table); }

protected:
  SqlUpdateExtractor() : BaseExtractor("sql") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;

private:
  std::shared_ptr<model::meta::MetaTable> m_meta_table;
};

}  // namespace orvandel::vossa::supports::data::extractors
