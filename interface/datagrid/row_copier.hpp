#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "marnel/data/data_type.hpp"
#include "marnel/data/value_object.hpp"
#include "vossa/contracts/database/sql_action.hpp"

namespace orvandel::vossa::contracts::database {
class IBuildable;
}

namespace orvandel::interface::datagrid {

// What a delimited copy holds.
enum class DataAction : int {
  DATA_ONLY = 0,
  COLUMN_ONLY = 1,
  COLUMN_DATA = 2,
};

enum class CodeLanguage { JAVASCRIPT, LUA, PHP, PYTHON, RUBY };

// The items (rows) and named fields of one copy.
struct CopySource {
  struct Field {
    std::string name;
    orvandel::model::data::DataType type = orvandel::model::data::DataType::STRING;
    // Part of the table's primary key (or, without one, of a unique key).
    bool key = false;
    // Computed by the server: compared, never written.
    bool generated = false;
    // A FLOAT's declared digits and scale (its result column's size and scale), which its literal
    // keeps within.
    std::int64_t digits = 0;
    int scale = 31;
  };
  struct Item {
    std::string name;                                     // the origin column of a transposed row
    std::vector<orvandel::model::data::ValuePtr> values;  // one per field
  };
  std::vector<Field> fields;
  std::vector<Item> items;
  bool transposed = false;
};

// The texts that copying rows puts on the clipboard. Pure functions of their source, so that every
// form can be checked without a display.
class RowCopier {
public:
  RowCopier() = delete;

  // Delimited text by RFC 4180: a field holding the delimiter, a quote or a line break is quoted,
  // quotes doubled; "\n" after the header (column-data) and after every row. Column-only gives the
  // header line alone, without a line break.
  static std::string as_dsv(const CopySource& source, const std::string& delimiter, DataAction action);
  // One statement per item, each followed by "\n": names quoted and values written by the builder's
  // script form (IBuildable::for_script, value_literal), whatever the session's NO_BACKSLASH_ESCAPES.
  // UPDATE and DELETE find their row by the key fields; without any, or where an item's key holds
  // a NULL, by every field and LIMIT 1. A generated field is never written (INSERT, SET), only
  // compared.
  static std::string as_sql(const CopySource& source, const vossa::contracts::database::IBuildable& builder,
                            const std::string& schema, const std::string& object,
                            vossa::contracts::database::SqlAction action);
  // Literals of a language, texts escaped as that language reads them.
  static std::string as_code(const CopySource& source, CodeLanguage language);
  // A plain-text table boxed with "+", "-" and "|": each column as wide as its name or longest
  // value, counted in display columns (a wide character takes two, a combining one none), plus a
  // blank either side; NULL for a null value. A name or value wider than TABLE_CELL_WIDTH is cut
  // and ends in "…", so that one long value does not widen every row. Control characters (line
  // breaks, tabs, NUL, line and paragraph separators, direction marks) become blanks so that the
  // frame holds.
  static constexpr std::size_t TABLE_CELL_WIDTH = 80;
  static std::string as_table(const CopySource& source);

  // A text literal of the language: between double quotes, escaped.
  static std::string code_string(const std::string& text, CodeLanguage language);
};

}  // namespace orvandel::interface::datagrid
