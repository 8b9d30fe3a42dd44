/*
 * Converts BIT values between typed text, stored big-endian bytes, decimal text and SQL literals,
 * with a 64-bit number as the common form. read() picks the notation by its prefix and passes the
 * digits to one parser for both bases; number_of() and bytes_of() go between bytes and number.
 * Whatever doesn't fit 64 bits gives nullopt and is not cut.
 */
#include "marnel/data/bit_text.hpp"

#include <glib.h>

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data::bit_text {

namespace {

// `shift` is the bits per digit, 4 for hexadecimal and 1 for binary. No digits at all is refused,
// so a bare "0x" is no number.
std::optional<std::uint64_t> digits_in_base(std::string_view digits, unsigned shift) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : digits) {
    const int digit = shift == 1 ? (c == '0' || c == '1' ? c - '0' : -1) : g_ascii_xdigit_value(c);
    // A digit is refused when making room for it would push set bits out at the top. Leading zeros
    // cost nothing, but a 17th digit after sixteen F's fails.
    if (digit < 0 || number >> (64 - shift)) return std::nullopt;
    number = number << shift | static_cast<std::uint64_t>(digit);
  }
  return number;
}

bool starts_with_mark(std::string_view text, char mark) {
  return text.size() >= 2 && text[0] == '0' && g_ascii_tolower(text[1]) == mark;
}

// x'0A', b'101': the quoted form of SQL's hexadecimal and bit literals.
bool is_quoted_form(std::string_view text, char mark) {
  // Three characters at least, so that the one quote in x' cannot count as both opening and
  // closing.
  return text.size() >= 3 && g_ascii_tolower(text[0]) == mark && text[1] == '\'' && text.back() == '\'';
}

}  // namespace

std::optional<std::uint64_t> read(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  // The marked forms go first, as their leading 0 would otherwise send them to the decimal parser.
  if (starts_with_mark(text, 'x')) return digits_in_base(text.substr(2), 4);
  if (starts_with_mark(text, 'b')) return digits_in_base(text.substr(2), 1);
  // SQL's x'' and b'' hold no bits: the number 0.
  if (is_quoted_form(text, 'x')) return text.size() == 3 ? 0 : digits_in_base(text.substr(2, text.size() - 3), 4);
  if (is_quoted_form(text, 'b')) return text.size() == 3 ? 0 : digits_in_base(text.substr(2, text.size() - 3), 1);
  if (!text.empty() && text.front() == '+') return std::nullopt;
  return detail::parse_uint64(text);
}

std::optional<std::uint64_t> number_of(std::string_view bytes) {
  std::uint64_t number = 0;
  for (char c : bytes) {
    // The top byte must be empty before the shift: a ninth byte is accepted only after leading
    // zero bytes. No bytes at all give 0, and 01 02 gives 258.
    if (number >> 56) return std::nullopt;
    // Through unsigned char, as a negative char would widen to set all the upper bits.
    number = number << 8 | static_cast<unsigned char>(c);
  }
  return number;
}

std::string text_of(std::string_view bytes) {
  if (auto number = number_of(bytes)) return std::to_string(*number);
  // Never from the server (a BIT has at most 64 bits): the bytes as a literal that reads them back.
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (char c : bytes) {
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string bytes_of(std::uint64_t number) {
  std::string bytes;
  // The lowest byte comes off first and each later one goes in front: 258 gives 02, then 01 02.
  for (std::uint64_t rest = number; rest; rest >>= 8) bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
  return bytes.empty() ? std::string(1, '\0') : bytes;
}

bool fits(std::uint64_t number, std::int64_t width) {
  // Shifting a 64-bit number by 64 is undefined, and width 64 holds any number anyway.
  if (width < 1 || width >= 64) return true;
  // For width 3, 5 (101) leaves 0 and fits, while 8 (1000) leaves 1 and does not.
  return number >> width == 0;
}

std::string literal(std::uint64_t number) {
  std::string bits;
  for (int bit = 63; bit >= 0; --bit) {
    const bool set = (number >> bit) & 1;
    // Zeros are written only after the first set bit, so 10 gives 1010.
    if (set || !bits.empty()) bits += set ? '1' : '0';
  }
  return "b'" + (bits.empty() ? std::string("0") : bits) + "'";
}

}  // namespace orvandel::model::data::bit_text
