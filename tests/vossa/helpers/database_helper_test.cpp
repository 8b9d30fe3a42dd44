/*
 * Checks how DatabaseHelper turns database values into display text and SQL, and text back into
 * values, mostly by running tables of inputs against exact expected strings. The first tests work
 * on GLib values, which value_of builds and glib_value_to_text shows again. Later ones go from
 * single pieces (quoted strings, numbers, identifiers) up to whole statements, whose builders
 * splice in literals that are already formatted. Binary summaries and the copying of a model's
 * columns into a table schema come last. Each test builds its own inputs, so their order does not
 * matter.
 */
#include "vossa/helpers/database_helper.hpp"

#include <limits>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/resources.hpp"

namespace orvandel::vossa::helpers::database_helper_test {
namespace {

// Builds a GValue of the given type and lets the callback fill it through the C pointer. A
// callback that does nothing leaves GLib's default for the type, which several cases rely on: a
// null string, FALSE, or a null boxed pointer.
template <class Set> Glib::ValueBase value_of(GType type, Set set) {
  Glib::ValueBase value;
  value.init(type);
  set(value.gobj());
  return value;
}

TEST(DatabaseHelper, ValueToText) {
  // These objects stay owned by the test: g_value_set_boxed stores its own copy or reference, so
  // the originals are released at the end. Only the cleared date is handed over to its value,
  // through g_value_take_boxed.
  GDate* date = g_date_new_dmy(9, G_DATE_MARCH, 2024);
  GTimeZone* zone = g_time_zone_new_identifier("+02:00");
  // Converted to UTC, this time would read 05:05:03, so the expected 07:05:03 proves that the text
  // keeps the value's own zone.
  GDateTime* date_time = g_date_time_new(zone, 2024, 3, 9, 7, 5, 3);
  const char* strv[] = {"a", "b", nullptr};
  struct Case {
    const char* name;
    Glib::ValueBase value;
    std::string text;
  };
  // The integer cases sit at the ends of their ranges, where a detour through a narrower or
  // differently signed type would change the digits. 0.1 comes out with 17 significant digits,
  // enough to read back the same double. A plain date is not zero-padded (2024-3-9) while a
  // date-time is, and a date without a valid day counts as null.
  const Case cases[] = {
      {"string", value_of(G_TYPE_STRING, [](GValue* v) { g_value_set_string(v, "abc"); }), "abc"},
      {"null string", value_of(G_TYPE_STRING, [](GValue*) {}), "<null>"},
      {"true", value_of(G_TYPE_BOOLEAN, [](GValue* v) { g_value_set_boolean(v, TRUE); }), "TRUE"},
      {"false", value_of(G_TYPE_BOOLEAN, [](GValue*) {}), "FALSE"},
      {"int", value_of(G_TYPE_INT, [](GValue* v) { g_value_set_int(v, -5); }), "-5"},
      {"char", value_of(G_TYPE_CHAR, [](GValue* v) { g_value_set_schar(v, -128); }), "-128"},
      {"uchar", value_of(G_TYPE_UCHAR, [](GValue* v) { g_value_set_uchar(v, 255); }), "255"},
      {"uint", value_of(G_TYPE_UINT, [](GValue* v) { g_value_set_uint(v, 4000000000u); }), "4000000000"},
      {"long", value_of(G_TYPE_LONG, [](GValue* v) { g_value_set_long(v, std::numeric_limits<long>::min()); }),
       std::to_string(std::numeric_limits<long>::min())},
      {"ulong", value_of(G_TYPE_ULONG, [](GValue* v) { g_value_set_ulong(v, ~0ul); }), std::to_string(~0ul)},
      {"int64", value_of(G_TYPE_INT64, [](GValue* v) { g_value_set_int64(v, G_MININT64); }), "-9223372036854775808"},
      {"uint64", value_of(G_TYPE_UINT64, [](GValue* v) { g_value_set_uint64(v, G_MAXUINT64); }),
       "18446744073709551615"},
      {"float", value_of(G_TYPE_FLOAT, [](GValue* v) { g_value_set_float(v, 1.5f); }), "1.5"},
      {"double", value_of(G_TYPE_DOUBLE, [](GValue* v) { g_value_set_double(v, 0.1); }), "0.10000000000000001"},
      {"date", value_of(G_TYPE_DATE, [date](GValue* v) { g_value_set_boxed(v, date); }), "2024-3-9"},
      {"cleared date", value_of(G_TYPE_DATE, [](GValue* v) { g_value_take_boxed(v, g_date_new()); }), "<null>"},
      {"null date", value_of(G_TYPE_DATE, [](GValue*) {}), "<null>"},
      {"date-time in its own zone",
       value_of(G_TYPE_DATE_TIME, [date_time](GValue* v) { g_value_set_boxed(v, date_time); }), "2024-03-09 07:05:03"},
      {"null date-time", value_of(G_TYPE_DATE_TIME, [](GValue*) {}), "<null>"},
      {"any other type", value_of(G_TYPE_STRV, [&strv](GValue* v) { g_value_set_boxed(v, strv); }),
       [&] {
         // Types without a rule of their own fall back to GLib's description, so the expected text
         // is computed with the same GLib call instead of being spelled out here. The result is
         // copied into a std::string before the C string is freed.
         GValue v = G_VALUE_INIT;
         g_value_init(&v, G_TYPE_STRV);
         g_value_set_boxed(&v, strv);
         gchar* text = g_strdup_value_contents(&v);
         std::string result = text;
         g_free(text);
         g_value_unset(&v);
         return result;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(DatabaseHelper::glib_value_to_text(c.value, "<null>"), c.text) << c.name;
  // A value that was never initialised with a type also yields the null text, and that text is
  // whatever the caller passes.
  EXPECT_EQ(DatabaseHelper::glib_value_to_text(Glib::ValueBase(), "<none>"), "<none>");
  g_date_time_unref(date_time);
  g_time_zone_unref(zone);
  g_date_free(date);
}

TEST(DatabaseHelper, TextToValue) {
  struct Case {
    GType type;
    const char* text;
    std::string expected;  // as glib_value_to_text shows it
  };
  // Parsing never reports an error; odd text still gives a value. Only lower-case "true" is TRUE.
  // INT reads leading decimal digits, so "0x10" stops at the x and gives 0, while INT64 also takes
  // hexadecimal and octal (16, and 8 for "010"). Numbers too wide for the type keep their low
  // bits: 300 as CHAR is 300 - 256 = 44, and 4294967297 as UINT is 2^32 + 1, hence 1. DATE text is
  // not parsed at all and gives null.
  const Case cases[] = {
      {G_TYPE_STRING, "it's", "it's"},
      {G_TYPE_BOOLEAN, "true", "TRUE"},
      {G_TYPE_BOOLEAN, "TRUE", "FALSE"},
      {G_TYPE_BOOLEAN, "1", "FALSE"},
      {G_TYPE_INT, "12abc", "12"},
      {G_TYPE_INT, "abc", "0"},
      {G_TYPE_INT, " -7", "-7"},
      {G_TYPE_INT, "0x10", "0"},
      {G_TYPE_CHAR, "300", "44"},
      {G_TYPE_INT64, "0x10", "16"},
      {G_TYPE_INT64, "010", "8"},
      {G_TYPE_INT64, "-9223372036854775808", "-9223372036854775808"},
      {G_TYPE_LONG, "0x7fffffffffffffff", "9223372036854775807"},
      {G_TYPE_UCHAR, "0x1ff", "255"},
      {G_TYPE_UINT, "4294967297", "1"},
      {G_TYPE_ULONG, "18446744073709551615", "18446744073709551615"},
      {G_TYPE_UINT64, "0xffffffffffffffff", "18446744073709551615"},
      {G_TYPE_DOUBLE, "2.5e3", "2500"},
      {G_TYPE_FLOAT, "0.25", "0.25"},
      {G_TYPE_DATE_TIME, "2024-01-02T03:04:05", "2024-01-02 03:04:05"},
      {G_TYPE_DATE_TIME, "2024-01-02T03:04:05+02:00", "2024-01-02 03:04:05"},
      {G_TYPE_DATE_TIME, "not a date", "<null>"},
      {G_TYPE_DATE, "2024-1-2", "<null>"},
      {G_TYPE_STRV, "a", "NULL"},
  };
  for (const auto& c : cases) {
    auto value = DatabaseHelper::string_to_glib_value(c.type, c.text);
    // The value must carry the requested type even when the text made no sense. This is an ASSERT
    // because the text comparison below means nothing for a value of another type.
    ASSERT_EQ(G_VALUE_TYPE(value.gobj()), c.type);
    EXPECT_EQ(DatabaseHelper::glib_value_to_text(value, "<null>"), c.expected) << g_type_name(c.type) << " " << c.text;
  }
  // A text without zone is UTC.
  auto utc = DatabaseHelper::string_to_glib_value(G_TYPE_DATE_TIME, "2024-01-02T03:04:05");
  // The text form shows only the clock time, which is 03:04:05 with or without an offset, so the
  // zone has to be read from the stored date-time itself.
  EXPECT_EQ(g_date_time_get_utc_offset(static_cast<GDateTime*>(g_value_get_boxed(utc.gobj()))), 0);
}

// The value's type, not its size, decides which integer reading works: signed types answer only to
// int64 and unsigned ones only to uint64, while the double reading takes both. So a UCHAR of 200
// gives no int64 although 200 would fit. Callers have to be ready for nullopt and try the other
// reading.
TEST(DatabaseHelper, ValuesAsNumbers) {
  auto u63 = value_of(G_TYPE_UINT64, [](GValue* v) { g_value_set_uint64(v, 1ull << 63); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_uint64(u63), 1ull << 63);
  EXPECT_EQ(DatabaseHelper::glib_value_to_int64(u63), std::nullopt);
  // 2^63 is a power of two, so the double holds it exactly and the comparison needs no tolerance.
  EXPECT_EQ(DatabaseHelper::glib_value_to_double(u63), 9223372036854775808.0);

  auto minus = value_of(G_TYPE_CHAR, [](GValue* v) { g_value_set_schar(v, -3); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_int64(minus), -3);
  EXPECT_EQ(DatabaseHelper::glib_value_to_uint64(minus), std::nullopt);
  EXPECT_EQ(DatabaseHelper::glib_value_to_double(minus), -3.0);

  auto uchar = value_of(G_TYPE_UCHAR, [](GValue* v) { g_value_set_uchar(v, 200); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_uint64(uchar), 200u);
  EXPECT_EQ(DatabaseHelper::glib_value_to_int64(uchar), std::nullopt);

  // An enumeration is read as its numeric value, through the unsigned path.
  auto enumeration = value_of(G_TYPE_FILE_TYPE, [](GValue* v) { g_value_set_enum(v, G_FILE_TYPE_DIRECTORY); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_uint64(enumeration), static_cast<std::uint64_t>(G_FILE_TYPE_DIRECTORY));
  EXPECT_EQ(DatabaseHelper::glib_value_to_double(enumeration), static_cast<double>(G_FILE_TYPE_DIRECTORY));

  auto real = value_of(G_TYPE_FLOAT, [](GValue* v) { g_value_set_float(v, 0.5f); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_double(real), 0.5);
  // A fraction is not truncated to 0; a floating-point value has no integer reading at all.
  EXPECT_EQ(DatabaseHelper::glib_value_to_int64(real), std::nullopt);

  // Text that looks like a number is still text: none of the three readings parses "5".
  auto text = value_of(G_TYPE_STRING, [](GValue* v) { g_value_set_string(v, "5"); });
  EXPECT_EQ(DatabaseHelper::glib_value_to_int64(text), std::nullopt);
  EXPECT_EQ(DatabaseHelper::glib_value_to_uint64(text), std::nullopt);
  EXPECT_EQ(DatabaseHelper::glib_value_to_double(text), std::nullopt);
}

TEST(DatabaseHelper, Sizes) {
  struct SizeCase {
    std::uint64_t bytes;
    const char* text;
  };
  // Sizes up to and including 1000 stay in bytes; above that they are divided by 1000 and
  // truncated, so 1001 and 1999 both show 1 KB. KB is the largest unit used, and big counts are
  // grouped by thousands instead: 1234567 gives 1,234 KB.
  for (const auto& c :
       {SizeCase{0, "0 Byte"}, SizeCase{1000, "1000 Byte"}, SizeCase{1001, "1 KB"}, SizeCase{1999, "1 KB"},
        SizeCase{999999, "999 KB"}, SizeCase{1234567, "1,234 KB"}, SizeCase{999999999, "999,999 KB"},
        SizeCase{1000000000000, "1,000,000,000 KB"}, SizeCase{G_MAXUINT64, "18,446,744,073,709,551 KB"}})
    EXPECT_EQ(DatabaseHelper::format_size(c.bytes), c.text) << c.bytes;

  struct UnitCase {
    std::uint64_t amount;
    const char* unit;
    std::uint64_t result;
    const char* result_unit;
  };
  // Here the step is 1024, with truncation at each unit: 5000 B is 4 KB, and the largest uint64
  // ends at 15 EB. Units are case-sensitive and unknown ones count as bytes, so 5000 "kb" gives 4
  // KB, where real KB would have given 4 MB. ZB is the last usable unit; YB, or an amount that
  // would have to climb to it, gives 0 B.
  for (const auto& c : {UnitCase{500, "B", 500, "B"}, UnitCase{5000, "B", 4, "KB"}, UnitCase{1048576, "B", 1, "MB"},
                        UnitCase{3, "MB", 3, "MB"}, UnitCase{2048, "MB", 2, "GB"}, UnitCase{1ull << 40, "B", 1, "TB"},
                        UnitCase{G_MAXUINT64, "B", 15, "EB"}, UnitCase{5, "YB", 0, "B"}, UnitCase{5, "ZB", 5, "ZB"},
                        UnitCase{5000, "ZB", 0, "B"}, UnitCase{5000, "XX", 4, "KB"}, UnitCase{5000, "kb", 4, "KB"}})
    EXPECT_EQ(DatabaseHelper::match_unit_max(c.amount, c.unit), std::make_pair(c.result, std::string(c.result_unit)))
        << c.amount << " " << c.unit;

  struct ConvertCase {
    std::uint64_t amount;
    const char* from;
    const char* to;
    std::uint64_t result;
  };
  // Conversion truncates (1536 KB is 1 MB) and an unknown unit again counts as bytes. Zero also
  // stands for results that cannot be given: anything from YB, and 16 EB in bytes, which is 2^64
  // and so one more than a uint64 can hold.
  for (const auto& c :
       {ConvertCase{1, "TB", "B", 1ull << 40}, ConvertCase{1536, "KB", "MB", 1}, ConvertCase{7, "XX", "B", 7},
        ConvertCase{7, "GB", "GB", 7}, ConvertCase{5, "B", "YB", 0}, ConvertCase{1, "YB", "B", 0},
        ConvertCase{3, "EB", "KB", 3ull << 50}, ConvertCase{16, "EB", "B", 0}})
    EXPECT_EQ(DatabaseHelper::convert_with_unit(c.amount, c.from, c.to), c.result) << c.amount << c.from << c.to;
}

TEST(DatabaseHelper, StringLiterals) {
  struct Case {
    std::string text;
    const char* escaped;
    // The expected literal when the server runs without backslash escapes; null where a case makes
    // no claim for that mode.
    const char* no_backslash_escapes;
  };
  const Case cases[] = {
      {"", "''", "''"},
      {"it's", "'it''s'", "'it''s'"},
      {"a\\b", "'a\\\\b'", "'a\\b'"},
      {"\\'", "'\\\\'''", "'\\'''"},
      {"say \"hi\"", "'say \\\"hi\\\"'", "'say \"hi\"'"},
      {std::string("nul\0end", 7), "'nul\\0end'", nullptr},
      {"cr\rlf\ntab\tz\x1a", "'cr\\rlf\\ntab\tz\\Z'", "'cr\rlf\ntab\tz\x1a'"},
      {"żółw", "'żółw'", "'żółw'"},
  };
  // By default a backslash is doubled, since otherwise one in front of a quote would swallow it
  // and the literal would run on. Quotes are doubled in both modes. With the flag set the
  // backslash is an ordinary character, so doubling it would change the stored text, and control
  // characters go through as they are. A tab is left alone either way.
  for (const auto& c : cases) {
    EXPECT_EQ(DatabaseHelper::quote_string(c.text), c.escaped);
    if (c.no_backslash_escapes) {
      EXPECT_EQ(DatabaseHelper::quote_string(c.text, true), c.no_backslash_escapes);
    }
  }
}

// Covers format_sql_value, which picks the literal's form from the column type and the value
// together. Nulls are a bare NULL for every type tried here, and numbers go bare only when their
// whole text is a number.
TEST(DatabaseHelper, SqlValues) {
  using model::data::DataType;
  using model::data::ivalue_factory;
  struct Case {
    DataType type;
    model::data::ValuePtr value;
    const char* literal;
  };
  // A point at (1 2) with SRID 0, in the server's stored form.
  const std::string point("\0\0\0\0\x01\x01\0\0\0\0\0\0\0\0\0\xf0?\0\0\0\0\0\0\0@", 25);
  // Strings with zero bytes inside are built with an explicit length, because the plain C string
  // constructor would stop at the first zero. That matters for "true\0 OR 1": all 10 characters
  // must be looked at, or it would pass for a bare true.
  const Case cases[] = {
      {DataType::UNKNOWN, model::data::ValueNull::create(), "NULL"},
      {DataType::INT, model::data::ValueNull::create(DataType::INT), "NULL"},
      {DataType::STRING, model::data::ValueNull::create(DataType::STRING), "NULL"},
      {DataType::BINARY, model::data::ValueNull::create(DataType::BINARY), "NULL"},
      {DataType::STRING, ivalue_factory(DataType::STRING, "it's"), "'it''s'"},
      {DataType::STRING, ivalue_factory(DataType::STRING, ""), "''"},
      {DataType::STRING, ivalue_factory(DataType::STRING, "a\\'b"), "'a\\\\''b'"},
      {DataType::DATETIME, ivalue_factory(DataType::DATETIME, "2024-03-09 07:05:03"), "'2024-03-09 07:05:03'"},
      {DataType::DATETIME, model::data::ValueString::create("it's", DataType::DATETIME), "'it''s'"},
      {DataType::JSON, ivalue_factory(DataType::JSON, "{\"a\": 1}"), "'{\\\"a\\\": 1}'"},
      {DataType::INT, ivalue_factory(DataType::INT, "42"), "42"},
      {DataType::BIGINT, ivalue_factory(DataType::BIGINT, "-9223372036854775808"), "-9223372036854775808"},
      {DataType::UBIGINT, ivalue_factory(DataType::UBIGINT, "18446744073709551615"), "18446744073709551615"},
      {DataType::DECIMAL, ivalue_factory(DataType::DECIMAL, "-12345678901234567890.123456789"),
       "-12345678901234567890.123456789"},
      {DataType::DOUBLE, ivalue_factory(DataType::DOUBLE, "1e+100"), "1e+100"},
      // A FLOAT is written with the digits that tell it, as typed.
      {DataType::FLOAT, ivalue_factory(DataType::FLOAT, "0.1"), "0.1"},
      {DataType::BOOLEAN, model::data::ValueBoolean::create(true), "true"},
      {DataType::BOOLEAN, ivalue_factory(DataType::BOOLEAN, "0"), "false"},
      // A text that is no number is never written bare.
      {DataType::INT, ivalue_factory(DataType::INT, "1 OR 1=1"), "'1 OR 1=1'"},
      {DataType::DOUBLE, model::data::ValueString::create("0x10", DataType::DOUBLE), "'0x10'"},
      {DataType::BOOLEAN, model::data::ValueString::create("truest", DataType::BOOLEAN), "'truest'"},
      {DataType::BOOLEAN, model::data::ValueString::create(std::string("true\0 OR 1", 10), DataType::BOOLEAN),
       "'true\\0 OR 1'"},
      {DataType::BINARY, model::data::ValueBinary::create(std::string("\0\xff'", 3)), "X'00FF27'"},
      {DataType::LARGE_BINARY, model::data::ValueBinary::create(""), "X''"},
      {DataType::VECTOR, ivalue_factory(DataType::VECTOR, "0x0000803F"), "X'0000803F'"},
      // A geometry read from the server goes as its stored bytes, SRID and all.
      {DataType::GEOMETRY, model::data::ValueSpatial::create(point),
       "X'000000000101000000000000000000F03F0000000000000040'"},
      // BIT compares as the number it holds, whatever column type the caller names.
      {DataType::BINARY, model::data::value_from_stored(DataType::BIT, "\x01"), "b'1'"},
  };
  for (const auto& c : cases) {
    // ivalue_factory and value_from_stored return pointers that the next line dereferences, so a
    // null has to end the test here.
    ASSERT_NE(c.value, nullptr) << c.literal;
    EXPECT_EQ(DatabaseHelper::format_sql_value(c.type, *c.value), c.literal) << c.value->to_string();
  }
  // The last argument reaches the string quoting: without backslash escapes the backslash stays
  // single and only the quote is doubled.
  EXPECT_EQ(DatabaseHelper::format_sql_value(DataType::STRING, *ivalue_factory(DataType::STRING, "a\\'b"), true),
            "'a\\''b'");
}

// The one literal of a value's text, per kind: what goes in compares equal to what is stored.
TEST(DatabaseHelper, ValueLiterals) {
  using model::data::DataType;
  // value_literal leaves string quoting to the caller, who knows whether backslash escapes are on.
  // Everything that falls back to a string passes through this function.
  const auto quote = [](std::string_view text) { return DatabaseHelper::quote_string(text); };
  // Text is tried in its special form first and quoted only if that fails. For BIT, 261 is 256 + 4
  // + 1, hence b'100000101'. For BINARY, "0A1B" is valid hexadecimal and means two bytes, whereas
  // "A'" is not, so its characters are taken as the bytes 41 and 27. RAW is the exception: it is
  // passed on unquoted, as DEFAULT shows.
  const struct {
    DataType type;
    std::string text;
    const char* literal;
  } cases[] = {
      // A BIT's text is its decimal number (as shown), or hexadecimal or bits typed.
      {DataType::BIT, "0", "b'0'"},
      {DataType::BIT, "10", "b'1010'"},
      {DataType::BIT, "261", "b'100000101'"},
      {DataType::BIT, "0x0105", "b'100000101'"},
      {DataType::BIT, "b'101'", "b'101'"},
      {DataType::BIT, "18446744073709551615", "b'1111111111111111111111111111111111111111111111111111111111111111'"},
      {DataType::BIT, "", "''"},
      {DataType::BIT, "b'1' OR 1", "'b''1'' OR 1'"},
      {DataType::BINARY, "0A1B", "X'0A1B'"},
      {DataType::BINARY, "A'", "X'4127'"},
      {DataType::GEOMETRY, "E61000000101000000000000000000F03F0000000000000040",
       "X'E61000000101000000000000000000F03F0000000000000040'"},
      {DataType::GEOMETRY, "POINT(1 2)", "ST_GeomFromText('POINT(1 2)')"},
      {DataType::GEOMETRY, "SRID=4326;POINT(1 2)", "ST_GeomFromText('POINT(1 2)', 4326)"},
      {DataType::GEOMETRY, "srid=0;POINT(1 2)", "ST_GeomFromText('POINT(1 2)')"},
      // Text the server cannot read goes as a string, which it refuses as a geometry (its
      // ST_GeomFromText would give NULL).
      {DataType::GEOMETRY, "SRID=x;POINT(1 2)", "'SRID=x;POINT(1 2)'"},
      {DataType::GEOMETRY, "SRID=-1;POINT(1 1)", "'SRID=-1;POINT(1 1)'"},
      {DataType::GEOMETRY, "POINT(1 2)') OR ('", "'POINT(1 2)'') OR ('''"},
      // A FLOAT in the shortest text that reads back as it, from any text of it.
      {DataType::FLOAT, "123456.79", "123456.79"},
      {DataType::FLOAT, "123456.7890625", "123456.79"},
      {DataType::FLOAT, "5.300000190734863", "5.3"},
      {DataType::FLOAT, "3.402820018375656e+38", "3.40282e+38"},
      {DataType::FLOAT, "1.401298464324817e-45", "1e-45"},
      {DataType::FLOAT, "-0", "-0"},
      {DataType::FLOAT, "1e39", "1e39"},
      // Shortened, the largest floats would pass the server's bound: FLT_MAX, or FLOAT(12,0)'s
      // 999999999999 (its largest float, written 1e+12); so would a text above FLT_MAX that rounds
      // to it. A power of ten below one bounds no column, and one that is a float bounds no float
      // below it.
      {DataType::FLOAT, "3.4028234663852886e38", "3.4028234e+38"},
      {DataType::FLOAT, "-3.4028234663852886e+38", "-3.4028234e+38"},
      {DataType::FLOAT, "3.4028235e38", "3.4028234e+38"},
      {DataType::FLOAT, "999999995904", "999999990000"},
      {DataType::FLOAT, "1e12", "999999990000"},
      {DataType::FLOAT, "99999999", "99999999"},
      {DataType::FLOAT, "10000000000", "1e+10"},
      {DataType::FLOAT, "0.00001", "1e-05"},
      {DataType::FLOAT, "0.099999998", "0.1"},
      {DataType::FLOAT, "x", "'x'"},
      {DataType::DOUBLE, "0.30000000000000004", "0.30000000000000004"},
      {DataType::RAW, "DEFAULT", "DEFAULT"},
      {DataType::STRING, "it's", "'it''s'"},
  };
  for (const auto& c : cases) EXPECT_EQ(DatabaseHelper::value_literal(c.type, c.text, quote), c.literal) << c.text;

  // What finds a stored FLOAT is the DOUBLE the server compares it as; other kinds compare as written.
  EXPECT_EQ(DatabaseHelper::compared_literal(DataType::FLOAT, "0.1", quote), "0.10000000149011612");
  // Floats near 123456 lie 1/128 apart, and the one nearest to .79 is 101/128 = .7890625.
  // Comparing a stored FLOAT with 123456.79 itself would therefore find no row.
  EXPECT_EQ(DatabaseHelper::compared_literal(DataType::FLOAT, "123456.79", quote), "123456.7890625");
  EXPECT_EQ(DatabaseHelper::compared_literal(DataType::FLOAT, "x", quote), "'x'");
  EXPECT_EQ(DatabaseHelper::compared_literal(DataType::DOUBLE, "0.1", quote), "0.1");
  // The leading zero is no octal mark: "05" is decimal 5, which is 101 in bits.
  EXPECT_EQ(DatabaseHelper::compared_literal(DataType::BIT, "05", quote), "b'101'");

  // The shortest text of a FLOAT reads as that FLOAT, and so does the text of its DOUBLE.
  for (const char* text : {"0.1", "123456.79", "1.1754944e-38", "16777216"}) {
    // The round trip goes from the short text to the exact double and back to the short text. The
    // inputs include the smallest normal float and 2^24, the end of the range in which floats hold
    // every integer.
    auto exact = DatabaseHelper::float_as_double(text);
    // float_as_double gives nothing for text it cannot read as a float, so the dereference below
    // depends on this check.
    ASSERT_TRUE(exact) << text;
    EXPECT_EQ(DatabaseHelper::float_text(*exact), text);
  }
  // 1e39 lies beyond the largest float, so there is no float text to give; value_literal keeps
  // such text as typed.
  EXPECT_FALSE(DatabaseHelper::float_text("1e39"));

  // Told the column, the text is one it takes even where the float lies past its bound.
  const struct {
    const char* text;
    // The column's declared total digits and decimals. The rows with 0 digits and scale 31 expect
    // the same text as value_literal gives without a column.
    std::int64_t digits;
    int scale;
    const char* shortest;
  } declared[] = {
      {"100000000", 8, 0, "99999999"},      {"999999995904", 12, 0, "999999990000"},
      {"1e12", 12, 0, "999999990000"},      {"3.4028234663852886e38", 0, 31, "3.4028234e+38"},
      {"99999.9921875", 7, 2, "99999.99"},  {"0.10000000149011612", 0, 31, "0.1"},
      {"0.10000000149011612", 3, 1, "0.1"},
  };
  // FLOAT(12,0) accepts at most 999999999999, but the nearest float to 1e12 is 999999995904, whose
  // shortest text, 1e+12, is over that bound. The text 999999990000 stays below it and still reads
  // back as the same float. Likewise 99999.9921875 in FLOAT(7,2) becomes 99999.99, the column's
  // maximum.
  for (const auto& c : declared)
    EXPECT_EQ(DatabaseHelper::float_text(c.text, c.digits, c.scale), c.shortest) << c.text << " " << c.digits;
}

// A number is an optional single sign, digits with at most one point and at least one digit beside
// it, and an optional exponent that has digits of its own. Leading zeros are fine.
TEST(DatabaseHelper, Numbers) {
  for (const char* text : {"0", "-1", "+42", "3.14", ".5", "5.", "-0.0", "1e10", "1.5E-3", "007"})
    EXPECT_TRUE(DatabaseHelper::is_number(text)) << text;
  // The whole text has to match, so surrounding blanks, trailing text, hexadecimal and the names
  // of special floats are all refused.
  for (const char* text : {"", "-", ".", "e5", "1e", "1e+", "0x10", "1 ", " 1", "1,5", "1;DROP", "--1", "NaN", "inf"})
    EXPECT_FALSE(DatabaseHelper::is_number(text)) << text;
}

// Backticks inside a name are doubled, which keeps the name from ending early. Schema and table
// are quoted separately, so a dot inside "d.b" stays part of the name, and an empty schema drops
// out together with its dot.
TEST(DatabaseHelper, NamesAndAccounts) {
  EXPECT_EQ(DatabaseHelper::quote_identifier("a`b"), "`a``b`");
  EXPECT_EQ(DatabaseHelper::format_object_name("db", "t"), "`db`.`t`");
  EXPECT_EQ(DatabaseHelper::format_object_name("", "t"), "`t`");
  EXPECT_EQ(DatabaseHelper::format_object_name("d.b", "x`y"), "`d.b`.`x``y`");

  struct Case {
    const char* name;
    const char* account;
  };
  for (const auto& c : {Case{"root", "'root'"}, Case{"root@%", "'root'@'%'"},
                        Case{"me@example.com@localhost", "'me@example.com'@'localhost'"}, Case{"@host", "''@'host'"},
                        Case{"user@", "'user'@''"}, Case{"o'neil@h", "'o''neil'@'h'"}, Case{"x\\@y", "'x\\\\'@'y'"}})
    EXPECT_EQ(DatabaseHelper::make_fullname_mysql(c.name), c.account) << c.name;
}

// The arguments are schema, table, changed columns with their values, then key columns with
// theirs. Names are quoted by the builder but values are inserted as they stand, so callers must
// pass finished literals.
TEST(DatabaseHelper, Statements) {
  EXPECT_EQ(DatabaseHelper::build_sql_update("db", "t", {"a", "b"}, {"1", "'x'"}, {"id"}, {"5"}),
            "UPDATE `db`.`t` SET `a`=1, `b`='x' WHERE `id`=5;");
  // NULL is assigned with = in the SET part, but a key that is NULL needs IS NULL, as the
  // statement below shows, because = NULL matches no row in SQL.
  EXPECT_EQ(DatabaseHelper::build_sql_update("db", "t", {"a"}, {"NULL"}, {"k1", "k2"}, {"1", "'2'"}),
            "UPDATE `db`.`t` SET `a`=NULL WHERE `k1`=1 AND `k2`='2';");
  // Values are paired with columns by position, and surplus values are dropped.
  EXPECT_EQ(DatabaseHelper::build_sql_update("", "t", {"a"}, {"1", "ignored"}, {"id"}, {"NULL"}),
            "UPDATE `t` SET `a`=1 WHERE `id` IS NULL;");
  EXPECT_EQ(DatabaseHelper::build_sql_insert("db", "t", {"a", "b"}, {"1", "'x'"}),
            "INSERT INTO `db`.`t`(`a`, `b`) VALUES(1, 'x');");
  EXPECT_EQ(DatabaseHelper::build_sql_delete("db", "t", {"id", "x"}, {"5", "NULL"}),
            "DELETE FROM `db`.`t` WHERE `id`=5 AND `x` IS NULL;");

  // Nothing to run when a column list is empty or a value list is shorter than its names, and never
  // a change of every row for want of a condition.
  testing::internal::CaptureStderr();
  EXPECT_EQ(DatabaseHelper::build_sql_update("db", "t", {"a"}, {"1"}, {}, {}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_delete("db", "t", {}, {}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_update("db", "t", {}, {}, {}, {}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_update("db", "t", {"a"}, {"1"}, {"id"}, {}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_insert("db", "t", {}, {}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_insert("db", "t", {"a", "b"}, {"1"}), "");
  EXPECT_EQ(DatabaseHelper::build_sql_delete("db", "t", {"id"}, {}), "");
  // Ends the capture begun above, since GoogleTest allows only one stderr capture at a time. The
  // text itself is not checked; the empty statement is the result that counts.
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace orvandel::vossa::helpers::database_helper_test

namespace orvandel::vossa::helpers::database_helper_test {
namespace {

// A summary shows readable data as text up to the first zero byte, and recognised data as its type
// with its size.
TEST(DatabaseHelper, BinarySummary) {
  tests::register_resource_bundle();
  EXPECT_EQ(DatabaseHelper::summary(model::data::ValueBinary("")), "");
  EXPECT_EQ(DatabaseHelper::summary(model::data::ValueBinary("hello")), "hello");
  EXPECT_EQ(DatabaseHelper::summary(model::data::ValueBinary(std::string("abc\0\xff\xfe", 6))), "abc");
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // Pads the signature to 12000 bytes, which gives 12 KB at 1000 bytes to the KB, as in
  // format_size.
  png.resize(12000, '\xff');
  EXPECT_EQ(DatabaseHelper::summary(model::data::ValueBinary(png)), "image/png(12 KB)");
}

// Copies a model's columns into a table that has none yet. Names are set after creation, since the
// model is made from types alone.
TEST(DatabaseHelper, SchemaFromModel) {
  auto model = model::data::TableModel::create_with_types({model::data::DataType::INT, model::data::DataType::STRING});
  model->get_columns()[0]->set_name("id");
  model->get_columns()[1]->set_name("name");
  auto table = model::meta::MetaTable::create_with_names("db", "", "t");
  EXPECT_TRUE(DatabaseHelper::update_schema_with_model(*table, *model));
  // Has to hold before the columns are indexed below. The data type is kept in the schema as a
  // plain int, hence the cast.
  ASSERT_EQ(table->get_columns().size(), 2u);
  EXPECT_EQ(table->get_columns()[1]->get_name(), "name");
  EXPECT_EQ(table->get_columns()[1]->get_data_type(), static_cast<int>(model::data::DataType::STRING));
  // A table that already had columns no longer matches the model.
  EXPECT_FALSE(DatabaseHelper::update_schema_with_model(*table, *model));
}

}  // namespace
}  // namespace orvandel::vossa::helpers::database_helper_test
