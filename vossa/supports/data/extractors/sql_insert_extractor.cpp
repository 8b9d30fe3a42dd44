#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

std::shared_ptr<SqlInsertExtractor> SqlInsertExtractor::create() {
  return std::shared_ptr<SqlInsertExtractor>(new SqlInsertExtractor());
}

std::int64_t SqlInsertExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                              const contracts::data::ProgressCallback& progress) {
  auto table = get_options().find("TABLENAME");
  if (table == get_options().end()) {
    g_critical("%s: assertion '%s' failed", G_STRFUNC, "table != NULL");
    return -1;
  }
  std::string head = "INSERT INTO " + database::SqlText::quote_identifier(table->second) + "(";
  for (std::size_t c = 0; c < model.get_n_columns(); ++c)
    head += (c == 0 ? "" : ",") + database::SqlText::quote_identifier(model.get_columns()[c]->get_name());
  head += ") VALUES(";
  CellText cells(model);
  guint rows = model.get_n_rows();
  std::string line;
  for (guint row = 0; row < rows; ++row) {
    line = head;
    for (std::size_t c = 0; c < model.get_n_columns(); ++c) {
      if (c > 0) line += ", ";
      line += format_cell_text(model.get_columns()[c]->get_data_type(), cells.get(c, row));
    }
    line += ");\n";
    sink.write(line);
    report_progress(progress, rows, row + 1, {});
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
