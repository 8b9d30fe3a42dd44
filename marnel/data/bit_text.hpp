#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text of a BIT value, read and written in one place so that every path (grid, form, paste,
// import, exports, SQL) agrees: a BIT is a number, shown in decimal as the server's `b+0` shows it,
// and it takes a decimal number, 0x.../x'...' (hexadecimal) or b'...'/0b... (bits) typed.
namespace orvandel::model::data::bit_text {

// The number of a BIT's text; nullopt for any other text and for numbers beyond 64 bits.
std::optional<std::uint64_t> read(std::string_view text);
// The number of a BIT's stored bytes (big-endian, as the server sends them); nullopt beyond 64 bits.
std::optional<std::uint64_t> number_of(std::string_view bytes);
// The shown text of a BIT's stored bytes: the number in decimal.
std::string text_of(std::string_view bytes);
// The fewest big-endian bytes that hold the number (one for 0).
std::string bytes_of(std::uint64_t number);
// Whether the number fits a BIT(width) column (width 1 to 64; any other width is not checked).
bool fits(std::uint64_t number, std::int64_t width);
// b'1010': a literal the server reads as the same bits whatever the session's SQL mode.
std::string literal(std::uint64_t number);

}  // namespace orvandel::model::data::bit_text
