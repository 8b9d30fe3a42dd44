/*
 * Writes one UPDATE statement per model row, borrowing the choice of key from
 * SqlExtractor::key_columns. The key flags are worked out once; each row then splits its columns
 * between the SET list and the WHERE conditions. With columns id and name and the key id, SET gets
 * name and WHERE tests id. The literal that is stored and the one that is compared are made
 * separately, since their texts may differ by type.
 */
#include "vossa/supports/data/extractors/sql_update_extractor.hpp"

#include <algorithm>
#include <vector>

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/sql_extractor.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using database::builder_text::join;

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
  // With no columns both the SET list and the WHERE clause would be empty, which is not a valid
  // statement.
  if (model.get_n_columns() == 0) return -1;
  std::string head = "UPDATE " + database::SqlText::quote_identifier(table->second) + " SET ";
  std::vector<std::string> model_names;
  for (const auto& column : model.get_columns()) model_names.push_back(column->get_name());
  const auto key_names = SqlExtractor::key_columns(m_meta_table.get(), model_names);
  std::vector<std::string> names;
  std::vector<bool> is_key;
  for (const auto& name : model_names) {
    names.push_back(database::SqlText::quote_identifier(name));
    is_key.push_back(std::find(key_names.begin(), key_names.end(), name) != key_names.end());
  }
  // False as well when no table is bound or the model lacks part of the key, since key_columns
  // then returns nothing.
  const bool has_key = !key_names.empty();
  CellText cells(model, true);
  guint rows = model.get_n_rows();
  std::vector<std::string> sets, conditions;
  for (guint row = 0; row < rows; ++row) {
    sets.clear();
    conditions.clear();
    bool null_key = false;
    for (std::size_t c = 0; c < names.size(); ++c) {
      const auto type = model.get_columns()[c]->get_data_type();
      std::string literal = format_cell_text(type, cells.get(c, row));
      // With a key only its columns are tested; without one, each column of the row is.
      if (is_key[c] || !has_key)
        conditions.push_back(literal == "NULL" ? names[c] + " IS NULL"
                                               : names[c] + " = " + compared_cell_text(type, cells.get(c, row)));
      if (is_key[c] && literal == "NULL") null_key = true;
      // The second test covers a key made of all the columns, where SET would otherwise be empty.
      // The literal is moved from here, so this must stay its last use in the loop.
      if (!is_key[c] || key_names.size() == names.size()) sets.push_back(names[c] + " = " + std::move(literal));
    }
    // Without a key the row is found by all its values, and one row at most changes.
    sink.write(head + join(sets, ", ") + " WHERE " + join(conditions, " AND ") +
               (has_key && !null_key ? ";\n" : " LIMIT 1;\n"));
    report_progress(progress, rows, row + 1, {});
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
