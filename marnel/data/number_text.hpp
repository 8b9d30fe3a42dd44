#pragma once

// Number parsing and formatting shared by the value classes and the factory (not a public API).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvandel::model::data::detail {

// Whole decimal integers with an optional sign, nothing else (no blanks, no fraction).
std::optional<std::int64_t> parse_int64(std::string_view text);
std::optional<std::uint64_t> parse_uint64(std::string_view text);
// A decimal number: [sign] digits [. digits] or [sign] . digits, optionally followed by an exponent.
bool is_decimal_text(std::string_view text, bool allow_exponent);
// A locale-independent double; nullopt unless the whole text is a number.
std::optional<double> parse_double(std::string_view text);
// The shortest text that reads back to the same number.
std::string format_double(double value);
std::string format_float(float value);

}  // namespace orvandel::model::data::detail
