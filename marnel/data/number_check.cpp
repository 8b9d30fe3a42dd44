#include "marnel/data/number_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <glib.h>

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data {

namespace {

// The server's scale of a floating-point column declared without digits.
constexpr int NOT_FIXED_DECIMALS = 31;

bool is_whole(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (!g_ascii_isdigit(c)) return false;
  return true;
}

NumberCheck whole(std::string_view text, std::int64_t low, std::uint64_t high) {
  if (!is_whole(text)) return NumberCheck::NOT_A_NUMBER;
  if (text.front() == '-') {
    auto value = detail::parse_int64(text);
    return value && *value >= low ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
  }
  auto value = detail::parse_uint64(text);
  return value && *value <= high ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
}

NumberCheck year(std::string_view text) {
  if (!is_whole(text)) return NumberCheck::NOT_A_NUMBER;
  auto value = detail::parse_int64(text);
  if (!value) return NumberCheck::OUT_OF_RANGE;
  return (*value >= 0 && *value <= 99) || (*value >= 1901 && *value <= 2155) ? NumberCheck::NUMBER
                                                                             : NumberCheck::OUT_OF_RANGE;
}

// The count of digits before the point of a decimal text (is_decimal_text with an exponent),
// leading zeros left out.
int integer_digits(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const auto e = text.find_first_of("eE");
  long exponent = e == std::string_view::npos ? 0 : std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
  std::string_view mantissa = text.substr(0, e);
  const auto point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  long before = static_cast<long>(point == std::string_view::npos ? mantissa.size() : point) + exponent;
  // Leading zeros move no digit before the point.
  std::size_t zeros = digits.find_first_not_of('0');
  if (zeros == std::string::npos) return 0;
  before -= static_cast<long>(zeros);
  return static_cast<int>(std::clamp<long>(before, 0, 1000));
}

bool negative(std::string_view text, double value) { return !text.empty() && text.front() == '-' && value != 0; }

NumberCheck decimal(std::string_view text, const ColumnModel* column) {
  if (!detail::is_decimal_text(text, true)) return NumberCheck::NOT_A_NUMBER;
  if (!column) return NumberCheck::NUMBER;
  const bool is_unsigned = column->has_flag(COLUMN_UNSIGNED);
  const double value = detail::parse_double(text).value_or(0);
  if (is_unsigned && negative(text, value)) return NumberCheck::OUT_OF_RANGE;
  const int scale = column->get_scale();
  // The server counts a sign and a point in the size of a DECIMAL.
  const auto precision = column->get_data_size() - (scale > 0 ? 1 : 0) - (is_unsigned ? 0 : 1);
  if (precision <= 0) return NumberCheck::NUMBER;
  return integer_digits(text) > precision - scale ? NumberCheck::OUT_OF_RANGE : NumberCheck::NUMBER;
}

NumberCheck floating(DataType type, std::string_view text, const ColumnModel* column) {
  auto value = detail::parse_double(text);
  if (!value) return NumberCheck::NOT_A_NUMBER;
  if (!std::isfinite(*value)) return NumberCheck::OUT_OF_RANGE;
  if (type == DataType::FLOAT && !std::isfinite(static_cast<float>(*value))) return NumberCheck::OUT_OF_RANGE;
  if (!column) return NumberCheck::NUMBER;
  if (column->has_flag(COLUMN_UNSIGNED) && negative(text, *value)) return NumberCheck::OUT_OF_RANGE;
  const int scale = column->get_scale();
  const auto digits = column->get_data_size();
  if (scale >= NOT_FIXED_DECIMALS || digits <= 0 || digits < scale) return NumberCheck::NUMBER;
  // FLOAT(M,D): D digits after the point, M in all; the value is rounded to D digits first.
  const double unit = std::pow(10.0, scale);
  const double rounded = std::round(std::fabs(*value) * unit) / unit;
  return rounded >= std::pow(10.0, static_cast<double>(digits - scale)) ? NumberCheck::OUT_OF_RANGE
                                                                        : NumberCheck::NUMBER;
}

}  // namespace

NumberCheck check_number(DataType type, std::string_view text, const ColumnModel* column) {
  constexpr auto i64 = std::numeric_limits<std::int64_t>::min();
  switch (type) {
    case DataType::TINYINT: return whole(text, -128, 127);
    case DataType::SMALLINT:
      // The server reports a YEAR as an unsigned SMALLINT-sized column.
      if (column && column->has_flag(COLUMN_UNSIGNED)) return year(text);
      return whole(text, -32768, 32767);
    case DataType::INT: return whole(text, std::numeric_limits<std::int32_t>::min(), 2147483647);
    case DataType::INTEGER:
    case DataType::BIGINT: return whole(text, i64, std::numeric_limits<std::int64_t>::max());
    case DataType::UTINYINT: return whole(text, 0, 255);
    case DataType::USMALLINT: return whole(text, 0, 65535);
    case DataType::UINT: return whole(text, 0, 4294967295u);
    case DataType::UBIGINT: return whole(text, 0, std::numeric_limits<std::uint64_t>::max());
    case DataType::DECIMAL:
    case DataType::MONEY: return decimal(text, column);
    case DataType::FLOAT:
    case DataType::DOUBLE: return floating(type, text, column);
    default: return NumberCheck::NUMBER;
  }
}

}  // namespace orvandel::model::data
