#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vossa/supports/data/extractors/base_extractor.hpp"

namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::data::extractors {

// SQL text of a model's rows, by "ACTION": "insert" (one INSERT per row), "values" (one INSERT of
// every row), "update" and "delete" (one statement per row, keyed on the primary key of the bound
// meta table, else on a unique key), "where" (one condition per row, joined by OR). The table is
// "SCHEMA"."TABLENAME". Identifiers are backquoted; key values compare with "=", NULL with IS NULL; a
// row without key columns is found by every column as RowMatch finds a stored row (a text by its
// bytes, not by its collation), with LIMIT 1, and so is a row whose unique key holds a NULL. A generated column of the
// bound meta table is compared but never written (not in an INSERT, not SET). Any other ACTION writes nothing.
class SqlExtractor : public BaseExtractor {
public:
  static std::shared_ptr<SqlExtractor> create();

  // Binds the meta table, whose primary key keys "update", "delete" and "where", and the connection
  // the text is meant for (may be null: the names are quoted as MySQL quotes them).
  void initialize(std::shared_ptr<contracts::database::IConnection> connection,
                  std::shared_ptr<model::meta::MetaTable> meta_table);

  // The columns that find one row of the table among `names` (the model's): the primary key, else
  // the first unique key, when all their columns are there; none otherwise.
  static std::vector<std::string> key_columns(const model::meta::MetaTable* table,
                                              const std::vector<std::string>& names);

protected:
  SqlExtractor() : BaseExtractor("sql") {}

  std::int64_t write_export(const model::data::TableModel& model, TextSink& sink,
                            const contracts::data::ProgressCallback& progress) override;

private:
  // Whether the bound meta table computes the column `name`.
  bool is_generated(const std::string& name) const;

  std::shared_ptr<contracts::database::IConnection> m_connection;
  std::shared_ptr<model::meta::MetaTable> m_meta_table;
};

}  // namespace orvandel::vossa::supports::data::extractors
