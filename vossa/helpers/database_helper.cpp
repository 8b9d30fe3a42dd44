/*
 * Turns values into text and back, and builds the SQL statements that carry them. A value object
 * goes from format_sql_value through literal_text to value_literal, which picks a quoted string, a
 * hex literal, a geometry call or a bare number. The build_sql functions take such finished
 * literals, quote the identifiers themselves and paste the values in unchanged. FLOAT literals
 * pass through float_text, which looks for a short decimal that the column takes and that reads
 * back as the same float. The GValue functions choose a conversion by type name and check what the
 * value holds before they read or write it.
 */
#include "vossa/helpers/database_helper.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <glib.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/column_model.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/number_check.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_object.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/helpers/file_type_helper.hpp"

namespace orvandel::vossa::helpers {

namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Takes ownership: the GLib string is copied and then freed with g_free. Null gives an empty text.
std::string take(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

template <class... A> std::string printf_text(const char* format, A... args) {
  return take(g_strdup_printf(format, args...));
}

bool name_is(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

constexpr std::array<const char*, 9> SIZE_UNITS = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};

// The match is exact, and an unknown unit counts as "B": "kb" gives index 0, "KB" gives 1.
std::size_t unit_index(const std::string& unit) {
  for (std::size_t i = 0; i < SIZE_UNITS.size(); ++i)
    if (unit == SIZE_UNITS[i]) return i;
  return 0;
}

// 1024^k, or nothing when it would not fit in 64 bits.
std::optional<std::uint64_t> power_of_1024(std::size_t k) {
  // Each step is ten bits: k = 6 gives 2^60, while k = 7 would need bit 70, and a shift of 64 or
  // more is undefined.
  if (k * 10 >= 64) return std::nullopt;
  return std::uint64_t{1} << (k * 10);
}

std::string join_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += DatabaseHelper::quote_identifier(names[i]);
  }
  return text;
}

// "`a`=v<separator>`b`=w" for the first `names.size()` pairs.
std::string join_pairs(const std::vector<std::string>& names, const std::vector<std::string>& values,
                       const char* separator) {
  // The values go in as they are, so they must already be SQL literals, and there must be at least
  // as many of them as names. The callers check the counts.
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += separator;
    text += DatabaseHelper::quote_identifier(names[i]) + "=" + values[i];
  }
  return text;
}

// "a=1 AND b IS NULL": a NULL literal never equals anything, not even NULL.
std::string join_conditions(const std::vector<std::string>& names, const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += " AND ";
    text += DatabaseHelper::quote_identifier(names[i]);
    // Compares the whole literal without regard to case. The string 'NULL' arrives with its
    // quotes, so it does not match and is compared with "=".
    text += g_ascii_strcasecmp(values[i].c_str(), "NULL") == 0 ? " IS NULL" : "=" + values[i];
  }
  return text;
}

}  // namespace

// ---- generic values ----------------------------------------------------------------------------

std::string DatabaseHelper::glib_value_to_text(const Glib::ValueBase& value, const std::string& null_text) {
  const GValue* v = value.gobj();
  // A value that was never given a type counts as null.
  if (!G_IS_VALUE(v)) return null_text;
  // The type's name selects the format and the HOLDS check guards the getter, so a type with a
  // matching name but other storage gives null_text instead of a bad read.
  const char* name = G_VALUE_TYPE_NAME(v);

  if (name_is(name, {"gchararray"})) {
    const char* s = G_VALUE_HOLDS_STRING(v) ? g_value_get_string(v) : nullptr;
    return s ? s : null_text;
  }
  // A gchar is shown as its number: 'A' gives "65".
  if (name_is(name, {"gchar"})) return G_VALUE_HOLDS_CHAR(v) ? printf_text("%hhi", g_value_get_schar(v)) : null_text;
  if (name_is(name, {"int16", "gint16", "gint"}))
    return G_VALUE_HOLDS_INT(v) ? printf_text("%i", g_value_get_int(v)) : null_text;
  if (name_is(name, {"glong"})) return G_VALUE_HOLDS_LONG(v) ? printf_text("%li", g_value_get_long(v)) : null_text;
  if (name_is(name, {"gint64"}))
    return G_VALUE_HOLDS_INT64(v) ? printf_text("%" G_GINT64_FORMAT, g_value_get_int64(v)) : null_text;
  if (name_is(name, {"guchar"})) return G_VALUE_HOLDS_UCHAR(v) ? printf_text("%hhu", g_value_get_uchar(v)) : null_text;
  if (name_is(name, {"uint16", "guint16", "guint"}))
    return G_VALUE_HOLDS_UINT(v) ? printf_text("%u", g_value_get_uint(v)) : null_text;
  if (name_is(name, {"gulong"})) return G_VALUE_HOLDS_ULONG(v) ? printf_text("%lu", g_value_get_ulong(v)) : null_text;
  if (name_is(name, {"guint64"}))
    return G_VALUE_HOLDS_UINT64(v) ? printf_text("%" G_GUINT64_FORMAT, g_value_get_uint64(v)) : null_text;
  // Six significant digits, with the locale's decimal point: 1234567 gives "1.23457e+06".
  if (name_is(name, {"gfloat", "numeric", "gnumeric"}))
    return G_VALUE_HOLDS_FLOAT(v) ? printf_text("%g", static_cast<double>(g_value_get_float(v))) : null_text;
  if (name_is(name, {"gdouble"})) {
    if (!G_VALUE_HOLDS_DOUBLE(v)) return null_text;
    // The form that reads back to the same double, with "." whatever the locale.
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_dtostr(buffer, sizeof buffer, g_value_get_double(v));
  }
  if (name_is(name, {"gboolean"}))
    return G_VALUE_HOLDS_BOOLEAN(v) ? (g_value_get_boolean(v) ? "TRUE" : "FALSE") : null_text;
  if (name_is(name, {"genum"})) return G_VALUE_HOLDS_ENUM(v) ? printf_text("%i", g_value_get_enum(v)) : null_text;
  if (name_is(name, {"GTime"})) {
    const auto* tm = G_VALUE_HOLDS_BOXED(v) ? static_cast<const struct tm*>(g_value_get_boxed(v)) : nullptr;
    if (!tm) return null_text;
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%H:%M:%S", tm);
    return std::string(buffer, n);
  }
  if (name_is(name, {"GDate"})) {
    const auto* date = G_VALUE_HOLDS_BOXED(v) ? static_cast<const GDate*>(g_value_get_boxed(v)) : nullptr;
    // A cleared date is not valid and counts as null, since its year, month and day cannot be
    // read.
    if (!date || !g_date_valid(date)) return null_text;
    // Month and day are not padded: 5 March 2024 gives "2024-3-5".
    return printf_text("%d-%d-%d", static_cast<int>(g_date_get_year(date)), static_cast<int>(g_date_get_month(date)),
                       static_cast<int>(g_date_get_day(date)));
  }
  if (name_is(name, {"GDateTime", "GTimestamp"})) {
    auto* date_time = G_VALUE_HOLDS_BOXED(v) ? static_cast<GDateTime*>(g_value_get_boxed(v)) : nullptr;
    if (!date_time) return null_text;
    return take(g_date_time_format(date_time, "%Y-%m-%d %H:%M:%S"));
  }
  if (name_is(name, {"GNull"})) return null_text;
  // Any other type gets GLib's own description of its contents, which is meant for display and not
  // for reading back.
  return take(g_strdup_value_contents(v));
}

// Creates a value of the given type and fills it from the text. A type that cannot be held in a
// GValue gives an unset value; a type that matches no branch keeps the default that init gave it.
Glib::ValueBase DatabaseHelper::string_to_glib_value(GType type, const std::string& text) {
  Glib::ValueBase result;
  g_return_val_if_fail(G_TYPE_IS_VALUE_TYPE(type), result);
  result.init(type);
  GValue* v = result.gobj();
  const char* name = g_type_name(type);
  const char* s = text.c_str();
  // Integer parses ignore what follows the digits; a text without digits gives 0.
  auto decimal = [s] { return g_ascii_strtoll(s, nullptr, 10); };
  // Base 0 lets the prefix choose the base: "0x1F" gives 31 and "010" gives 8, where the decimal
  // parse reads "010" as 10.
  auto signed_any_base = [s] { return g_ascii_strtoll(s, nullptr, 0); };
  auto unsigned_any_base = [s] { return g_ascii_strtoull(s, nullptr, 0); };

  if (name_is(name, {"gchararray"}) && G_VALUE_HOLDS_STRING(v)) {
    g_value_set_string(v, s);
  } else if (name_is(name, {"gchar"}) && G_VALUE_HOLDS_CHAR(v)) {
    // The cast keeps the low bits of a number out of range: "300" becomes 44.
    g_value_set_schar(v, static_cast<gint8>(decimal()));
  } else if (name_is(name, {"gint16"}) && G_VALUE_HOLDS_INT(v)) {
    g_value_set_int(v, static_cast<gint16>(decimal()));
  } else if (name_is(name, {"gint"}) && G_VALUE_HOLDS_INT(v)) {
    g_value_set_int(v, static_cast<gint>(decimal()));
  } else if (name_is(name, {"glong"}) && G_VALUE_HOLDS_LONG(v)) {
    g_value_set_long(v, static_cast<glong>(signed_any_base()));
  } else if (name_is(name, {"gint64"}) && G_VALUE_HOLDS_INT64(v)) {
    g_value_set_int64(v, signed_any_base());
  } else if (name_is(name, {"guchar"}) && G_VALUE_HOLDS_UCHAR(v)) {
    g_value_set_uchar(v, static_cast<guchar>(unsigned_any_base()));
  } else if (name_is(name, {"guint16"}) && G_VALUE_HOLDS_UINT(v)) {
    g_value_set_uint(v, static_cast<guint16>(unsigned_any_base()));
  } else if (name_is(name, {"guint"}) && G_VALUE_HOLDS_UINT(v)) {
    g_value_set_uint(v, static_cast<guint>(unsigned_any_base()));
  } else if (name_is(name, {"gulong"}) && G_VALUE_HOLDS_ULONG(v)) {
    g_value_set_ulong(v, static_cast<gulong>(unsigned_any_base()));
  } else if (name_is(name, {"guint64"}) && G_VALUE_HOLDS_UINT64(v)) {
    g_value_set_uint64(v, unsigned_any_base());
  } else if (name_is(name, {"gfloat"}) && G_VALUE_HOLDS_FLOAT(v)) {
    // The C library's parse, in the locale's own form, as the display text is written.
    g_value_set_float(v, std::strtof(s, nullptr));
  } else if (name_is(name, {"gdouble"}) && G_VALUE_HOLDS_DOUBLE(v)) {
    g_value_set_double(v, g_ascii_strtod(s, nullptr));
  } else if (name_is(name, {"gboolean"}) && G_VALUE_HOLDS_BOOLEAN(v)) {
    g_value_set_boolean(v, text == "true");
  } else if (name_is(name, {"genum", "GBlob", "GBinary"}) && G_VALUE_HOLDS_STRING(v)) {
    g_value_set_string(v, s);
  } else if (name_is(name, {"GTime"}) && G_VALUE_HOLDS_BOXED(v)) {
    // Starts at zero, so fields that the text lacks stay zero: "12:30" gives 12:30:00.
    struct tm tm {};
    std::sscanf(s, "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
    g_value_set_boxed(v, &tm);
  } else if (name_is(name, {"GDate"}) && G_VALUE_HOLDS_BOXED(v)) {
    // A cleared date: the text is not read.
    GDate* date = g_date_new();
    g_value_take_boxed(v, date);
  } else if (name_is(name, {"GDateTime"}) && G_VALUE_HOLDS_BOXED(v)) {
    GTimeZone* utc = g_time_zone_new_utc();
    // The value takes over the new date. UTC applies to a text without an offset of its own, and a
    // text that cannot be parsed leaves the value holding null.
    g_value_take_boxed(v, g_date_time_new_from_iso8601(s, utc));
    g_time_zone_unref(utc);
  } else if (name_is(name, {"GNull"})) {
    g_value_reset(v);
  }
  return result;
}

// Reads the signed integer types alone. Unsigned, enumeration and floating values give nothing, so
// a caller can tell "not a signed integer" from zero.
std::optional<std::int64_t> DatabaseHelper::glib_value_to_int64(const Glib::ValueBase& value) {
  const GValue* v = value.gobj();
  if (!G_IS_VALUE(v)) return std::nullopt;
  if (G_VALUE_HOLDS_INT64(v)) return g_value_get_int64(v);
  if (G_VALUE_HOLDS_LONG(v)) return g_value_get_long(v);
  if (G_VALUE_HOLDS_INT(v)) return g_value_get_int(v);
  if (G_VALUE_HOLDS_CHAR(v)) return g_value_get_schar(v);
  return std::nullopt;
}

// The unsigned counterpart of glib_value_to_int64; a signed value gives nothing even when it is
// positive. An enumeration of -1 comes out as 4294967295.
std::optional<std::uint64_t> DatabaseHelper::glib_value_to_uint64(const Glib::ValueBase& value) {
  const GValue* v = value.gobj();
  if (!G_IS_VALUE(v)) return std::nullopt;
  if (G_VALUE_HOLDS_UINT64(v)) return g_value_get_uint64(v);
  if (G_VALUE_HOLDS_ULONG(v)) return g_value_get_ulong(v);
  if (G_VALUE_HOLDS_UINT(v)) return g_value_get_uint(v);
  // An enumeration's int is taken as its 32 bits, zero-extended.
  if (G_VALUE_HOLDS_ENUM(v)) return static_cast<guint32>(g_value_get_enum(v));
  if (G_VALUE_HOLDS_UCHAR(v)) return g_value_get_uchar(v);
  return std::nullopt;
}

// Tries the floating types first, then the signed and the unsigned integers through the two
// functions above. Integers beyond 2^53 may lose their low digits in the double.
std::optional<double> DatabaseHelper::glib_value_to_double(const Glib::ValueBase& value) {
  const GValue* v = value.gobj();
  if (!G_IS_VALUE(v)) return std::nullopt;
  if (G_VALUE_HOLDS_DOUBLE(v)) return g_value_get_double(v);
  if (G_VALUE_HOLDS_FLOAT(v)) return g_value_get_float(v);
  if (auto i = glib_value_to_int64(value)) return static_cast<double>(*i);
  if (auto u = glib_value_to_uint64(value)) return static_cast<double>(*u);
  return std::nullopt;
}

// ---- sizes -------------------------------------------------------------------------------------

std::string DatabaseHelper::format_size(std::uint64_t bytes) {
  // Sizes count in thousands, not 1024, and the rest is cut off: 1000 gives "1000 Byte", 1999
  // gives "1 KB" and 1234567890 gives "1,234,567 KB".
  if (bytes <= 1000) return printf_text("%" G_GUINT64_FORMAT " Byte", bytes);
  std::string digits = printf_text("%" G_GUINT64_FORMAT, bytes / 1000);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. The test on i
    // keeps one from leading a text such as "123".
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " KB";
}

std::string DatabaseHelper::summary(const model::data::ValueBinary& value) {
  std::string_view bytes = value.get_bytes();
  if (bytes.empty()) return {};
  // Text ends at the first NUL; without one, find gives npos and substr keeps everything. What
  // follows the NUL has no part in the UTF-8 check, so "abc", NUL, 0xFF is shown as "abc".
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  // The type is guessed from all the bytes, including those after a NUL, and the size counts them
  // all too.
  auto type = FileTypeHelper::get_singleton().guess_file_type(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return type + "(" + format_size(bytes.size()) + ")";
}

bool DatabaseHelper::update_schema_with_model(model::meta::MetaTable& table, const model::data::TableModel& model) {
  const auto& columns = model.get_columns();
  for (const auto& column : columns) table.new_column(column->get_name(), static_cast<int>(column->get_data_type()));
  // Compares totals after the additions, not the columns one by one.
  return table.get_columns().size() == columns.size();
}

// Moves an amount up to the largest unit in which it is still at least one, dropping the fraction.
// For 5000 "KB", k = 1 fails because 5000 is not below 1024; k = 2 succeeds because it is below
// 1048576, which gives 5000 / 1024 = 4 and "MB".
std::pair<std::uint64_t, std::string> DatabaseHelper::match_unit_max(std::uint64_t amount, const std::string& unit) {
  const std::size_t base = unit_index(unit);
  for (std::size_t k = 1; base + k < SIZE_UNITS.size(); ++k) {
    auto limit = power_of_1024(k);
    // At k = 7 there is no limit in 64 bits, so that step takes whatever amount is left. The
    // divisor is one power lower and therefore exists.
    if (!limit || amount < *limit) return {amount / *power_of_1024(k - 1), SIZE_UNITS[base + k - 1]};
  }
  return {0, "B"};
}

std::uint64_t DatabaseHelper::convert_with_unit(std::uint64_t amount, const std::string& old_unit,
                                                const std::string& new_unit) {
  // One unit step is ten bits, so the conversion is a shift by the difference of the two
  // exponents.
  const std::size_t e_old = unit_index(old_unit) * 10;
  const std::size_t e_new = unit_index(new_unit) * 10;
  // Going to a larger unit drops the fraction: 1536 "KB" is 1 "MB". From "B" to "ZB" the shift
  // would be 70 bits, which is undefined for a 64-bit number, so the result is set to 0.
  if (e_new > e_old) return e_new - e_old >= 64 ? 0 : amount >> (e_new - e_old);
  // Multiplying wraps as unsigned arithmetic does.
  return e_old - e_new >= 64 ? 0 : amount << (e_old - e_new);
}

// ---- SQL text ----------------------------------------------------------------------------------

std::string DatabaseHelper::quote_string(std::string_view text, bool no_backslash_escapes) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (char c : text) {
    // A doubled quote means one quote in either session mode.
    if (c == '\'') {
      quoted += "''";
      continue;
    }
    // In this session mode a backslash is an ordinary character, and an escape would be stored as
    // two characters. The quote is therefore handled before this test and the rest passes
    // unchanged.
    if (no_backslash_escapes) {
      quoted += c;
      continue;
    }
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '"': quoted += "\\\""; break;
      case '\0': quoted += "\\0"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\x1a': quoted += "\\Z"; break;
      default: quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// Rounds the number to a float and writes that float with the digits of a double: "0.1" gives
// "0.10000000149011612". compared_literal needs this form.
std::optional<std::string> DatabaseHelper::float_as_double(std::string_view text) {
  if (!is_number(text)) return std::nullopt;
  // The copy supplies the terminating NUL that the parser needs and a string_view does not
  // promise.
  const double value = g_ascii_strtod(std::string(text).c_str(), nullptr);
  const float stored = static_cast<float>(value);
  // A number beyond the float range, such as "1e39", becomes infinite here and has no text.
  if (!std::isfinite(stored)) return std::nullopt;
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(stored));
  if (error != std::errc()) return std::nullopt;
  return std::string(buffer, end);
}

namespace {

enum class Rounding { NEAREST, TOWARD_ZERO, AWAY_FROM_ZERO };

// `value` to `places` significant digits, as a text strtod reads ("d.ddde+x"); the sign is left out.
std::string significant(double value, int places, Rounding rounding) {
  char buffer[64];
  // More digits than any double needs to be told apart from its neighbours at `places` digits.
  std::snprintf(buffer, sizeof buffer, "%.40e", std::fabs(value));
  const std::string text(buffer);
  const auto e = text.find('e');
  // Joins the digits on both sides of the decimal point, 41 in all, so places has to stay below 41
  // for rest to hold a digit. The callers go up to 17.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  int exponent = std::atoi(text.c_str() + e + 1);
  const std::string rest = digits.substr(static_cast<std::size_t>(places));
  digits.resize(static_cast<std::size_t>(places));
  const bool dropped = rest.find_first_not_of('0') != std::string::npos;
  // Nearest looks at the first dropped digit alone, away from zero moves up when any dropped digit
  // is not 0, and toward zero just cuts. 1.25 to two places gives 1.3, 1.3 and 1.2 in that order.
  const bool up = rounding == Rounding::AWAY_FROM_ZERO ? dropped : rounding == Rounding::NEAREST && rest[0] >= '5';
  if (up) {
    // Carries through trailing nines. 9.99 to two places has the digits "99"; both turn to 0, a 1
    // goes in front, the last 0 is removed to keep two digits, and the exponent grows by one:
    // "1.0e1".
    std::size_t at = digits.size();
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[at - 1];
    }
  }
  // With one place nothing follows the point, as in "3.e5", which strtod still reads.
  return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
}

// The shortest text of `value`, as std::to_chars writes it.
template <class T> std::optional<std::string> shortest_text(T value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return std::nullopt;
  return std::string(buffer, end);
}

// The shortest text that reads back as `stored` through a column that takes a number when `takes`
// says so (its range up to `bound`, its rounding), and of those the nearest to the float: nullopt
// when no text of up to 17 digits does.
std::optional<std::string> shortest_taken(float stored, double bound, const std::function<bool(double)>& takes) {
  const double exact = stored;
  // The numbers that round to the float lie halfway to its neighbours; the column's bound cuts them.
  const double low = (exact + std::nextafter(stored, -INFINITY)) / 2;
  // At FLT_MAX the next float is infinite, so this end is infinite too and the loop below skips
  // it.
  const double high = (exact + std::nextafter(stored, INFINITY)) / 2;
  // significant leaves the sign out, so it is remembered here and put back before each candidate
  // is parsed.
  const bool negative = std::signbit(stored);
  // Fewest digits first, so the first length with an accepted candidate wins. Beyond 17 digits
  // nothing is gained, since 17 are enough to tell any two doubles apart.
  for (int places = 1; places <= 17; ++places) {
    std::optional<double> best;
    // Rounding the float itself can step outside the accepted range even when a number of the same
    // length lies inside it. Rounding the ends of the range and the bound in each direction finds
    // those numbers as well.
    for (double target : {exact, low, high, negative ? -bound : bound}) {
      if (!std::isfinite(target)) continue;
      for (Rounding rounding : {Rounding::NEAREST, Rounding::TOWARD_ZERO, Rounding::AWAY_FROM_ZERO}) {
        const std::string text = (negative ? "-" : "") + significant(target, places, rounding);
        const double value = g_ascii_strtod(text.c_str(), nullptr);
        // A rounded candidate may lie past an end or the bound, so each one is tested as the
        // double that its text reads as.
        if (!takes(value)) continue;
        // Among candidates of one length the nearest to the float wins; on a tie the first one
        // found stays.
        if (!best || std::fabs(value - exact) < std::fabs(*best - exact)) best = value;
      }
    }
    if (best) return shortest_text(*best);
  }
  return std::nullopt;
}

// Whether a FLOAT column declared so stores `value` as the float `stored`.
bool stores_as(double value, float stored, std::int64_t digits, int scale) {
  // No result from stored_floating counts as a number that the column does not store.
  auto kept = model::data::stored_floating(model::data::DataType::FLOAT, value, digits, scale);
  return kept && static_cast<float>(*kept) == stored;
}

// The power of ten at or below a positive `value`.
double decade_of(double value) {
  // The logarithm is inexact near a power of ten and its floor can be one off, so the two tests
  // below correct it either way: 250 gives 100, and 1000 gives 1000 even if the floor came out as
  // 2. Zero must not get here, because its logarithm is minus infinity.
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  // Parsing "1e<n>" gives the double nearest to the power.
  auto power = [](int n) { return g_ascii_strtod(("1e" + std::to_string(n)).c_str(), nullptr); };
  if (power(exponent) > value) --exponent;
  if (power(exponent + 1) <= value) ++exponent;
  return power(exponent);
}

}  // namespace

// Gives a short text for a FLOAT whose column declaration is not known, so the bound has to be
// inferred from the number itself. Nothing comes back for a text that is no number or overflows a
// float.
std::optional<std::string> DatabaseHelper::float_text(std::string_view text) {
  if (!is_number(text)) return std::nullopt;
  const double given = g_ascii_strtod(std::string(text).c_str(), nullptr);
  const float stored = static_cast<float>(given);
  if (!std::isfinite(stored)) return std::nullopt;
  auto shortest = shortest_text(stored);
  if (!shortest) return std::nullopt;
  // The shortest text of a float may lie above the float once it is read as a double. For FLT_MAX
  // it is 3.4028235e+38, which is over the limit; the search below finds 3.4028234e+38, which is
  // under it and still rounds to FLT_MAX.
  const double written = g_ascii_strtod(shortest->c_str(), nullptr);
  // Shortened upwards, a text may pass the column's bound though the float and the given text did
  // not: FLT_MAX, or the power of ten past a FLOAT(M,D)'s 99...9 (10^(M-D), one or more). Then no
  // text goes further from zero than the float or the given text.
  const double near = std::min(std::fabs(given), std::fabs(static_cast<double>(stored)));
  double bound = FLT_MAX;
  // The text went further from zero than both numbers. "9999999.9" rounds to the float 10000000,
  // whose text reads as 1e7, and near is 9999999.9. The decade 1e7 lies above near, so near
  // becomes the bound and the search returns "9999999.9" instead of "1e+07".
  if (std::fabs(written) > near) {
    const double decade = decade_of(std::fabs(written));
    if (decade >= 1 && near < decade) bound = near;
  }
  if (std::fabs(written) <= bound) return shortest;
  if (auto taken = shortest_taken(stored, bound, [&](double value) {
        return std::fabs(value) <= bound && static_cast<float>(value) == stored;
      }))
    return taken;
  // When the search finds nothing, the shortest text stands, though it lies past the bound.
  return shortest;
}

// The form for a column whose digits and scale are known: stores_as tests a candidate against that
// declaration, so no bound has to be inferred from the text.
std::optional<std::string> DatabaseHelper::float_text(std::string_view text, std::int64_t digits, int scale) {
  if (!is_number(text)) return std::nullopt;
  const float stored = static_cast<float>(g_ascii_strtod(std::string(text).c_str(), nullptr));
  if (!std::isfinite(stored)) return std::nullopt;
  auto shortest = shortest_text(stored);
  // The plain shortest text is kept when the column stores it as the same float; the search runs
  // only when it does not.
  if (!shortest || stores_as(g_ascii_strtod(shortest->c_str(), nullptr), stored, digits, scale)) return shortest;
  const double bound = model::data::largest_floating(model::data::DataType::FLOAT, digits, scale);
  if (auto taken = shortest_taken(stored, bound, [&](double value) { return stores_as(value, stored, digits, scale); }))
    return taken;
  return shortest;
}

namespace {

std::string hex_of(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // The cast matters where char is signed: a byte such as 0xFF would otherwise be negative and
    // index before the table.
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

}  // namespace

// Chooses the literal's form by type. The quote function comes from the caller, so the escaping
// can follow the session's mode without this function knowing it.
std::string DatabaseHelper::value_literal(model::data::DataType type, std::string_view text, const Quote& quote) {
  using model::data::DataType;
  switch (type) {
    // Raw text goes into the statement unquoted and unchecked.
    case DataType::RAW: return std::string(text);
    case DataType::BIT:
      if (auto number = model::data::bit_text::read(text)) return model::data::bit_text::literal(*number);
      return quote(text);
    case DataType::BINARY:
    case DataType::LARGE_BINARY:
    // An even run of hex digits is taken as already encoded: "4142" gives X'4142', the two bytes
    // "AB". Other text is encoded byte by byte, so "xyz" gives X'78797A'. Empty text counts as hex
    // and gives X''.
    case DataType::VECTOR: return "X'" + (is_hex(text) ? std::string(text) : hex_of(text)) + "'";
    case DataType::GEOMETRY:
    case DataType::GEOGRAPHY: {
      // Empty text also passes is_hex, so it is excluded here and goes on to the parse below.
      if (!text.empty() && is_hex(text)) return "X'" + std::string(text) + "'";
      // Text the server cannot read goes as a string, which it refuses as a geometry with an error;
      // its ST_GeomFromText would store NULL without one.
      if (!model::data::ValueSpatial::parse(text)) return quote(text);
      const auto split = model::data::ValueSpatial::split_text(text);
      const std::string wkt = "ST_GeomFromText(" + quote(split.wkt);
      // A reference system of 0 is what the function assumes without a second argument, so it is
      // left out.
      return *split.srid == 0 ? wkt + ")" : wkt + ", " + std::to_string(*split.srid) + ")";
    }
    case DataType::FLOAT:
      // Text that is no number, or is too large for a float, goes on to the common rule below:
      // "1e39" goes in bare as typed and "abc" is quoted.
      if (auto shortest = float_text(text)) return *shortest;
      break;
    default: break;
  }
  return goes_in_bare(type, text) ? std::string(text) : quote(text);
}

std::string DatabaseHelper::compared_literal(model::data::DataType type, std::string_view text, const Quote& quote) {
  // The server compares a FLOAT as a DOUBLE: 0.1 finds no FLOAT 0.1, 0.10000000149011612 does.
  if (type == model::data::DataType::FLOAT)
    if (auto exact = float_as_double(text)) return *exact;
  // Other types, and FLOAT text with no finite float value, are written as they would be for
  // storing.
  return value_literal(type, text, quote);
}

// A spatial value that has bytes is given as hex, which value_literal then wraps as X'...' for a
// geometry type, so the bytes do not pass through a text form. Other values use their own text.
std::string DatabaseHelper::literal_text(const model::data::ValueObject& value) {
  if (auto* spatial = dynamic_cast<const model::data::ValueSpatial*>(&value))
    if (!spatial->get_bytes().empty()) return hex_of(spatial->get_bytes());
  return value.to_string();
}

model::data::DataType DatabaseHelper::value_type_of(const model::meta::MetaColumn& column) {
  // The raw type name decides before the type code does, in upper or lower case.
  if (g_ascii_strcasecmp(column.get_raw_type().c_str(), "bit") == 0) return model::data::DataType::BIT;
  return static_cast<model::data::DataType>(column.get_data_type());
}

bool DatabaseHelper::is_generated(const model::meta::MetaColumn& column) {
  return column.get_is_virtual() || column.get_is_generated_always();
}

std::string DatabaseHelper::format_sql_value(model::data::DataType type, const model::data::ValueObject& value,
                                             bool no_backslash_escapes) {
  // Null comes first, as a bare word that the condition builder recognises and turns into IS NULL.
  if (value.get_is_null()) return "NULL";
  // Bytes are written by their own kind: a column's code may not tell BIT from other bytes.
  if (dynamic_cast<const model::data::ValueBinary*>(&value)) type = value.get_data_type();
  // Carries the session's backslash mode to each string that value_literal quotes.
  return value_literal(type, literal_text(value), [no_backslash_escapes](std::string_view text) {
    return quote_string(text, no_backslash_escapes);
  });
}

// Accepts a whole decimal numeral with optional sign, fraction and exponent: "+1.5e3", ".5" and
// "5." pass, while ".", "1e", " 1", "0x1F" and "nan" do not. goes_in_bare relies on it to decide
// what may stand in SQL without quotes, so loosening it lets other text into statements.
bool DatabaseHelper::is_number(std::string_view text) {
  std::size_t i = 0;
  // Advances the shared position over a run of digits and returns its length, which lets the
  // caller see an empty run.
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && g_ascii_isdigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough, but there must be at least one.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over makes the text no number, so "1 OR 1" fails at the space.
  return i == text.size();
}

// Empty text passes, as it has an even length and no character that fails. value_literal depends
// on this for empty binary values.
bool DatabaseHelper::is_hex(std::string_view text) {
  return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isxdigit(c); });
}

bool DatabaseHelper::goes_in_bare(model::data::DataType type, std::string_view text) {
  using model::data::DataType;
  // Compared with their lengths: a text with a NUL byte after "true" is no boolean word.
  auto is_word = [text](std::string_view word) {
    return text.size() == word.size() && g_ascii_strncasecmp(text.data(), word.data(), word.size()) == 0;
  };
  switch (type) {
    case DataType::BOOLEAN:
      // A boolean that is neither word falls through to the number test: "1" goes in bare, "yes"
      // is quoted.
      if (is_word("true") || is_word("false")) return true;
      [[fallthrough]];
    case DataType::TINYINT:
    case DataType::SMALLINT:
    case DataType::INT:
    case DataType::BIGINT:
    case DataType::UTINYINT:
    case DataType::USMALLINT:
    case DataType::UINT:
    case DataType::UBIGINT:
    case DataType::DECIMAL:
    case DataType::FLOAT:
    case DataType::DOUBLE:
      // Only a number goes in bare; anything else typed into a numeric column is a string.
      return is_number(text);
    default: return false;
  }
}

std::string DatabaseHelper::quote_identifier(std::string_view name, char quote) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += quote;
  for (char c : name) {
    quoted += c;
    // A quote character inside the name is doubled so that it does not end the identifier: a`b
    // becomes `a``b` with backticks.
    if (c == quote) quoted += quote;
  }
  quoted += quote;
  return quoted;
}

std::string DatabaseHelper::make_fullname_mysql(const std::string& username) {
  // Host names never hold "@", user names may.
  auto at = username.rfind('@');
  // Without a host the whole text is one quoted name. Otherwise the last "@" splits it: a@b@host
  // gives 'a@b'@'host'.
  if (at == std::string::npos) return quote_string(username);
  return quote_string(std::string_view(username).substr(0, at)) + "@" +
         quote_string(std::string_view(username).substr(at + 1));
}

std::string DatabaseHelper::format_object_name(const std::string& schema, const std::string& object) {
  // Without a schema the name stays unqualified, so the server looks for it in the session's
  // current database.
  if (schema.empty()) return quote_identifier(object);
  return quote_identifier(schema) + "." + quote_identifier(object);
}

// Builds, for example, UPDATE `s`.`t` SET `a`=1 WHERE `id`=7; from column names and finished
// literals. A failed check logs a critical and returns an empty string, which callers must not
// take for a statement. Values beyond the number of columns are ignored.
std::string DatabaseHelper::build_sql_update(const std::string& schema, const std::string& table,
                                             const std::vector<std::string>& columns,
                                             const std::vector<std::string>& values,
                                             const std::vector<std::string>& condition_columns,
                                             const std::vector<std::string>& condition_values) {
  g_return_val_if_fail(!columns.empty() && values.size() >= columns.size(), std::string());
  // Never every row of a table for want of a condition.
  g_return_val_if_fail(!condition_columns.empty(), std::string());
  g_return_val_if_fail(condition_values.size() >= condition_columns.size(), std::string());
  return "UPDATE " + format_object_name(schema, table) + " SET " + join_pairs(columns, values, ", ") + " WHERE " +
         join_conditions(condition_columns, condition_values) + ";";
}

std::string DatabaseHelper::build_sql_insert(const std::string& schema, const std::string& table,
                                             const std::vector<std::string>& columns,
                                             const std::vector<std::string>& values) {
  // At least one column is required, and each needs a value, since the loop below reads values by
  // column index.
  g_return_val_if_fail(!columns.empty() && values.size() >= columns.size(), std::string());
  std::string sql = "INSERT INTO " + format_object_name(schema, table) + "(" + join_names(columns) + ") VALUES(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += values[i];
  }
  return sql + ");";
}

std::string DatabaseHelper::build_sql_delete(const std::string& schema, const std::string& table,
                                             const std::vector<std::string>& condition_columns,
                                             const std::vector<std::string>& condition_values) {
  // As for an update, a missing condition gives an empty string and not a statement that would
  // clear the table.
  g_return_val_if_fail(!condition_columns.empty(), std::string());
  g_return_val_if_fail(condition_values.size() >= condition_columns.size(), std::string());
  return "DELETE FROM " + format_object_name(schema, table) + " WHERE " +
         join_conditions(condition_columns, condition_values) + ";";
}

}  // namespace orvandel::vossa::helpers
