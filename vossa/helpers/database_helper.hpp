#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glib-object.h>
#include <glibmm/value.h>

namespace orvandel::model::data {
enum class DataType : int;
class ValueObject;
class ValueBinary;
class TableModel;
}  // namespace orvandel::model::data

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::vossa::helpers {

// Static helpers between generic typed values, SQL literals and SQL text.
//
// SQL literals are escaped by the server's string rules; identifiers and account names are quoted
// here, so callers pass names as they are.
class DatabaseHelper {
public:
  DatabaseHelper() = delete;

  // ---- generic values ----

  // Display text of a value, chosen by its type name; `null_text` for a null string, a null boxed
  // value, an invalid date or a value that does not hold what its name promises.
  static std::string glib_value_to_text(const Glib::ValueBase& value, const std::string& null_text);
  // A value of `type` read from `text` (integers accept "0x" and leading "0" bases where the type's
  // rule says so); a type without a rule keeps its default.
  static Glib::ValueBase string_to_glib_value(GType type, const std::string& text);
  // The value as a number, when it holds a numeric kind that fits the result's signedness.
  static std::optional<std::int64_t> glib_value_to_int64(const Glib::ValueBase& value);
  static std::optional<std::uint64_t> glib_value_to_uint64(const Glib::ValueBase& value);
  static std::optional<double> glib_value_to_double(const Glib::ValueBase& value);

  // ---- sizes ----

  // "%llu Byte" up to 1000, else thousands as "1,234 KB".
  static std::string format_size(std::uint64_t bytes);
  // The amount in the largest unit ("B" to "YB", steps of 1024) in which it is at least 1, and
  // that unit. An unknown unit counts as "B".
  static std::pair<std::uint64_t, std::string> match_unit_max(std::uint64_t amount, const std::string& unit);
  static std::uint64_t convert_with_unit(std::uint64_t amount, const std::string& old_unit,
                                         const std::string& new_unit);

  // Display text of a binary cell: its bytes as text when they are UTF-8 (up to the first zero
  // byte), else the guessed file type and size, as "image/png(12 KB)".
  static std::string summary(const model::data::ValueBinary& value);

  // Appends a column per model column (name and data type) to `table`; true when the table then
  // has as many columns as the model.
  static bool update_schema_with_model(model::meta::MetaTable& table, const model::data::TableModel& model);

  // ---- SQL text ----

  // The SQL literal of a value for a column of `type`: NULL for a null value; bytes as a hex
  // literal X'..'; the text bare for booleans, integers, decimals and floating point when it is a
  // number (or "true"/"false" for booleans); every other text as a string literal (quote_string).
  static std::string format_sql_value(model::data::DataType type, const model::data::ValueObject& value,
                                      bool no_backslash_escapes = false);

  // A string literal: quotes doubled, and backslash, NUL, CR, LF, ^Z and '"' escaped with a
  // backslash, unless the session has NO_BACKSLASH_ESCAPES, where only quotes are doubled.
  static std::string quote_string(std::string_view text, bool no_backslash_escapes = false);
  // True when `text` is a plain decimal number (sign, digits, point, exponent), safe to use bare.
  static bool is_number(std::string_view text);
  // True when `text` is an even count of hexadecimal digits (the empty text included).
  static bool is_hex(std::string_view text);
  // True when a value of kind `type` goes into SQL as `text` itself, unquoted: "true" or "false"
  // (any case) of a boolean, and a number (is_number) of a boolean, an integer of a declared
  // width, a decimal or a floating-point kind. Everything else is a string literal.
  static bool goes_in_bare(model::data::DataType type, std::string_view text);
  // An identifier in `quote` (backquotes unless told), that quote inside doubled.
  static std::string quote_identifier(std::string_view name, char quote = '`');
  // An account "user@host" (split at the last "@") as 'user'@'host'; a name without "@" as 'name'.
  static std::string make_fullname_mysql(const std::string& username);
  // `schema`.`object`, or `object` alone when the schema is empty.
  static std::string format_object_name(const std::string& schema, const std::string& object);

  // One statement on `schema`.`table`; names are quoted here, values must be ready literals (from
  // format_sql_value). Each name array and its value array must have the same length, UPDATE and
  // INSERT need at least one column, and UPDATE and DELETE at least one condition: otherwise the
  // result is empty (nothing to run). A condition value "NULL" compares with IS NULL.
  static std::string build_sql_update(const std::string& schema, const std::string& table,
                                      const std::vector<std::string>& columns, const std::vector<std::string>& values,
                                      const std::vector<std::string>& condition_columns,
                                      const std::vector<std::string>& condition_values);
  static std::string build_sql_insert(const std::string& schema, const std::string& table,
                                      const std::vector<std::string>& columns, const std::vector<std::string>& values);
  static std::string build_sql_delete(const std::string& schema, const std::string& table,
                                      const std::vector<std::string>& condition_columns,
                                      const std::vector<std::string>& condition_values);
};

}  // namespace orvandel::vossa::helpers
