#include "vossa/supports/database/sql_builder.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include <glib.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/data_set_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database {

using contracts::database::SqlAction;
using model::data::DataType;

const model::core::ClassInfo& SqlBuilder::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<SqlBuilder>("OrvandelVossaSupportsDatabaseSqlBuilder").build();
  return info;
}

std::shared_ptr<SqlBuilder> SqlBuilder::create(const std::shared_ptr<contracts::database::IConnection>& conn) {
  if (!conn) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "conn != NULL");
    return nullptr;
  }
  auto builder = std::make_shared<SqlBuilder>();
  builder->set_connection(conn);
  return builder;
}

std::shared_ptr<contracts::database::IBuildable> SqlBuilder::for_script() const {
  auto copy = std::make_shared<SqlBuilder>();
  copy->take_script_form(*this);
  return copy;
}

// ---- quoting -----------------------------------------------------------------------------------

std::string SqlBuilder::quote_id_full(const std::string& identifier, const std::string& separator,
                                      const std::string& replacement) const {
  if (separator.empty() || identifier.find(separator) == std::string::npos) return quote_id_names({identifier}, "");
  std::string result;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = identifier.find(separator, start);
    std::string piece = identifier.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (start) result += separator;
    result += piece.empty() || piece == replacement ? replacement : quote_id_names({piece}, "");
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return result;
}

std::string SqlBuilder::quote_id_names(const Strings& names, const std::string& separator) const {
  std::string result;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) result += separator;
    result += SqlText::quote_identifier(names[i], identifier_quote());
  }
  return result;
}

std::string SqlBuilder::quote_id_object(const model::meta::MetaObject& object, bool with_database) const {
  if (with_database) return quote_id_names({object.get_database(), object.get_schema(), object.get_name()}, ".");
  return quote_id_names({object.get_schema(), object.get_name()}, ".");
}

std::string SqlBuilder::escape_text(std::string_view text) const {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '\'') escaped += '\'';
    escaped += c;
  }
  return escaped;
}

std::string SqlBuilder::quote_value(int data_type, const std::string& raw_value) const {
  return helpers::DatabaseHelper::value_literal(static_cast<DataType>(data_type), raw_value,
                                                [this](std::string_view text) { return literal(text); });
}

std::string SqlBuilder::value_literal(const model::data::ValueObject& value) const {
  if (value.get_is_null()) return "NULL";
  return quote_value(static_cast<int>(value.get_data_type()), helpers::DatabaseHelper::literal_text(value));
}

std::string SqlBuilder::compared_literal(const model::data::ValueObject& value) const {
  if (value.get_is_null()) return "NULL";
  return helpers::DatabaseHelper::compared_literal(value.get_data_type(), helpers::DatabaseHelper::literal_text(value),
                                                   [this](std::string_view text) { return literal(text); });
}

// ---- object scripts: none in the base ----------------------------------------------------------

std::string SqlBuilder::join_statements(const Strings& statements) {
  std::string text;
  for (const auto& statement : statements) {
    if (!text.empty()) text += "\n";
    text += statement;
    // A line comment at the end of a body would swallow the terminator.
    std::size_t line = statement.rfind('\n');
    std::string_view last(statement);
    if (line != std::string::npos) last.remove_prefix(line + 1);
    if (last.find("--") != std::string_view::npos || last.find('#') != std::string_view::npos) text += "\n";
    text += ";";
  }
  return text;
}

std::string SqlBuilder::build_create(model::meta::MetaObject& meta_object, bool raw_types) const {
  return join_statements(create_statements(meta_object, raw_types));
}

std::string SqlBuilder::build_delete(const model::meta::MetaObject& meta_object) const {
  return join_statements(delete_statements(meta_object));
}

std::string SqlBuilder::build_patch(model::meta::MetaObject& meta_object, bool flag) const {
  return join_statements(patch_statements(meta_object, flag));
}

std::string SqlBuilder::build_caller(const model::meta::MetaRoutine&) const { return {}; }

std::string SqlBuilder::build_body_runner(const model::meta::MetaRoutine&, const std::string&) const { return {}; }

SqlBuilder::Strings SqlBuilder::create_statements(model::meta::MetaObject&, bool) const { return {}; }

SqlBuilder::Strings SqlBuilder::delete_statements(const model::meta::MetaObject&) const { return {}; }

SqlBuilder::Strings SqlBuilder::patch_statements(model::meta::MetaObject&, bool) const { return {}; }

SqlBuilder::Strings SqlBuilder::restoring_statements(const Strings&, std::size_t) const { return {}; }

// ---- data-change statements --------------------------------------------------------------------

namespace {

bool same_sizes(const SqlBuilder::Strings& names, const SqlBuilder::Strings& values) {
  if (names.size() == values.size()) return true;
  g_critical("data-change statement: %zu columns but %zu values", names.size(), values.size());
  return false;
}

}  // namespace

std::string SqlBuilder::build_sql_insert(const std::string& schema, const std::string& table, const Strings& columns,
                                         const Strings& values) const {
  if (columns.empty() || !same_sizes(columns, values)) return {};
  std::string sql = "INSERT INTO " + quote_id_names({schema, table}, ".") + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quote_id_names({columns[i]}, "");
  sql += ") VALUES(";
  for (std::size_t i = 0; i < values.size(); ++i) sql += (i ? ", " : "") + values[i];
  return sql + ");";
}

namespace {

// " WHERE a=1 AND b IS NULL", or the empty text when there is no condition. Values of known kinds
// find their stored values byte for byte.
std::string where_clause(const SqlBuilder& builder, const SqlBuilder::Strings& columns,
                         const SqlBuilder::Strings& values, const std::vector<DataType>& types) {
  std::string sql;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += i ? " AND " : " WHERE ";
    const std::string name = builder.quote_id_names({columns[i]}, "");
    if (i < types.size()) sql += RowMatch::condition(name, types[i], values[i]);
    else sql += name + (builder_text::iequals(values[i], "NULL") ? " IS NULL" : "=" + values[i]);
  }
  return sql;
}

}  // namespace

std::string SqlBuilder::build_sql_update(const std::string& schema, const std::string& table, const Strings& columns,
                                         const Strings& values, const Strings& where_columns,
                                         const Strings& where_values, bool limit_one,
                                         const std::vector<DataType>& where_types) const {
  if (columns.empty() || where_columns.empty() || !same_sizes(columns, values) ||
      !same_sizes(where_columns, where_values))
    return {};
  std::string sql = "UPDATE " + quote_id_names({schema, table}, ".") + " SET ";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i ? ", " : "") + quote_id_names({columns[i]}, "") + "=" + values[i];
  sql += where_clause(*this, where_columns, where_values, where_types);
  return sql + (limit_one ? " LIMIT 1;" : ";");
}

std::string SqlBuilder::build_sql_delete(const std::string& schema, const std::string& table,
                                         const Strings& where_columns, const Strings& where_values, bool limit_one,
                                         const std::vector<DataType>& where_types) const {
  if (where_columns.empty() || !same_sizes(where_columns, where_values)) return {};
  std::string sql = "DELETE FROM " + quote_id_names({schema, table}, ".");
  sql += where_clause(*this, where_columns, where_values, where_types);
  return sql + (limit_one ? " LIMIT 1;" : ";");
}

std::string SqlBuilder::build_with_array(const std::string& schema, const std::string& table, const Strings& columns,
                                         const Strings& values, SqlAction action, const Strings& where_columns,
                                         const Strings& where_values) const {
  switch (action) {
    case SqlAction::INSERT: return build_sql_insert(schema, table, columns, values);
    case SqlAction::UPDATE: return build_sql_update(schema, table, columns, values, where_columns, where_values, false);
    case SqlAction::DELETE: return build_sql_delete(schema, table, where_columns, where_values, false);
    default: return {};
  }
}

namespace {

struct RowLiterals {
  SqlBuilder::Strings names;
  SqlBuilder::Strings literals;
  // What finds each stored value: its literal, but a FLOAT's exact DOUBLE.
  SqlBuilder::Strings compared;
  std::vector<bool> nulls;
  // The kind of each value, which decides how it is compared.
  std::vector<DataType> types;
  // A text's own bytes where the row carries them (the page read them beside the text).
  std::vector<std::optional<std::string>> carried;
};

[[noreturn]] void refuse(const std::string& why) {
  throw exceptions::SqlError(exceptions::SqlError::Code::SCHEMA, "The rows of this result cannot be saved: " + why);
}

// The names of the table's columns the model's columns hold, in column order. A result names where
// each column comes from; an alias is not a column name, and an expression or a column of another
// table cannot be written back. A model that tells no origin at all (one built in code) is taken by
// its column names.
SqlBuilder::Strings column_names(const model::data::TableModel& model) {
  const auto& columns = model.get_columns();
  SqlBuilder::Strings names;
  const bool told = std::any_of(columns.begin(), columns.end(), [](const model::data::ColumnPtr& column) {
    return !column->get_table().empty() || !column->get_original_name().empty();
  });
  if (model.get_entity().empty()) refuse("its columns do not come from one table");
  std::set<std::string> seen;
  for (const auto& column : columns) {
    if (!told) {
      names.push_back(column->get_name());
      continue;
    }
    if (column->get_original_name().empty() || column->get_table().empty())
      refuse("column \"" + column->get_name() + "\" is not a column of a table");
    if (column->get_table() != model.get_entity() || column->get_table_alias() != columns.front()->get_table_alias() ||
        (!column->get_database().empty() && !model.get_schema().empty() &&
         column->get_database() != model.get_schema()))
      refuse("its columns do not come from one table");
    if (!seen.insert(column->get_original_name()).second)
      refuse("column \"" + column->get_original_name() + "\" appears more than once");
    names.push_back(column->get_original_name());
  }
  return names;
}

RowLiterals row_literals(const SqlBuilder& builder, const model::data::TableModel& model,
                         const model::data::RowModel& row) {
  RowLiterals result;
  result.names = column_names(model);
  const auto& columns = model.get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    auto value = row.get_value_at(i);
    bool null = !value || value->get_is_null();
    result.nulls.push_back(null);
    result.types.push_back(value ? value->get_data_type() : columns[i]->get_data_type());
    // The value's own type decides its text form (hexadecimal for bytes), so it decides the literal.
    result.literals.push_back(null ? "NULL" : builder.value_literal(*value));
    result.compared.push_back(null ? "NULL" : builder.compared_literal(*value));
    auto bytes = null || !RowMatch::by_collation(result.types.back()) ? std::nullopt : row.get_carried_at(i);
    result.carried.push_back(bytes ? std::optional<std::string>(*bytes) : std::nullopt);
  }
  return result;
}

bool is_generated(const model::data::ColumnModel& column) { return column.has_flag(model::data::COLUMN_GENERATED); }

// The columns that find one row: its primary key, else a unique key none of whose values is NULL,
// else every column with LIMIT 1.
struct RowKey {
  std::vector<std::size_t> columns;
  bool limit_one = false;
};

RowKey row_key(const model::data::TableModel& model, const RowLiterals& values) {
  const auto& columns = model.get_columns();
  auto key_columns = [&](model::data::ColumnFlags flag) {
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i]->has_flag(flag)) keys.push_back(i);
    return keys;
  };
  RowKey key;
  key.columns = key_columns(model::data::COLUMN_PRIMARY_KEY);
  if (key.columns.empty()) {
    key.columns = key_columns(model::data::COLUMN_UNIQUE_KEY);
    for (std::size_t i : key.columns)
      if (values.nulls[i]) key.columns.clear();
  }
  // Without a key every column finds the row: each literal compares equal to the stored value
  // (a FLOAT by the DOUBLE it is compared as, a geometry by its stored bytes, a text by its bytes).
  if (key.columns.empty()) {
    key.limit_one = true;
    for (std::size_t i = 0; i < columns.size(); ++i) key.columns.push_back(i);
  }
  return key;
}

// " WHERE ..." comparing the key columns with the row's literals. A key's collation finds its one
// row; without a key, a row whose texts equal this one's only under the collation is another row.
std::string key_condition(const SqlBuilder& builder, const RowLiterals& values, const RowKey& key) {
  std::string where;
  for (std::size_t i : key.columns) {
    where += where.empty() ? " WHERE " : " AND ";
    const std::string name = builder.quote_id_names({values.names[i]}, "");
    if (values.nulls[i]) where += name + " IS NULL";
    else if (key.limit_one && values.carried[i]) where += RowMatch::bytes_condition(name, *values.carried[i]);
    else if (key.limit_one) where += RowMatch::condition(name, values.types[i], values.compared[i]);
    else where += name + "=" + values.compared[i];
  }
  return where;
}

bool written_at(const std::vector<bool>& written, std::size_t index) {
  return index >= written.size() || written[index];
}

}  // namespace

std::string SqlBuilder::row_statement(const model::data::TableModel& model, const model::data::RowModel& found,
                                      const model::data::RowModel& row, SqlAction action) const {
  RowLiterals values = row_literals(*this, model, found);
  const RowKey key = row_key(model, values);
  if (key.columns.empty()) return {};
  const std::string where = key_condition(*this, values, key);
  const auto& columns = model.get_columns();
  const std::string table = quote_id_names({model.get_schema(), model.get_entity()}, ".");
  const std::string limit = key.limit_one ? " LIMIT 1;" : ";";
  if (action == SqlAction::UPDATE) {
    RowLiterals changed = row_literals(*this, model, row);
    // An edited row writes only what was changed: a column written back with its old value would
    // keep its ON UPDATE value (a timestamp) from changing.
    const bool edited = &found != &row;
    std::string set;
    for (std::size_t i = 0; i < changed.names.size(); ++i) {
      if (is_generated(*columns[i])) continue;
      if (edited && changed.nulls[i] == values.nulls[i] && changed.literals[i] == values.literals[i]) continue;
      set += (set.empty() ? "" : ", ") + quote_id_names({changed.names[i]}, "") + "=" + changed.literals[i];
    }
    if (set.empty()) return {};
    return "UPDATE " + table + " SET " + set + where + limit;
  }
  return "DELETE FROM " + table + where + limit;
}

std::string SqlBuilder::build_insert(const model::data::TableModel& model, const model::data::RowModel& row,
                                     const std::vector<bool>& written) const {
  RowLiterals values = row_literals(*this, model, row);
  Strings names, literals;
  for (std::size_t i = 0; i < values.names.size(); ++i) {
    // A generated column takes no value: the server computes it.
    if (!written_at(written, i) || is_generated(*model.get_columns()[i])) continue;
    names.push_back(values.names[i]);
    literals.push_back(values.literals[i]);
  }
  // Nothing written: a row of the table's defaults.
  if (names.empty())
    return "INSERT INTO " + quote_id_names({model.get_schema(), model.get_entity()}, ".") + " () VALUES ();";
  return build_sql_insert(model.get_schema(), model.get_entity(), names, literals);
}

std::string SqlBuilder::build_read_back(const model::data::TableModel& model, const model::data::RowModel& row,
                                        const std::vector<bool>& written) const {
  RowLiterals values = row_literals(*this, model, row);
  const auto& columns = model.get_columns();
  // The number the server gave an AUTO_INCREMENT column left NULL is this session's last one.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->has_flag(model::data::COLUMN_AUTO_INCREMENT) && values.nulls[i]) {
      values.literals[i] = values.compared[i] = "LAST_INSERT_ID()";
      values.nulls[i] = false;
    }
  const RowKey key = row_key(model, values);
  // Without a key no row is told apart from its equals.
  if (key.limit_one || key.columns.empty()) return {};
  for (std::size_t i : key.columns) {
    // A key the server works out from an expression is not known here.
    const auto& declared = columns[i]->get_default();
    if (!written_at(written, i) && values.literals[i] != "LAST_INSERT_ID()" && declared &&
        !declared->expression.empty())
      return {};
  }
  std::string names;
  // A FLOAT is read as the DOUBLE that holds it, which the caller turns back into the FLOAT's text
  // (ExactRead::restore): the server's own text of it is rounded.
  for (std::size_t i = 0; i < values.names.size(); ++i)
    names += (names.empty() ? "" : ", ") + (columns[i]->get_data_type() == DataType::FLOAT
                                                ? ExactRead::item(values.names[i], true)
                                                : quote_id_names({values.names[i]}, ""));
  return "SELECT " + names + " FROM " + quote_id_names({model.get_schema(), model.get_entity()}, ".") +
         key_condition(*this, values, key) + " LIMIT 1;";
}

std::string SqlBuilder::build_lookalike_probe(const model::data::TableModel& model,
                                              const model::data::RowModel& row) const {
  RowLiterals values = row_literals(*this, model, row);
  const RowKey key = row_key(model, values);
  if (!key.limit_one) return {};
  std::string shown, exact;
  bool texts = false;
  for (std::size_t i : key.columns) {
    const std::string name = quote_id_names({values.names[i]}, "");
    const std::string& literal = values.compared[i];
    shown += shown.empty() ? " WHERE " : " AND ";
    exact += exact.empty() ? "" : " AND ";
    // A text found by the bytes it carries is told apart from every other.
    if (values.carried[i]) {
      const std::string own = RowMatch::bytes_condition(name, *values.carried[i]);
      exact += own;
      shown += own;
      continue;
    }
    exact += RowMatch::condition(name, values.types[i], literal);
    if (values.nulls[i] || !RowMatch::by_collation(values.types[i]))
      shown += RowMatch::condition(name, values.types[i], literal);
    // What the connection reads: the column's text as utf8mb4 (the collation's `=` may tell '?' from
    // the bytes it stood for).
    else {
      shown += "CAST(CONVERT(" + name + " USING utf8mb4) AS BINARY)=CAST(" + literal + " AS BINARY)";
      texts = true;
    }
  }
  if (!texts) return {};
  return "SELECT 1 FROM " + quote_id_names({model.get_schema(), model.get_entity()}, ".") + shown + " AND NOT (" +
         exact + ") LIMIT 1;";
}

std::string SqlBuilder::build_with_row(const model::data::TableModel& model, const model::data::RowModel& row,
                                       SqlAction action) const {
  switch (action) {
    case SqlAction::INSERT: {
      RowLiterals values = row_literals(*this, model, row);
      // A generated column takes no value: the server computes it.
      Strings names, literals;
      for (std::size_t i = 0; i < values.names.size(); ++i) {
        if (is_generated(*model.get_columns()[i])) continue;
        names.push_back(values.names[i]);
        literals.push_back(values.literals[i]);
      }
      return build_sql_insert(model.get_schema(), model.get_entity(), names, literals);
    }
    case SqlAction::UPDATE:
    case SqlAction::DELETE: return row_statement(model, row, row, action);
    default: return {};
  }
}

std::string SqlBuilder::build_with_rows(const model::data::TableModel& model, const model::data::RowModel& original,
                                        const model::data::RowModel& edited) const {
  return row_statement(model, original, edited, SqlAction::UPDATE);
}

std::string SqlBuilder::build_with_model(const model::data::TableModel& model, SqlAction action) const {
  std::string text;
  for (auto row : model.get_rows()) {
    std::string statement = build_with_row(model, *row, action);
    if (!statement.empty()) text += statement + "\n";
  }
  return text;
}

std::string SqlBuilder::build_with_dataset(const model::data::DataSetModel& dataset, SqlAction action) const {
  std::string text;
  for (const auto& table : dataset.get_tables()) text += build_with_model(*table, action) + "\n";
  return text;
}

std::string SqlBuilder::patch_with_model(const model::data::TableModel& model) const {
  std::string text;
  for (auto row : model.get_rows()) {
    SqlAction action;
    switch (row->get_version()) {
      case model::data::ROW_DELETED: action = SqlAction::DELETE; break;
      case model::data::ROW_UPDATED: action = SqlAction::UPDATE; break;
      case model::data::ROW_INSERTED: action = SqlAction::INSERT; break;
      default: continue;
    }
    std::string statement = build_with_row(model, *row, action);
    if (!statement.empty()) text += statement + "\n";
  }
  return text;
}

std::string SqlBuilder::patch_with_dataset(const model::data::DataSetModel& dataset) const {
  std::string text;
  for (const auto& table : dataset.get_tables()) {
    std::string statements = patch_with_model(*table);
    if (!statements.empty()) text += statements + "\n";
  }
  return text;
}

// ---- foreign-key order -------------------------------------------------------------------------

void SqlBuilder::order_with_dependence(model::meta::MetaSchema& schema, int start) const {
  auto& tables = schema.get_tables();
  if (start < 0 || static_cast<std::size_t>(start) + 1 >= tables.size()) return;
  std::vector<std::shared_ptr<model::meta::MetaTable>> rest(tables.begin() + start, tables.end());
  auto find = [&](const std::string& name) -> int {
    for (std::size_t i = 0; i < rest.size(); ++i)
      if (rest[i]->get_name() == name) return static_cast<int>(i);
    return -1;
  };
  // Depth first in list order: a table is placed once the tables it refers to are placed. A table
  // met again while its own references are being placed closes a cycle and is left where it falls.
  std::vector<int> state(rest.size(), 0);  // 0 new, 1 placing, 2 placed
  std::vector<std::shared_ptr<model::meta::MetaTable>> ordered;
  std::function<void(std::size_t)> place = [&](std::size_t i) {
    if (state[i]) return;
    state[i] = 1;
    for (const auto& constraint : rest[i]->get_constraints()) {
      auto key = std::dynamic_pointer_cast<model::meta::MetaForeignKey>(constraint);
      if (!key) continue;
      if (!key->get_refer_schema().empty() && key->get_refer_schema() != key->get_schema() &&
          key->get_refer_schema() != rest[i]->get_schema())
        continue;
      int referred = find(key->get_refer_table());
      if (referred >= 0) place(static_cast<std::size_t>(referred));
    }
    state[i] = 2;
    ordered.push_back(rest[i]);
  };
  for (std::size_t i = 0; i < rest.size(); ++i) place(i);
  std::copy(ordered.begin(), ordered.end(), tables.begin() + start);
}

}  // namespace orvandel::vossa::supports::database
