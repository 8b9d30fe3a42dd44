#include "marnel/data/number_check.hpp"

#include <string>

#include <gtest/gtest.h>

namespace number_check_test {
namespace {

using orvandel::model::data::check_number;
using orvandel::model::data::ColumnModel;
using orvandel::model::data::DataType;
using orvandel::model::data::NumberCheck;

// A column as the server reports it: its kind, sign, size and scale.
ColumnModel column(DataType type, unsigned flags = 0, std::int64_t size = 0, int scale = 0) {
  ColumnModel made;
  made.set_data_type(type);
  made.set_flags(flags);
  made.set_data_size(size);
  made.set_scale(scale);
  return made;
}

TEST(NumberCheck, TakesOnlyNumbersTheColumnHolds) {
  constexpr auto N = NumberCheck::NUMBER, X = NumberCheck::NOT_A_NUMBER, R = NumberCheck::OUT_OF_RANGE;
  constexpr unsigned U = orvandel::model::data::COLUMN_UNSIGNED;
  const ColumnModel plain_float = column(DataType::FLOAT, 0, 12, 31), float_4_1 = column(DataType::FLOAT, 0, 4, 1),
                    dbl = column(DataType::DOUBLE, 0, 22, 31), dec_65_30 = column(DataType::DECIMAL, 0, 67, 30),
                    dec_5_2u = column(DataType::DECIMAL, U, 6, 2), year = column(DataType::SMALLINT, U, 4),
                    tiny = column(DataType::TINYINT, 0, 4), utiny = column(DataType::UTINYINT, U, 3),
                    ubig = column(DataType::UBIGINT, U, 20), big = column(DataType::BIGINT, 0, 20);
  const struct {
    const ColumnModel& column;
    const char* text;
    NumberCheck expected;
  } cases[] = {
      // What a non-strict session would store as 0 or 1, and what would run as SQL if written bare.
      {plain_float, "NaN", X},
      {plain_float, "inf", X},
      {plain_float, "-Infinity", X},
      {plain_float, "0x1p3", X},
      {plain_float, "1); DROP TABLE v; --", X},
      {plain_float, "1,5", X},
      {plain_float, " 1 ", N},
      {plain_float, "1 x", X},
      {plain_float, "1e", X},
      {plain_float, "", X},
      {plain_float, "5.3", N},
      {plain_float, "-1.5e-3", N},
      {plain_float, ".5", N},
      {plain_float, "3.4e38", N},
      {plain_float, "3.4028234e38", N},
      {plain_float, "-3.4028235e38", R},
      {plain_float, "3.5e38", R},
      {dbl, "3.5e38", N},
      {dbl, "1e309", R},
      {dbl, "0x10", X},
      // FLOAT(4,1) holds -999.9 to 999.9, after rounding to one decimal.
      {float_4_1, "999.9", N},
      {float_4_1, "-999.94", N},
      {float_4_1, "999.96", R},
      {float_4_1, "1000", R},
      {dec_65_30, "-99999999999999999999999999999999999.999999999999999999999999999999", N},
      {dec_65_30, "100000000000000000000000000000000000", R},
      {dec_65_30, "0.0000000000000000000000000000001", N},
      {dec_65_30, "1e34", N},
      {dec_65_30, "1e35", R},
      {dec_65_30, "1.2.3", X},
      {dec_65_30, " 1.5 ", N},
      {dec_65_30, "1e9223372036854775807", R},
      {dec_65_30, "1e-9223372036854775807", N},
      {dec_5_2u, "999.99", N},
      {dec_5_2u, "999.994", N},
      {dec_5_2u, "999.995", R},
      {dec_5_2u, "1000", R},
      {dec_5_2u, "-1", R},
      {dec_5_2u, "-0", N},
      {tiny, "-128", N},
      {tiny, "127", N},
      {tiny, "128", R},
      {tiny, "1.5", N},
      {tiny, "127.4", N},
      {tiny, "127.5", R},
      {tiny, "-128.5", R},
      {tiny, "1e2", N},
      {tiny, "1e3", R},
      {tiny, " 5\t", N},
      {tiny, "- 5", X},
      {tiny, ".", X},
      {tiny, "+7", N},
      {utiny, "255", N},
      {utiny, "256", R},
      {utiny, "-1", R},
      {big, "-9223372036854775808", N},
      {big, "9223372036854775808", R},
      {ubig, "18446744073709551615", N},
      {ubig, "18446744073709551616", R},
      {ubig, "-1", R},
      {ubig, "-0.4", N},
      {ubig, "1.8446744073709551615e19", N},
      {ubig, "18446744073709551615.5", R},
      {year, "2155", N},
      {year, "1901", N},
      {year, "69", N},
      {year, "1900", R},
      {year, "2156", R},
      {year, "MMXX", X},
      {year, "1e3", R},
      {year, "99.5", R},
      {year, " 0 ", N},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_number(c.column.get_data_type(), c.text, &c.column), c.expected)
        << static_cast<int>(c.column.get_data_type()) << " " << c.text;

  // Without the column the kind's own range holds; texts and other kinds are not checked.
  EXPECT_EQ(check_number(DataType::SMALLINT, "32768"), R);
  EXPECT_EQ(check_number(DataType::INT, "2147483647"), N);
  EXPECT_EQ(check_number(DataType::UINT, "4294967296"), R);
  EXPECT_EQ(check_number(DataType::FLOAT, "NaN"), X);
  EXPECT_EQ(check_number(DataType::STRING, "NaN"), N);
  EXPECT_EQ(check_number(DataType::BIT, "b'101'"), N);

  // A file pasted into a cell is not read: past the longest number text, digits are out of range
  // and anything else is no number. Up to it, a long text is read whole and the double it makes is
  // the nearest one.
  const std::string pasted(orvandel::model::data::LONGEST_NUMBER_TEXT + 1, '7');
  for (const ColumnModel* each : {&plain_float, &dbl, &big, &dec_65_30})
    EXPECT_EQ(check_number(each->get_data_type(), pasted, each), R);
  EXPECT_EQ(check_number(DataType::DOUBLE, pasted.substr(1) + "x", &dbl), X);
  const std::string zeros(orvandel::model::data::LONGEST_NUMBER_TEXT - 10, '0');
  EXPECT_EQ(check_number(DataType::DOUBLE, "1." + zeros + "1", &dbl), N);
  const std::string some = zeros.substr(100);
  EXPECT_EQ(check_number(DataType::FLOAT, "3.4028234" + some + "e38", &plain_float), N);
  EXPECT_EQ(check_number(DataType::FLOAT, "3.4028236" + some + "e38", &plain_float), R);
  EXPECT_EQ(check_number(DataType::DOUBLE, "0." + zeros + "1e" + std::to_string(zeros.size() + 309), &dbl), N);
  EXPECT_EQ(check_number(DataType::DOUBLE, "0." + zeros + "1e" + std::to_string(zeros.size() + 310), &dbl), R);
  // Just under and just over the halfway point between DBL_MAX and the next power of two, past
  // which the value is infinite.
  EXPECT_EQ(check_number(DataType::DOUBLE, "1.797693134862315807937289714053" + some + "e308", &dbl), N);
  EXPECT_EQ(check_number(DataType::DOUBLE, "1.797693134862315807937289714053" + some + "1e308", &dbl), N);
  EXPECT_EQ(check_number(DataType::DOUBLE, "1.797693134862315807937289714054e308", &dbl), R);

  // A MEDIUMINT is three bytes wide, whatever its kind says.
  const ColumnModel medium = column(DataType::INT, orvandel::model::data::COLUMN_MEDIUM_INT, 9),
                    umedium = column(DataType::UINT, U | orvandel::model::data::COLUMN_MEDIUM_INT, 8);
  EXPECT_EQ(check_number(DataType::INT, "-8388608", &medium), N);
  EXPECT_EQ(check_number(DataType::INT, "8388608", &medium), R);
  EXPECT_EQ(check_number(DataType::UINT, "16777215", &umedium), N);
  EXPECT_EQ(check_number(DataType::UINT, "16777216", &umedium), R);
}

// A text the check takes stands for the value the server stores of it.
TEST(NumberCheck, StoredTextIsTheServersValue) {
  constexpr unsigned U = orvandel::model::data::COLUMN_UNSIGNED;
  const ColumnModel year = column(DataType::SMALLINT, U, 4), integer = column(DataType::INT, 0, 11),
                    dec_10_2 = column(DataType::DECIMAL, 0, 12, 2), dec_3_0 = column(DataType::DECIMAL, 0, 4, 0),
                    real = column(DataType::FLOAT, 0, 12, 31);
  const struct {
    const ColumnModel& column;
    const char* text;
    const char* stored;
  } cases[] = {
      {year, "0", "2000"},           {year, "00", "2000"},         {year, "0000", "0000"},
      {year, " 000", "0000"},        {year, "0000 ", "2000"},      {year, "69", "2069"},
      {year, "70", "1970"},          {year, "2e3", "2000"},        {year, "1999.5", "2000"},
      {integer, " 5", "5"},          {integer, "5 ", "5"},         {integer, "1e3", "1000"},
      {integer, "-1.5", "-2"},       {integer, "-0.4", "0"},       {dec_10_2, " 1.5", "1.50"},
      {dec_10_2, "-1.555", "-1.56"}, {dec_10_2, "1e-400", "0.00"}, {dec_10_2, "-0.001", "0.00"},
      {dec_3_0, "1e2", "100"},       {real, " 1.5e3 ", "1.5e3"},   {integer, "x", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orvandel::model::data::stored_number_text(c.column.get_data_type(), c.text, &c.column), c.stored)
        << c.text;
}

}  // namespace
}  // namespace number_check_test
