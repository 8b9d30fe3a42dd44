#include "marnel/data/number_check.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <glib.h>

namespace orvandel::model::data {

namespace {

// The server's scale of a floating-point column declared without digits.
constexpr int NOT_FIXED_DECIMALS = 31;
// Past this many places an exponent makes any number but zero overflow every type, or vanish.
constexpr std::int64_t FAR = std::int64_t(1) << 40;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A number read from a string as the server reads it: blanks, a sign, digits with perhaps a point,
// perhaps an exponent (only with a digit after it), blanks. Its value is 0.digits x 10^point.
struct Scanned {
  bool number = false;
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  std::int64_t point = 0;
  std::string_view text;  // the number without the blanks around it
  // The exponent as written (0 without one, saturated far out) and the digits after the point.
  std::int64_t exponent = 0;
  std::int64_t fraction = 0;
};

Scanned scan(std::string_view text) {
  Scanned s;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && is_blank(text[i])) ++i;
  const std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) s.negative = text[i++] == '-';
  bool any = false;
  for (; i < n && g_ascii_isdigit(text[i]); ++i) {
    any = true;
    if (s.digits.empty() && text[i] == '0') continue;
    s.digits += text[i];
    ++s.point;
  }
  if (i < n && text[i] == '.') {
    for (++i; i < n && g_ascii_isdigit(text[i]); ++i) {
      any = true;
      ++s.fraction;
      if (s.digits.empty() && text[i] == '0') --s.point;
      else s.digits += text[i];
    }
  }
  if (!any) return s;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool down = j < n && text[j] == '-';
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && g_ascii_isdigit(text[j])) {
      std::int64_t exponent = 0;
      for (; j < n && g_ascii_isdigit(text[j]); ++j)
        if (exponent < FAR) exponent = exponent * 10 + (text[j] - '0');
      exponent = std::min(exponent, FAR);
      s.exponent = down ? -exponent : exponent;
      s.point += s.exponent;
      i = j;
    }
  }
  s.text = text.substr(start, i - start);
  while (i < n && is_blank(text[i])) ++i;
  if (i != n) return s;
  while (!s.digits.empty() && s.digits.back() == '0') s.digits.pop_back();
  if (s.digits.empty()) s.point = 0;
  s.number = true;
  return s;
}

// The digits of the scanned value rounded half away from zero at `places` after the point, as a
// whole number of units of 10^-places: its digits, no leading zeros ("" for zero).
std::string rounded_units(const Scanned& s, std::int64_t places) {
  if (s.digits.empty()) return {};
  const std::int64_t keep = s.point + places;
  if (keep < 0) return {};
  // Far past any type's digits: a stand-in as long as that.
  if (keep > 4096) return std::string(4096, '9');
  const auto size = static_cast<std::int64_t>(s.digits.size());
  std::string units = s.digits.substr(0, static_cast<std::size_t>(std::min(keep, size)));
  if (keep > size) units.append(static_cast<std::size_t>(keep - size), '0');
  if (keep < size && s.digits[static_cast<std::size_t>(keep)] >= '5') {
    std::size_t at = units.size();
    while (at > 0 && units[at - 1] == '9') units[--at] = '0';
    if (at == 0) units.insert(units.begin(), '1');
    else ++units[at - 1];
  }
  const auto first = units.find_first_not_of('0');
  return first == std::string::npos ? std::string() : units.substr(first);
}

// The whole number the server makes of a scanned text; nullopt past 64 bits.
std::optional<std::uint64_t> whole_number(const Scanned& s) {
  const std::string units = rounded_units(s, 0);
  if (units.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : units) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

struct Range {
  std::uint64_t below;  // the magnitude of the lowest value
  std::uint64_t above;  // the highest value
};

bool is_integer_kind(DataType type) {
  switch (type) {
    case DataType::TINYINT:
    case DataType::SMALLINT:
    case DataType::INT:
    case DataType::INTEGER:
    case DataType::BIGINT:
    case DataType::UTINYINT:
    case DataType::USMALLINT:
    case DataType::UINT:
    case DataType::UBIGINT: return true;
    default: return false;
  }
}

bool is_year(DataType type, const ColumnModel* column) {
  // The server reports a YEAR as an unsigned SMALLINT-sized column.
  return type == DataType::SMALLINT && column && column->has_flag(COLUMN_UNSIGNED);
}

Range range_of(DataType type, const ColumnModel* column) {
  constexpr std::uint64_t i64 = std::uint64_t(1) << 63;
  const bool medium = column && column->has_flag(COLUMN_MEDIUM_INT);
  switch (type) {
    case DataType::TINYINT: return {128, 127};
    case DataType::SMALLINT: return {32768, 32767};
    case DataType::INT: return medium ? Range{8388608, 8388607} : Range{2147483648u, 2147483647};
    case DataType::UTINYINT: return {0, 255};
    case DataType::USMALLINT: return {0, 65535};
    case DataType::UINT: return {0, medium ? 16777215u : 4294967295u};
    case DataType::UBIGINT: return {0, std::numeric_limits<std::uint64_t>::max()};
    default: return {i64, i64 - 1};
  }
}

// The year the server stores for a whole number `value` read from a text of `length` bytes:
// nullopt beyond its range. Two digits name 1970 to 2069, and so does zero, but for a zero
// written in four characters ("0000"), which is the year 0.
std::optional<std::int64_t> year_of(bool negative, std::optional<std::uint64_t> value, std::size_t length) {
  if (!value || (negative && *value != 0)) return std::nullopt;
  const auto year = static_cast<std::int64_t>(*value);
  if ((year >= 100 && year <= 1900) || year > 2155) return std::nullopt;
  if (year == 0 && length == 4) return 0;
  if (year < 70) return year + 2000;
  if (year < 100) return year + 1900;
  return year;
}

NumberCheck whole(DataType type, const Scanned& s, std::size_t length, const ColumnModel* column) {
  // The server refuses an integer's text whose exponent, with ten for each digit after the point,
  // reaches 210, whatever its value: as cut short below zero, as out of range above.
  if (s.exponent != 0 && std::abs(s.exponent) + 10 * std::min(s.fraction, FAR) >= 210)
    return s.exponent < 0 ? NumberCheck::NOT_A_NUMBER : NumberCheck::OUT_OF_RANGE;
  const auto value = whole_number(s);
  if (is_year(type, column))
    return year_of(s.negative, value, length) ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
  const Range range = range_of(type, column);
  if (!value) return NumberCheck::OUT_OF_RANGE;
  if (s.negative && *value != 0) return *value <= range.below ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
  return *value <= range.above ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
}

// DECIMAL(M,D) as the server reports it: a size that counts a sign and a point besides the digits.
struct Digits {
  std::int64_t precision;
  int scale;
};

std::optional<Digits> decimal_digits(const ColumnModel* column) {
  if (!column) return std::nullopt;
  const int scale = column->get_scale();
  const std::int64_t precision =
      column->get_data_size() - (scale > 0 ? 1 : 0) - (column->has_flag(COLUMN_UNSIGNED) ? 0 : 1);
  if (precision <= 0 || scale < 0 || scale > precision) return std::nullopt;
  return Digits{precision, scale};
}

NumberCheck decimal(const Scanned& s, const ColumnModel* column) {
  if (!column) return NumberCheck::NUMBER;
  if (column->has_flag(COLUMN_UNSIGNED) && s.negative && !s.digits.empty()) return NumberCheck::OUT_OF_RANGE;
  const auto digits = decimal_digits(column);
  if (!digits) return NumberCheck::NUMBER;
  const std::string units = rounded_units(s, digits->scale);
  const auto whole_digits = static_cast<std::int64_t>(units.size()) - digits->scale;
  return whole_digits > digits->precision - digits->scale ? NumberCheck::OUT_OF_RANGE : NumberCheck::NUMBER;
}

double power_of_ten(std::int64_t exponent) {
  return g_ascii_strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
}

// The double nearest the scanned number, read in a time that does not grow with the text: no double
// has a rounding boundary of more than 767 significant digits, so the digits past 800 decide nothing
// but that there are more, which one digit more says as well.
double value_of(const Scanned& s) {
  constexpr std::int64_t beyond = 400;
  constexpr std::size_t decisive = 800;
  if (s.digits.empty() || s.point < -beyond) return s.negative ? -0.0 : 0.0;
  if (s.point > beyond) return s.negative ? -HUGE_VAL : HUGE_VAL;
  std::string text = s.negative ? "-0." : "0.";
  text.append(s.digits, 0, std::min(s.digits.size(), decisive));
  if (s.digits.size() > decisive) text += '1';
  text += "e" + std::to_string(s.point);
  return g_ascii_strtod(text.c_str(), nullptr);
}

NumberCheck floating(DataType type, const Scanned& s, const ColumnModel* column) {
  const double value = value_of(s);
  if (!std::isfinite(value)) return NumberCheck::OUT_OF_RANGE;
  if (!column) return stored_floating(type, value) ? NumberCheck::NUMBER : NumberCheck::OUT_OF_RANGE;
  return stored_floating(type, value, column->get_data_size(), column->get_scale(), column->has_flag(COLUMN_UNSIGNED))
             ? NumberCheck::NUMBER
             : NumberCheck::OUT_OF_RANGE;
}

}  // namespace

NumberCheck check_number(DataType type, std::string_view text, const ColumnModel* column) {
  const bool integer = is_integer_kind(type);
  const bool exact = type == DataType::DECIMAL || type == DataType::MONEY;
  const bool approximate = type == DataType::FLOAT || type == DataType::DOUBLE;
  if (!integer && !exact && !approximate) return NumberCheck::NUMBER;
  if (text.size() > LONGEST_NUMBER_TEXT)
    return text.find_first_not_of("0123456789+-.eE \t\n\v\f\r") == std::string_view::npos ? NumberCheck::OUT_OF_RANGE
                                                                                          : NumberCheck::NOT_A_NUMBER;
  const Scanned s = scan(text);
  if (!s.number) return NumberCheck::NOT_A_NUMBER;
  if (integer) return whole(type, s, text.size(), column);
  if (exact) return decimal(s, column);
  return floating(type, s, column);
}

std::string stored_number_text(DataType type, std::string_view text, const ColumnModel* column) {
  if (check_number(type, text, column) != NumberCheck::NUMBER) return std::string(text);
  const Scanned s = scan(text);
  if (!s.number) return std::string(text);
  if (is_integer_kind(type)) {
    const auto value = whole_number(s);
    if (is_year(type, column)) {
      // Four digits, as the server shows a year: the year 0 is 0000, which "0" is not.
      const std::string year = std::to_string(year_of(s.negative, value, text.size()).value_or(0));
      return std::string(4 - std::min<std::size_t>(year.size(), 4), '0') + year;
    }
    if (!value) return std::string(text);
    return (s.negative && *value != 0 ? "-" : "") + std::to_string(*value);
  }
  if (type == DataType::DECIMAL || type == DataType::MONEY) {
    const auto digits = decimal_digits(column);
    if (!digits) return std::string(s.text);
    std::string units = rounded_units(s, digits->scale);
    const bool negative = s.negative && !units.empty();
    const auto scale = static_cast<std::size_t>(digits->scale);
    if (units.size() <= scale) units.insert(0, scale + 1 - units.size(), '0');
    if (scale > 0) units.insert(units.size() - scale, ".");
    return (negative ? "-" : "") + units;
  }
  return std::string(s.text);
}

namespace {
bool has_digits(std::int64_t digits, int scale) {
  return scale < NOT_FIXED_DECIMALS && digits > 0 && digits >= scale && digits - scale <= 308;
}
}  // namespace

double largest_floating(DataType type, std::int64_t digits, int scale) {
  if (!has_digits(digits, scale)) return type == DataType::FLOAT ? FLT_MAX : DBL_MAX;
  return power_of_ten(digits - scale) - 1.0 / power_of_ten(scale);
}

std::optional<double> stored_floating(DataType type, double value, std::int64_t digits, int scale, bool is_unsigned) {
  if (std::isnan(value) || (is_unsigned && value < 0)) return std::nullopt;
  // FLOAT(M,D): D digits after the point, M in all; the value is rounded to D digits first.
  if (has_digits(digits, scale) && !std::isinf(value)) {
    const double unit = power_of_ten(scale);
    value = std::floor(value) + std::rint((value - std::floor(value)) * unit) / unit;
  }
  const double largest = largest_floating(type, digits, scale);
  if (value < -largest || value > largest) return std::nullopt;
  return value;
}

}  // namespace orvandel::model::data
