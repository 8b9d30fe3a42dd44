/*
 * Turns text into numbers and floating-point numbers into text for the value classes, reading by
 * rules that ignore the locale. The integer parsers rest on std::from_chars and accept a text only
 * when it is used up to its last character. The double parser checks the syntax first and converts
 * afterwards.
 */
#include "marnel/data/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <glib.h>

namespace orvandel::model::data::detail {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <class T> std::string shortest_text(T value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}
}  // namespace

std::optional<std::int64_t> parse_int64(std::string_view text) {
  // std::from_chars takes a minus sign but no plus, so the plus goes first; a lone "+" leaves an
  // empty text, refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_uint64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // For an unsigned type std::from_chars reads no minus sign, so a negative zero needs its own
  // case; "-5" still fails.
  if (text == "-0") return 0;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_decimal_text(std::string_view text, bool allow_exponent) {
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  // "5." and ".5" pass, while "." or a bare sign stops here.
  if (digits == 0) return false;
  if (allow_exponent && i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && is_digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

std::optional<double> parse_double(std::string_view text) {
  // Keeps out "inf", "nan" and hexadecimal, which g_ascii_strtod would read.
  if (!is_decimal_text(text, true)) return std::nullopt;
  std::string copy(text);
  double value = g_ascii_strtod(copy.c_str(), nullptr);
  return value;
}

std::string format_double(double value) { return shortest_text(value); }

// Stays in float: 0.1f gives "0.1", where widening to double first would give
// "0.10000000149011612".
std::string format_float(float value) { return shortest_text(value); }

}  // namespace orvandel::model::data::detail
