/*
 * Writes a model's rows as SQL statements or as a condition, in the form the ACTION option names.
 * The columns are sorted out once, before the row loop: which form a key according to key_columns,
 * and which is_generated bars from being written. Each row is then turned into literals, from
 * which the chosen form takes its value list, its SET list or its conditions. The vectors for
 * names, key flags, written flags and literals share the model's column index, so they must stay
 * in step.
 */
#include "vossa/supports/data/extractors/sql_extractor.hpp"

#include <algorithm>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using contracts::data::get_option;
using database::builder_text::join;

namespace {

// In SQL a comparison with NULL by "=" is not true even for a NULL column, hence the separate IS
// NULL form.
std::string condition(const std::string& column, const std::string& literal, const char* operation) {
  if (literal == "NULL") return column + " IS NULL";
  return column + " " + operation + " " + literal;
}

}  // namespace

// Tries the primary key, then the unique indexes, then the unique constraints, and returns the
// first key whose columns are all in `names`. A partly present key is passed over, since its
// remaining columns could match several rows. Names are compared exactly, letter case included.
std::vector<std::string> SqlExtractor::key_columns(const model::meta::MetaTable* table,
                                                   const std::vector<std::string>& names) {
  if (!table) return {};
  auto all_there = [&](const std::vector<std::string>& key) {
    // The empty test is needed because all_of is true for an empty range, which would make a table
    // without a primary key look as if it had one.
    return !key.empty() && std::all_of(key.begin(), key.end(), [&](const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    });
  };
  std::vector<std::string> primary;
  for (const auto& column : table->get_columns())
    if (column->get_is_primary_key()) primary.push_back(column->get_name());
  if (all_there(primary)) return primary;
  for (const auto& index : table->get_indexes()) {
    if (g_ascii_strcasecmp(index->get_kind().c_str(), "UNIQUE") != 0) continue;
    std::vector<std::string> key;
    for (const auto& entry : index->get_columns()) {
      // An entry is the name, perhaps backquoted, then a prefix length or an order.
      std::string name = entry.substr(0, entry.find_first_of("( "));
      // The entry "`email`(20)" was cut to "`email`" above and becomes "email" here, the form in
      // which the model's names are compared.
      if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
      key.push_back(name);
    }
    if (all_there(key)) return key;
  }
  for (const auto& constraint : table->get_constraints())
    if (auto unique = std::dynamic_pointer_cast<model::meta::MetaUnique>(constraint))
      if (all_there(unique->get_columns())) return unique->get_columns();
  return {};
}

// Without a bound table, or for a name the table does not have, the answer is false and the column
// is written like an ordinary one.
bool SqlExtractor::is_generated(const std::string& name) const {
  if (!m_meta_table) return false;
  for (const auto& column : m_meta_table->get_columns())
    if (column->get_name() == name) return helpers::DatabaseHelper::is_generated(*column);
  return false;
}

std::shared_ptr<SqlExtractor> SqlExtractor::create() { return std::shared_ptr<SqlExtractor>(new SqlExtractor()); }

void SqlExtractor::initialize(std::shared_ptr<contracts::database::IConnection> connection,
                              std::shared_ptr<model::meta::MetaTable> meta_table) {
  // A null table leaves both members as they were, so an earlier binding stays in force.
  g_return_if_fail(meta_table);
  m_connection = std::move(connection);
  m_meta_table = std::move(meta_table);
}

std::int64_t SqlExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                        const contracts::data::ProgressCallback& progress) {
  const std::string action = get_option(get_options(), "ACTION");
  // Checked before anything is written, so an unknown or missing action returns -1 with the sink
  // untouched.
  if (action != "insert" && action != "values" && action != "update" && action != "delete" && action != "where")
    return -1;
  auto table = get_options().find("TABLENAME");
  if (table == get_options().end()) {
    g_critical("%s: assertion '%s' failed", G_STRFUNC, "fullname != NULL");
    return -1;
  }
  std::string schema = get_option(get_options(), "SCHEMA");
  std::string fullname = (schema.empty() ? "" : database::SqlText::quote_identifier(schema) + ".") +
                         database::SqlText::quote_identifier(table->second);

  std::size_t columns = model.get_n_columns();
  std::vector<std::string> model_names;
  for (const auto& column : model.get_columns()) model_names.push_back(column->get_name());
  const std::vector<std::string> key_names = key_columns(m_meta_table.get(), model_names);
  std::vector<std::string> names;
  std::vector<bool> is_key;
  // A generated column is compared but never written: the server computes it.
  std::vector<bool> written;
  std::vector<std::string> written_names;
  for (const auto& name : model_names) {
    names.push_back(database::SqlText::quote_identifier(name));
    is_key.push_back(std::find(key_names.begin(), key_names.end(), name) != key_names.end());
    written.push_back(!is_generated(name));
    // Filled in the same pass order as written_literals below, so that the n-th name of an INSERT
    // meets the n-th value.
    if (written.back()) written_names.push_back(names.back());
  }
  const std::string name_list = join(written_names, ",");
  bool has_key = std::find(is_key.begin(), is_key.end(), true) != is_key.end();

  guint rows = model.get_n_rows();
  // With no rows there is no condition to give, so "where" reports -1, while the statement forms
  // count it as 0 rows exported.
  if (rows == 0) return action == "where" ? -1 : 0;
  CellText cells(model, true);
  std::vector<std::string> literals(columns), written_literals;
  // A condition finds a FLOAT by the exact DOUBLE the server compares it as.
  std::vector<std::optional<std::string>> compared(columns);
  for (guint row = 0; row < rows; ++row) {
    written_literals.clear();
    for (std::size_t c = 0; c < columns; ++c) {
      const auto type = model.get_columns()[c]->get_data_type();
      literals[c] = format_cell_text(type, cells.get(c, row));
      // Set only for FLOAT columns and refreshed on each row; for other types it stays empty and
      // the ordinary literal is compared.
      if (type == model::data::DataType::FLOAT) compared[c] = compared_cell_text(type, cells.get(c, row));
      if (written[c]) written_literals.push_back(literals[c]);
    }
    std::string text;
    if (action == "insert") {
      text = "INSERT INTO " + fullname + "(" + name_list + ") VALUES (" + join(written_literals, ", ") + ");\n";
    } else if (action == "values") {
      // The statement is spread over the row loop: the first row opens it, later rows begin with a
      // comma, and the last adds the semicolon. With 3 rows the pieces end in ")", ")" and ");". A
      // single row both opens and closes it.
      text = row == 0 ? "INSERT INTO " + fullname + "(" + name_list + ")\nVALUES (" : ",\n  (";
      text += join(written_literals, ", ") + ")";
      if (row + 1 == rows) text += ";";
    } else if (action == "where" || action == "delete" || action == "update") {
      std::vector<std::string> conditions, sets;
      bool null_key = false;
      // Judged per row, before the conditions are built, since one NULL in any key column changes
      // how the whole row is looked up.
      for (std::size_t c = 0; c < columns; ++c)
        if (is_key[c] && literals[c] == "NULL") null_key = true;
      // Without a key (or with a unique key that holds NULL, which many rows may share) the
      // statement finds its row by all it holds, byte for byte, and touches one row at most: under
      // the collation 'a' = 'A' and 'x' = 'x ', and `=` would land on whichever the scan meets.
      const bool by_row = !has_key || null_key;
      for (std::size_t c = 0; c < columns; ++c) {
        const std::string& compared_literal = compared[c] ? *compared[c] : literals[c];
        if (by_row)
          conditions.push_back(
              database::RowMatch::condition(names[c], model.get_columns()[c]->get_data_type(), compared_literal));
        else if (is_key[c]) conditions.push_back(condition(names[c], compared_literal, "="));
        // SET takes the plain literal, not the one made for comparing. Key columns are left out,
        // as the WHERE clause already fixes them.
        if (!is_key[c] && written[c]) sets.push_back(names[c] + " = " + literals[c]);
      }
      const char* limit = by_row ? " LIMIT 1;" : ";";
      if (action == "where") {
        // AND binds tighter than OR, so the rows' conditions can be joined without parentheses. No
        // LIMIT or semicolon is added, because the text is a condition and not a statement.
        text = (row == 0 ? "" : "\nOR ") + join(conditions, " AND ");
      } else if (action == "delete") {
        text = "DELETE FROM " + fullname + " WHERE " + join(conditions, " AND ") + limit + "\n";
      } else {
        // When the key covers all the written columns nothing is left to set, yet UPDATE needs at
        // least one assignment, so the written columns are set to their own values.
        if (sets.empty())
          for (std::size_t c = 0; c < columns; ++c)
            if (written[c]) sets.push_back(names[c] + " = " + literals[c]);
        text = "UPDATE " + fullname + " SET " + join(sets, ", ") + " WHERE " + join(conditions, " AND ") + limit + "\n";
      }
    }
    sink.write(text);
    report_progress(progress, rows, row + 1, {});
  }
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
