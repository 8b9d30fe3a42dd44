#include "vossa/supports/data/extractors/sql_update_extractor.hpp"

#include <vector>

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

std::shared_ptr<SqlUpdateExtractor> SqlUpdateExtractor::create() {
  return std::shared_ptr<SqlUpdateExtractor>(new SqlUpdateExtractor());
}

std::int64_t SqlUpdateExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                              const contracts::data::ProgressCallback& progress) {
  auto table = get_options().find("TABLENAME");
  if (table == get_options().end()) {
    g_critical("%s: assertion '%s' failed", G_STRFUNC, "table != NULL");
    return -1;
  }
  if (model.get_n_columns() == 0) return -1;
  std::string head = "UPDATE " + database::SqlText::quote_identifier(table->second) + " SET ";
  std::vector<std::string> names;
  for (const auto& column : model.get_columns())
    names.push_back(database::SqlText::quote_identifier(column->get_name()));
  CellText cells(model);
  guint rows = model.get_n_rows();
  std::string line, first;
  for (guint row = 0; row < rows; ++row) {
    line = head;
    for (std::size_t c = 0; c < names.size(); ++c) {
      std::string literal = format_cell_text(model.get_columns()[c]->get_data_type(), cells.get(c, row));
      if (c == 0) first = literal;
      line += (c == 0 ? "" : ", ") + names[c] + " = " + literal;
    }
    line += " WHERE " + names[0] + (first == "NULL" ? " IS NULL" : " = " + first) + ";\n";
    sink.write(line);
    report_progress(progress, rows, row + 1, {});
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
