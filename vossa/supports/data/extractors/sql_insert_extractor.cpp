/*
 * Writes a model as a loadable script of single-row INSERT statements. The script head saves the
 * session's settings in user variables and changes them, and the foot reads those variables back,
 * so both must run in the same session with the rows between them. Rows may arrive in chunks, and
 * the head goes out only ahead of the first.
 */
#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"

#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

std::shared_ptr<SqlInsertExtractor> SqlInsertExtractor::create() {
  return std::shared_ptr<SqlInsertExtractor>(new SqlInsertExtractor());
}

// The mode list is wrapped in commas so that a flag matches only as a whole entry. For example,
// "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" becomes ",STRICT_TRANS_TABLES," after the
// replacements; the new flag is appended and the leading comma trimmed. Each old value is saved
// before the setting it belongs to changes.
const char* SqlInsertExtractor::script_head() {
  return "SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
         "@OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION;\n"
         "SET NAMES utf8mb4;\n"
         "SET @OLD_TIME_ZONE=@@TIME_ZONE, TIME_ZONE='+00:00';\n"
         "SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE=TRIM(LEADING ',' FROM CONCAT(REPLACE(REPLACE(CONCAT(',', @@SQL_MODE, "
         "','), ',NO_BACKSLASH_ESCAPES,', ','), ',EMPTY_STRING_IS_NULL,', ','), 'NO_AUTO_VALUE_ON_ZERO'));\n\n";
}

// Restoring the connection collation also brings back the connection character set, which is why
// that one is not saved separately.
const char* SqlInsertExtractor::script_foot() {
  return "\nSET SQL_MODE=@OLD_SQL_MODE;\n"
         "SET TIME_ZONE=@OLD_TIME_ZONE;\n"
         "SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS, "
         "COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION;\n";
}

void SqlInsertExtractor::write_foot(TextSink& sink) { sink.write(script_foot()); }

std::int64_t SqlInsertExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                              const contracts::data::ProgressCallback& progress) {
  auto table = get_options().find("TABLENAME");
  if (table == get_options().end()) {
    g_critical("%s: assertion '%s' failed", G_STRFUNC, "table != NULL");
    return -1;
  }
  // The opening shared by all the INSERT statements, built once and copied for each row; it is not
  // the script head.
  std::string head = "INSERT INTO " + database::SqlText::quote_identifier(table->second) + "(";
  for (std::size_t c = 0; c < model.get_n_columns(); ++c)
    head += (c == 0 ? "" : ",") + database::SqlText::quote_identifier(model.get_columns()[c]->get_name());
  head += ") VALUES(";
  CellText cells(model, true);
  guint rows = model.get_n_rows();
  std::string line;
  // An export without rows returns 0 and writes no head.
  if (rows > 0 && !is_later_chunk()) sink.write(script_head());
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
