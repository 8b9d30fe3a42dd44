#pragma once

#include <cstdint>
#include <functional>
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
class MetaColumn;
class MetaTable;
}  // namespace orvandel::model::meta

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

  // The kind of the values of a table's column: its data type code, but BIT for a BIT column, which
  // the catalogue's code does not tell from other bytes.
  static model::data::DataType value_type_of(const model::meta::MetaColumn& column);
  // Whether the server computes the column's values (VIRTUAL or STORED): never written.
  static bool is_generated(const model::meta::MetaColumn& column);

  // Appends a column per model column (name and data type) to `table`; true when the table then
  // has as many columns as the model.
  static bool update_schema_with_model(model::meta::MetaTable& table, const model::data::TableModel& model);

  // ---- SQL text ----

  // A string literal of a text, quoted and escaped as the session or script that reads it needs.
  using Quote = std::function<std::string(std::string_view)>;

  // The one SQL literal of a value of kind `type` given in its text form (literal_text), such that
  // the server stores the value unchanged and compares it equal to itself:
  // - a boolean, integer, decimal or floating-point number bare (when the text is one), a FLOAT as
  //   the shortest text of the FLOAT it stands for (float_text), so "0.10000000149011612" is 0.1;
  // - BIT, given as bit_text.hpp reads it (its shown decimal number, 0x..., b'...'), as a bit literal
  //   b'...', which the server compares as the number it holds (a hexadecimal literal compares as a
  //   string, which a BIT column reads as the number 0);
  // - other bytes as a hexadecimal literal X'...' (a text that is not hexadecimal as its own bytes);
  // - a geometry's stored bytes in hexadecimal as X'...', which keeps its SRID on every server; its
  //   well-known text, perhaps after "SRID=n;", as ST_GeomFromText(text, n); text the server could
  //   not read as a string, which the server refuses with an error instead of storing NULL;
  // - RAW unchanged; any other text `quote(text)`.
  static std::string value_literal(model::data::DataType type, std::string_view text, const Quote& quote);
  // The literal that finds a stored value of kind `type` in a comparison (a key, a row without a
  // key): value_literal, but a FLOAT as the DOUBLE the server compares it as (float_as_double).
  static std::string compared_literal(model::data::DataType type, std::string_view text, const Quote& quote);
  // The text form of a value that value_literal reads: a geometry's stored bytes in hexadecimal,
  // every other value's to_string() (bytes in hexadecimal, BIT in decimal).
  static std::string literal_text(const model::data::ValueObject& value);
  // The text of the DOUBLE a FLOAT whose text is `text` is stored as, compared as and read back as
  // (SELECT f + 0e0), so that a number in any text reads back as the same FLOAT; nullopt when the
  // text is no number or out of the FLOAT's range.
  static std::optional<std::string> float_as_double(std::string_view text);
  // The shortest text that reads back as the FLOAT a number's text stands for (the DOUBLE of
  // float_as_double, or any other text of it) and that a strict session takes for the column: the
  // one text of a FLOAT that leaves the program; nullopt as above. A FLOAT's bound is FLT_MAX, and a
  // FLOAT(M,D)'s stops short of a power of ten, so no text goes past either where the float or the
  // given text did not: FLT_MAX is 3.4028234e+38, FLOAT(12,0)'s largest 999999995904 is
  // 999999990000 (not 1e+12), whatever column it came from.
  static std::optional<std::string> float_text(std::string_view text);
  // The same for a column declared FLOAT(M,D) (`digits` M and `scale` D as the catalogue or the
  // server's result gives them; no digits, or a scale of 31 and over, for a plain FLOAT): a text the
  // column takes and stores as the same float, where the float itself lies past the column's bound
  // (FLOAT(8,0) stores 99999999 as 100000000, which it refuses).
  static std::optional<std::string> float_text(std::string_view text, std::int64_t digits, int scale);

  // value_literal of a value for a column of `type` (a binary value by its own kind), strings
  // escaped by quote_string: NULL for a null value.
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
