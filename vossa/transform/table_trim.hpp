#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvandel::model::meta {
class MetaColumn;
class MetaSchema;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::transform {

// Renames tables and keeps or renames their columns in loaded metadata before its CREATE script is
// built, and keeps what refers to them in step: indexes, foreign keys (of the table and of the tables
// that refer to it), unique and check constraints, and the tables of triggers.
class TableTrim {
public:
  // Source and target column names of a field mapping.
  using FieldPairs = std::vector<std::pair<std::string, std::string>>;

  TableTrim() = delete;

  // "id=id;name=full_name" as its pairs in order. Pieces without "=" or with an empty side are left out;
  // blanks around names are dropped.
  static FieldPairs parse_fields(const std::string& mapping);

  // Gives the table `name` and points the foreign keys of the schema's tables and the table's
  // triggers and indexes at it.
  static void rename_table(model::meta::MetaSchema& schema, model::meta::MetaTable& table, const std::string& name);

  // Keeps the columns that a pair names on its source side, in the table's order, each named by its
  // pair's target side. An index, unique key or foreign key that needs a column no longer there is
  // left out; so is a check or trigger that mentions a dropped or renamed column (the server would
  // refuse it); the rest follow the new names, foreign keys of the schema's other tables that refer
  // to the table included. Returns what was left out ("index ix_a", "trigger t", ...).
  static std::vector<std::string> apply_fields(model::meta::MetaSchema& schema, model::meta::MetaTable& table,
                                               const FieldPairs& pairs);

  // The column names of an index entry list ("name(10) DESC" names the column name) matched against
  // the table's columns; an entry that names no column (an expression) gives the empty text.
  static std::string entry_column(const model::meta::MetaTable& table, const std::string& entry);
};

}  // namespace orvandel::vossa::transform
