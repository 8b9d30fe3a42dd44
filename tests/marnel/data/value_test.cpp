/*
 * Checks the value objects that stand for single cells, from the text or bytes they are made of to
 * the text they print. Values come from typed text, from stored content or from ready C++ values,
 * and are then compared by class, type, printed text, stored bytes and copies. Text that does not
 * parse for its type is kept as a plain text value that still reports the type asked for. Geometry
 * and BIT have tests of their own, since what they show is not what they store.
 */
#include <cstring>
#include <limits>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_date_time.hpp"
#include "marnel/data/value_decimal.hpp"
#include "marnel/data/value_int32.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_numeric.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/data/value_string.hpp"

namespace value_test {
namespace {

using namespace orvandel::model::data;

enum class Kind { STRING, BOOLEAN, INT32, INTEGER, DECIMAL, NUMERIC, DATE_TIME, BINARY };

// Falls through to STRING when no other class matches, which a null pointer does too, so callers
// must rule out null first. A geometry value that parsed counts as BINARY.
Kind kind_of(const ValuePtr& value) {
  if (dynamic_cast<ValueInt32*>(value.get())) return Kind::INT32;
  if (dynamic_cast<ValueInteger*>(value.get())) return Kind::INTEGER;
  if (dynamic_cast<ValueBoolean*>(value.get())) return Kind::BOOLEAN;
  if (dynamic_cast<ValueDecimal*>(value.get())) return Kind::DECIMAL;
  if (dynamic_cast<ValueNumeric*>(value.get())) return Kind::NUMERIC;
  if (dynamic_cast<ValueDateTime*>(value.get())) return Kind::DATE_TIME;
  if (dynamic_cast<ValueBinary*>(value.get())) return Kind::BINARY;
  return Kind::STRING;
}

struct FactoryCase {
  DataType type;
  std::string text;
  // For a number, date or geometry type, STRING here means the text did not parse and was kept as
  // typed.
  Kind kind;
  std::string to_string;
};

TEST(ValueFactory, ParsesEachTypeAndKeepsWhatDoesNotParse) {
  // 35 digits before the point and 30 after, 65 in all, far more than a double holds, so the value
  // has to keep the digits themselves.
  const std::string decimal_65_30 = "-12345678901234567890123456789012345.123456789012345678901234567890";
  // Several cases sit right where parsing turns. 3000000000 is above 2147483647, so an INT gives
  // the wider integer class, and 18446744073709551616 is one past the unsigned 64-bit limit and
  // stays text. A DATE needs a two-digit month, while a TIME of 7:05:09 is accepted and padded.
  // Binary text with 0x is decoded, whereas xyz gives its own bytes 78 79 7A.
  const FactoryCase cases[] = {
      {DataType::BOOLEAN, "TRUE", Kind::BOOLEAN, "true"},
      {DataType::BOOLEAN, "off", Kind::BOOLEAN, "false"},
      {DataType::BOOLEAN, "maybe", Kind::STRING, "maybe"},
      {DataType::INT, "-42", Kind::INT32, "-42"},
      {DataType::TINYINT, "+7", Kind::INT32, "7"},
      {DataType::INT, "3000000000", Kind::INTEGER, "3000000000"},
      // A YEAR comes as a SMALLINT: the server's 0000 is kept, other leading zeros go.
      {DataType::SMALLINT, "0000", Kind::INT32, "0000"},
      {DataType::SMALLINT, "-0000", Kind::INT32, "0"},
      {DataType::INT, "0007", Kind::INT32, "7"},
      {DataType::INT, "12abc", Kind::STRING, "12abc"},
      {DataType::INT, "", Kind::STRING, ""},
      {DataType::UTINYINT, "-1", Kind::STRING, "-1"},
      {DataType::BIGINT, "-9223372036854775808", Kind::INTEGER, "-9223372036854775808"},
      {DataType::UBIGINT, "18446744073709551615", Kind::INTEGER, "18446744073709551615"},
      {DataType::UBIGINT, "18446744073709551616", Kind::STRING, "18446744073709551616"},
      {DataType::DECIMAL, decimal_65_30, Kind::DECIMAL, decimal_65_30},
      {DataType::DECIMAL, "-0.00", Kind::DECIMAL, "-0.00"},
      {DataType::DECIMAL, "1e5", Kind::STRING, "1e5"},
      {DataType::DOUBLE, "1e308", Kind::NUMERIC, "1e308"},
      {DataType::DOUBLE, "-1.7976931348623157e308", Kind::NUMERIC, "-1.7976931348623157e308"},
      {DataType::FLOAT, "0.1", Kind::NUMERIC, "0.1"},
      {DataType::DOUBLE, "1,5", Kind::STRING, "1,5"},
      {DataType::DATE, "2024-02-29", Kind::DATE_TIME, "2024-02-29"},
      {DataType::DATE, "0000-00-00", Kind::DATE_TIME, "0000-00-00"},
      {DataType::DATE, "2024-2-29", Kind::STRING, "2024-2-29"},
      {DataType::TIME, "-838:59:59.000000", Kind::DATE_TIME, "-838:59:59.000000"},
      {DataType::TIME, "7:05:09", Kind::DATE_TIME, "07:05:09"},
      {DataType::TIME, "12:30", Kind::STRING, "12:30"},
      {DataType::DATETIME, "2024-05-01T10:20:30.5", Kind::DATE_TIME, "2024-05-01 10:20:30.5"},
      {DataType::DATETIME, "2024-05-01", Kind::DATE_TIME, "2024-05-01 00:00:00"},
      {DataType::TIMESTAMP, "2024-13-01 00:00:00", Kind::STRING, "2024-13-01 00:00:00"},
      {DataType::DATETIME, "2024-05-01 24:00:00", Kind::STRING, "2024-05-01 24:00:00"},
      {DataType::BINARY, "0x0A1b", Kind::BINARY, "0A1B"},
      {DataType::LARGE_BINARY, "xyz", Kind::BINARY, "78797A"},
      {DataType::JSON, "{\"a\": 1}", Kind::STRING, "{\"a\": 1}"},
      {DataType::STRING, "", Kind::STRING, ""},
      // Well-known text becomes the stored bytes; text the server cannot read is kept as text.
      {DataType::GEOMETRY, "POINT(1 2)", Kind::BINARY, "POINT(1 2)"},
      {DataType::GEOMETRY, "SRID=-1;POINT(1 2)", Kind::STRING, "SRID=-1;POINT(1 2)"},
  };
  // The round trip in this loop rests on hex digits without 0x being decoded as well: 0A1B must
  // come back as 0A1B, not as the codes of its four characters.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(to_int(c.type)) + " '" + c.text + "'");
    auto value = ivalue_factory(c.type, c.text);
    ASSERT_TRUE(value);
    EXPECT_EQ(kind_of(value), c.kind);
    EXPECT_EQ(value->to_string(), c.to_string);
    EXPECT_EQ(value->get_data_type(), c.type);
    EXPECT_FALSE(value->get_is_null());
    // What a value prints reads back to an equal value, and its copy prints the same.
    EXPECT_EQ(ivalue_factory(c.type, value->to_string())->to_string(), c.to_string);
    EXPECT_EQ(value->clone()->to_string(), c.to_string);
  }
}

TEST(ValueFactory, WideNumbersKeepEveryDigit) {
  auto max = std::dynamic_pointer_cast<ValueInteger>(ivalue_factory(DataType::UBIGINT, "18446744073709551615"));
  ASSERT_TRUE(max);
  EXPECT_TRUE(max->is_unsigned());
  EXPECT_EQ(max->to_unsigned(), std::numeric_limits<std::uint64_t>::max());
  // The signed reading stops at the signed maximum instead of wrapping to -1, which would sort the
  // largest number before 0.
  EXPECT_EQ(max->to_integer(), std::numeric_limits<std::int64_t>::max());  // still sorts last
  EXPECT_EQ(max->clone()->to_string(), "18446744073709551615");

  auto min = std::dynamic_pointer_cast<IInteger>(ivalue_factory(DataType::BIGINT, "-9223372036854775808"));
  ASSERT_TRUE(min);
  EXPECT_EQ(min->to_integer(), std::numeric_limits<std::int64_t>::min());

  auto decimal =
      ivalue_factory(DataType::DECIMAL, "99999999999999999999999999999999999.999999999999999999999999999999");
  EXPECT_EQ(decimal->clone()->to_string(), "99999999999999999999999999999999999.999999999999999999999999999999");
  EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<INumeric>(decimal)->to_double(), 1e35);
}

TEST(ValueObjects, TextFormsOfMadeValues) {
  struct Case {
    ValuePtr value;
    std::string text;
  };
  // 0.1f widened to double is 0.10000000149011612, so the FLOAT type has to bring about the
  // shorter 0.1. A time with a fraction prints six digits, a whole second prints none, and the
  // DATE type drops the clock part. The byte string is given its length because its first byte is
  // NUL.
  const Case cases[] = {
      {ValueNull::create(DataType::INT), ""},
      {ValueBoolean::create(true), "true"},
      {ValueInteger::create(-5), "-5"},
      {ValueInt32::create(2147483647), "2147483647"},
      {ValueNumeric::create(0.1), "0.1"},
      {ValueNumeric::create(0.1f, DataType::FLOAT), "0.1"},
      {ValueNumeric::create(1e100), "1e+100"},
      {ValueDecimal::create("0012.50"), "0012.50"},
      {ValueDateTime::create(Glib::DateTime::create_utc(2024, 5, 1, 10, 20, 30.25)), "2024-05-01 10:20:30.250000"},
      {ValueDateTime::create(Glib::DateTime::create_utc(2024, 5, 1, 10, 20, 30), DataType::DATE), "2024-05-01"},
      {ValueBinary::create(std::string("\x00\xff", 2)), "00FF"},
      {ValueString::create("it's"), "it's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value->to_string(), c.text);
    EXPECT_EQ(c.value->clone()->to_string(), c.text);
  }
  EXPECT_TRUE(ValueNull::create()->get_is_null());
}

TEST(ValueObjects, DateTimeFieldsAndCalendar) {
  auto value =
      std::dynamic_pointer_cast<ValueDateTime>(ivalue_factory(DataType::DATETIME, "2024-02-29 23:59:58.000001"));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_fields().microsecond, 1);
  auto local = value->to_date_time();
  ASSERT_TRUE(local);
  EXPECT_EQ(local.get_day_of_month(), 29);
  EXPECT_EQ(local.get_second(), 58);

  // Neither date exists in the calendar. The value must still parse and print unchanged, and the
  // conversion answers with an empty date-time instead of moving to a nearby day.
  for (const char* text : {"0000-00-00", "2023-02-30"}) {
    auto date = std::dynamic_pointer_cast<ValueDateTime>(ivalue_factory(DataType::DATE, text));
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(date->to_string(), text);
    EXPECT_FALSE(date->to_date_time()) << text;
  }
  auto time = std::dynamic_pointer_cast<ValueDateTime>(ivalue_factory(DataType::TIME, "-01:02:03"));
  ASSERT_TRUE(time);
  EXPECT_TRUE(time->get_fields().negative);
  EXPECT_FALSE(time->to_date_time());
}

// Lays out a geometry as stored: four SRID bytes, a byte-order mark, 32-bit header words, then
// doubles. The header is the type code followed by counts, so {3, 1, 4} is a polygon with one ring
// of four points. Words and doubles are copied in the host's order, which agrees with the mark 01
// on a little-endian host. All words come before all doubles, so shapes that mix them, like a
// multi-point, must be put together by hand.
std::string wkb(std::initializer_list<std::uint32_t> header, std::initializer_list<double> numbers) {
  std::string bytes(4, '\0');  // SRID 0
  auto put = [&](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
  bytes.push_back('\x01');
  for (auto word : header) put(&word, 4);
  for (double number : numbers) put(&number, 8);
  return bytes;
}

TEST(ValueObjects, SpatialValuesReadAsWellKnownText) {
  EXPECT_EQ(ValueSpatial::create(wkb({1}, {1, 2.5}))->to_string(), "POINT(1 2.5)");
  EXPECT_EQ(ValueSpatial::create(wkb({2, 2}, {0, 0, -1, 1e-7}))->to_string(), "LINESTRING(0 0,-1 1e-07)");
  EXPECT_EQ(ValueSpatial::create(wkb({3, 1, 4}, {0, 0, 1, 0, 1, 1, 0, 0}))->to_string(), "POLYGON((0 0,1 0,1 1,0 0))");

  // A multi-point: count, then whole point geometries (byte order and type each).
  std::string multi = wkb({4, 2}, {});
  // Each inner point has its own order byte, type word and two doubles, 1 + 4 + 16 = 21 bytes, but
  // no SRID, since that stands once at the front.
  for (double x : {1.0, 3.0}) {
    multi.push_back('\x01');
    std::uint32_t type = 1;
    multi.append(reinterpret_cast<const char*>(&type), 4);
    double y = x + 1;
    multi.append(reinterpret_cast<const char*>(&x), 8);
    multi.append(reinterpret_cast<const char*>(&y), 8);
  }
  auto multipoint = ValueSpatial::create(multi);
  EXPECT_EQ(multipoint->to_string(), "MULTIPOINT(1 2,3 4)");
  EXPECT_EQ(multipoint->get_srid(), 0u);

  EXPECT_EQ(ValueSpatial::create(wkb({7, 0}, {}))->to_string(), "GEOMETRYCOLLECTION EMPTY");
  // Bytes that are no geometry (cut short) show as hexadecimal.
  std::string cut = wkb({1}, {1, 2}).substr(0, 12);
  // The 12 bytes kept hold the SRID, the order byte, the type and just 3 of the first double's 8
  // bytes.
  EXPECT_EQ(ValueSpatial::create(cut)->to_string(), ValueBinary::create(cut)->to_string());
}

TEST(ValueObjects, ASpatialValuesTextIsPlainWellKnownTextAndItsSridIsApart) {
  std::string point = wkb({1}, {-71.06, 42.35});
  // 4326 is 0x10E6, written lowest byte first; the two upper SRID bytes stay zero from wkb.
  point[0] = '\xE6', point[1] = '\x10';  // 4326, little-endian
  auto value = ValueSpatial::create(point);
  // The text every reader's ST_GeomFromText takes; the SRID is the value's own.
  EXPECT_EQ(value->to_string(), "POINT(-71.06 42.35)");
  EXPECT_EQ(value->get_srid(), 4326u);

  // The text splits back into its SRID and well-known text; a start that is not a number is no SRID.
  const struct {
    const char* text;
    // Text without a prefix gives 0, while a prefix that does not read gives no SRID and leaves
    // the whole text in wkt. 4294967295 is the largest 32-bit number, so 4294967296 fails; a bare
    // SRID=4326 fails for want of the semicolon.
    std::optional<std::uint32_t> srid;
    const char* wkt;
  } cases[] = {
      {"SRID=4326;POINT(-71.06 42.35)", 4326, "POINT(-71.06 42.35)"},
      {" srid=0;POINT(1 2)", 0, "POINT(1 2)"},
      {"POINT(1 2)", 0, "POINT(1 2)"},
      {"SRID=4294967295;POINT(1 2)", 4294967295u, "POINT(1 2)"},
      {"SRID=4294967296;POINT(1 2)", std::nullopt, "SRID=4294967296;POINT(1 2)"},
      {"SRID=x;POINT(1 2)", std::nullopt, "SRID=x;POINT(1 2)"},
      {"SRID=4326", std::nullopt, "SRID=4326"},
  };
  for (const auto& c : cases) {
    auto split = ValueSpatial::split_text(c.text);
    EXPECT_EQ(split.srid, c.srid) << c.text;
    EXPECT_EQ(split.wkt, c.wkt) << c.text;
  }
}

// Text is read into the stored bytes; what the server's ST_GeomFromText answers with NULL is refused
// (the server test compares the bytes with the server's own for many more texts).
TEST(ValueObjects, GeometryTextIsReadIntoStoredBytesOrRefused) {
  std::string srid_point = wkb({1}, {1, 2});
  srid_point[0] = '\xE6', srid_point[1] = '\x10';
  EXPECT_EQ(ValueSpatial::parse("POINT(1 2)"), wkb({1}, {1, 2}));
  EXPECT_EQ(ValueSpatial::parse("point ( 1  2 ) "), wkb({1}, {1, 2}));
  // "SRID=n;" wins over the SRID given; the one given stands for text without it.
  EXPECT_EQ(ValueSpatial::parse("SRID=4326;POINT(1 2)"), srid_point);
  EXPECT_EQ(ValueSpatial::parse("POINT(1 2)", 4326), srid_point);
  // A written 0 counts as given, so it beats the 4326 passed in and must not be taken for a
  // missing prefix.
  EXPECT_EQ(ValueSpatial::parse("SRID=0;POINT(1 2)", 4326), wkb({1}, {1, 2}));
  EXPECT_EQ(ValueSpatial::parse("POLYGON((0 0,1 0,1 1,0 0))"), wkb({3, 1, 4}, {0, 0, 1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(ValueSpatial::parse("GEOMETRYCOLLECTION EMPTY"), wkb({7, 0}, {}));

  // This text is well formed, so only its 200 levels of nesting can get it refused.
  std::string deep = "POINT(1 1)";
  for (int i = 0; i < 200; ++i) deep = "GEOMETRYCOLLECTION(" + deep + ")";
  // The reasons for refusal differ: 1e400 is beyond a double, the polygon's ring ends at 1 1
  // instead of its start 0 0, and POINT EMPTY is refused although an empty collection is read.
  // Failure messages are cut to 60 characters because the nested text runs to about 4000.
  for (const std::string& text :
       std::vector<std::string>{"", "SRID=4326;", "SRID=-1;POINT(1 1)", "SRID=4294967296;POINT(1 1)", "POINT(1 2",
                                "PIONT(1 2)", "POINT(1 2) x", "POINT EMPTY", "POINT(1e400 2)", "POINT(nan 2)",
                                "POLYGON((0 0,1 0,1 1))", "MULTIPOINT((1 1))", deep})
    EXPECT_EQ(ValueSpatial::parse(text), std::nullopt) << text.substr(0, 60);
}

TEST(ValueObjects, StoredFormsOfBinaryKinds) {
  std::string bytes("\x00\x01\xfe", 3);
  auto binary = value_from_stored(DataType::BINARY, bytes);
  EXPECT_EQ(binary->get_stored(), bytes);
  EXPECT_EQ(binary->to_string(), "0001FE");
  EXPECT_FALSE(std::dynamic_pointer_cast<ValueBinary>(binary)->is_text());
  EXPECT_TRUE(ValueBinary::create("h\xc3\xa9llo")->is_text());
  auto spatial = value_from_stored(DataType::GEOMETRY, wkb({1}, {3, 4}));
  EXPECT_EQ(spatial->to_string(), "POINT(3 4)");
  EXPECT_TRUE(value_from_stored(DataType::NULL_TYPE, "")->get_is_null());
  // Other codes read their stored text like typed text.
  EXPECT_EQ(value_from_stored(DataType::DOUBLE, "-0")->to_string(), "-0");
}

// A BIT shows its number in decimal; typed as that, in hexadecimal or as bits it is the same BIT.
TEST(ValueObjects, ABitTypedIsTheNumberTyped) {
  const struct {
    const char* text;
    // The highest byte comes first, with no more bytes than the number needs: 258 is 1 * 256 + 2,
    // so 01 02. No bytes at all means the text was refused.
    std::optional<std::string> bytes;
  } cases[] = {
      {"1", std::string("\x01")},
      {"0", std::string(1, '\0')},
      // Digits are a decimal number, whatever their count.
      {"10", std::string("\x0a")},
      {"64", std::string("\x40")},
      {"01", std::string("\x01")},
      {"258", std::string("\x01\x02")},
      {"b'101'", std::string("\x05")},
      {"B'0'", std::string(1, '\0')},
      {"0b101", std::string("\x05")},
      {"0x0102", std::string("\x01\x02")},
      {"X'FF'", std::string("\xff")},
      {"18446744073709551615", std::string(8, '\xff')},
      // Beyond 64 bits, or no number: not a BIT.
      {"18446744073709551616", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"b'12'", std::nullopt},
      {"-1", std::nullopt},
      {"0A", std::nullopt},
      {"x", std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = ivalue_factory(DataType::BIT, c.text);
    EXPECT_EQ(value->get_data_type(), DataType::BIT) << c.text;
    auto binary = std::dynamic_pointer_cast<ValueBinary>(value);
    // Refused text comes back as another class that still reports BIT, so a failed cast is the
    // sign of refusal, not a null pointer.
    EXPECT_EQ(binary ? std::optional<std::string>(binary->get_stored()) : std::nullopt, c.bytes) << c.text;
    // What shows reads back as the same number.
    if (binary) {
      // 0x0102 shows as 258, which read as decimal gives 01 02 again; read as hex digits it would
      // give 02 58.
      EXPECT_EQ(ivalue_factory(DataType::BIT, binary->to_string())->get_stored(), *c.bytes) << c.text;
    }
  }
  // A zero byte in front does not change the number shown, though typing 10 gives the single byte
  // 0A: the stored width is not in the text.
  EXPECT_EQ(value_from_stored(DataType::BIT, std::string("\x00\x0a", 2))->to_string(), "10");
  // Other binary kinds keep a typed text's own bytes.
  EXPECT_EQ(ivalue_factory(DataType::BINARY, "1")->get_stored(), "1");
}

TEST(ValueObjects, DefaultsOfNewRows) {
  struct Case {
    DataType type;
    // Needed beside the text, as NULL and an empty string both print as nothing.
    bool null;
    std::string text;
  };
  const Case cases[] = {
      {DataType::BOOLEAN, false, "false"}, {DataType::INT, false, "0"},        {DataType::UBIGINT, false, "0"},
      {DataType::DECIMAL, false, "0"},     {DataType::DOUBLE, false, "0"},     {DataType::STRING, false, ""},
      {DataType::ENUM, false, ""},         {DataType::JSON, false, ""},        {DataType::DATE, true, ""},
      {DataType::TIMESTAMP, true, ""},     {DataType::LARGE_BINARY, true, ""}, {DataType::GEOMETRY, true, ""},
  };
  for (const auto& c : cases) {
    auto value = default_value(c.type);
    SCOPED_TRACE(to_int(c.type));
    EXPECT_EQ(value->get_is_null(), c.null);
    EXPECT_EQ(value->to_string(), c.text);
    EXPECT_EQ(value->get_data_type(), c.type);
  }
}

TEST(ValueObjects, InPlaceChangesRaiseTheRevisionAndLeaveClonesAlone) {
  auto text = ValueString::create("before");
  auto copy = text->clone();
  EXPECT_EQ(text->get_revision(), 0u);
  text->set_itsvalue("after");
  // The counter starts at 0 on a new value and goes up by one for a change in place, so a holder
  // can notice a change without comparing contents.
  EXPECT_EQ(text->get_revision(), 1u);
  EXPECT_EQ(copy->to_string(), "before");

  auto number = ValueInteger::create(1);
  number->set_itsvalue(-7);
  EXPECT_EQ(number->to_string(), "-7");
  EXPECT_EQ(number->get_revision(), 1u);
}

TEST(ValueObjects, TextAndBytesGoToFilesAndBack) {
  std::string folder = Glib::build_filename(Glib::get_tmp_dir(), "orvandel-value-test-" + std::to_string(getpid()));
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::string path = Glib::build_filename(folder, "cell");

  // 14 bytes with a NUL at index 10, so the length is given; a load that stopped at the NUL would
  // lose the last three letters.
  std::string content("line\n\xc3\xa9t\xc3\xa9\0end", 14);
  ValueString::create(content)->save(path);
  auto text = ValueString::create();
  text->load(path);
  EXPECT_EQ(text->get_itsvalue(), content);
  EXPECT_EQ(text->get_revision(), 1u);

  std::string bytes("\x89PNG\r\n\x1a\n\x00", 9);
  // The same path is written again, so saving nine bytes must leave nothing of the earlier
  // fourteen.
  ValueBinary::create(bytes)->save(path);
  auto binary = ValueBinary::create();
  binary->load(path);
  EXPECT_EQ(binary->get_bytes(), bytes);
  EXPECT_EQ(binary->to_bytes()->get_size(), bytes.size());

  // With the file gone the load must throw and leave the old content in the value. The file also
  // has to go before the folder, because rmdir works on an empty folder only.
  g_remove(path.c_str());
  EXPECT_THROW(text->load(path), Glib::FileError);
  EXPECT_EQ(text->get_itsvalue(), content);
  g_rmdir(folder.c_str());
}

}  // namespace
}  // namespace value_test
