/*
 * Reads FLOAT columns without losing digits, by selecting them as a DOUBLE sum and turning the
 * text back into FLOAT form. One part writes the select item, another rebuilds the result table,
 * since a sum comes back as an expression without the column's type, table or key flags. The map
 * given to the rebuild must use the result names that the select items produced. Single values can
 * be converted without a table, given the declared digits.
 */
#include "vossa/supports/database/exact_read.hpp"

#include <optional>
#include <vector>

#include <glib.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/table_rows.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::supports::database {

using helpers::DatabaseHelper;

// The whole raw type is compared, ignoring case, so "FLOAT" matches and "double" does not.
bool ExactRead::is_rounded(const model::meta::MetaColumn& column) {
  return g_ascii_strcasecmp(column.get_raw_type().c_str(), "float") == 0;
}

ExactRead::Declared ExactRead::declared(const model::meta::MetaColumn& column) {
  // Without a declared length the defaults of Declared stand; FLOAT(7,3) gives 7 digits and scale
  // 3.
  if (column.get_length() <= 0) return {};
  return {static_cast<std::int64_t>(column.get_length()), static_cast<int>(column.get_scale())};
}

std::optional<std::string> ExactRead::text(std::string_view exact, const Declared& declared) {
  return DatabaseHelper::float_text(exact, declared.digits, declared.scale);
}

// A plain column gets an alias only when it differs from the name. A rounded one always gets one,
// because the sum would otherwise lose the column's name in the result.
std::string ExactRead::item(const std::string& name, bool rounded, const std::string& alias) {
  const std::string quoted = DatabaseHelper::quote_identifier(name);
  if (!rounded)
    return alias.empty() || alias == name ? quoted : quoted + " AS " + DatabaseHelper::quote_identifier(alias);
  // A FLOAT plus a DOUBLE is a DOUBLE, written with the digits that tell it.
  return quoted + " + 0e0 AS " + DatabaseHelper::quote_identifier(alias.empty() ? name : alias);
}

namespace {

// The flags of a table's column that a result tells of a column, not of an expression.
unsigned column_flags(const model::meta::MetaTable& table, const std::string& name) {
  // Stays 0 when the table has no such column or index entry; the caller merges the flags by OR,
  // so 0 changes nothing.
  unsigned flags = 0;
  for (const auto& column : table.get_columns()) {
    if (column->get_name() != name) continue;
    if (column->get_not_null()) flags |= model::data::COLUMN_NOT_NULL;
    if (column->get_is_primary_key()) flags |= model::data::COLUMN_PRIMARY_KEY;
    if (column->get_is_unsigned()) flags |= model::data::COLUMN_UNSIGNED;
  }
  // For example, "`a`(10)" is cut to "`a`" and then to "a", and "a DESC" is cut to "a".
  auto named = [&](std::string entry) {
    // An index entry is the name, perhaps backquoted, then a prefix length or an order.
    entry = entry.substr(0, entry.find_first_of("( "));
    if (entry.size() >= 2 && entry.front() == '`' && entry.back() == '`') entry = entry.substr(1, entry.size() - 2);
    return entry == name;
  };
  // Uniqueness may be recorded as an index or as a constraint, so both are searched; finding it in
  // both sets the same bit again. Each column of a multi-column unique index is marked.
  for (const auto& index : table.get_indexes())
    if (g_ascii_strcasecmp(index->get_kind().c_str(), "UNIQUE") == 0)
      for (const auto& entry : index->get_columns())
        if (named(entry)) flags |= model::data::COLUMN_UNIQUE_KEY;
  for (const auto& constraint : table.get_constraints())
    if (auto unique = std::dynamic_pointer_cast<model::meta::MetaUnique>(constraint))
      for (const auto& column : unique->get_columns())
        if (column == name) flags |= model::data::COLUMN_UNIQUE_KEY;
  return flags;
}

}  // namespace

// Copies the model, with the columns named in `rounded` (result name to the table's column name)
// described and written as FLOAT again. `meta` may be null: key flags and declared digits are then
// not added. The source model is left as it was, since its columns are cloned.
Glib::RefPtr<model::data::TableModel> ExactRead::restore(const model::data::TableModel& model,
                                                         const std::map<std::string, std::string>& rounded,
                                                         const std::string& schema, const std::string& table,
                                                         const model::meta::MetaTable* meta) {
  std::vector<model::data::ColumnPtr> columns;
  std::vector<bool> is_rounded;
  for (const auto& column : model.get_columns()) {
    auto copy = column->clone();
    auto named = rounded.find(column->get_name());
    // Runs parallel to the columns, so the row loop can test by position without a map lookup per
    // cell.
    is_rounded.push_back(named != rounded.end());
    if (named != rounded.end()) {
      copy->set_data_type(model::data::DataType::FLOAT);
      copy->set_database(schema);
      copy->set_table(table);
      copy->set_table_alias(table);
      copy->set_original_name(named->second);
      if (meta) {
        copy->set_flags(copy->get_flags() | column_flags(*meta, named->second));
        // FLOAT(M,D) declares its digits, which the sum read in its place does not tell: the
        // server's own result of the column gives M and D as its size and scale.
        for (const auto& declared : meta->get_columns())
          if (declared->get_name() == named->second && declared->get_length() > 0) {
            // The row loop reads this size and scale back to format the cells, so they must be set
            // before any row is converted.
            copy->set_data_size(declared->get_length());
            copy->set_scale(declared->get_scale());
          }
      }
    }
    columns.push_back(copy);
  }
  auto restored = model::data::TableModel::create_with_columns(std::move(columns));
  restored->set_statements(model.get_statements());
  const std::size_t n = model.get_n_columns();
  std::vector<std::optional<std::string>> texts(n);
  // Holds bare pointers, some into `texts`; those strings must stay untouched until the row has
  // been appended.
  std::vector<const char*> cells(n);
  std::vector<std::size_t> lengths(n);
  for (guint row = 0; row < model.get_n_rows(); ++row) {
    for (std::size_t c = 0; c < n; ++c) {
      auto text = model.get_text_at(c, row);
      // Clears what the previous row left, or a NULL cell would show that row's value.
      texts[c].reset();
      if (text && is_rounded[c])
        texts[c] = DatabaseHelper::float_text(*text, restored->get_columns()[c]->get_data_size(),
                                              restored->get_columns()[c]->get_scale());
      // Where float_text gives nothing, the cell keeps the text it was read with.
      if (texts[c]) text = *texts[c];
      // A NULL is a null pointer; an empty text needs a pointer of its own.
      cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
      lengths[c] = text ? text->size() : 0;
    }
    restored->append_text_row(cells.data(), lengths.data());
  }
  model::data::name_by_columns(*restored);
  // When the columns yield no entity name, the source model's schema and entity are taken over.
  if (restored->get_entity().empty()) {
    restored->set_schema(model.get_schema());
    restored->set_entity(model.get_entity());
  }
  return restored;
}

}  // namespace orvandel::vossa::supports::database
