#pragma once

#include <string>
#include <string_view>

struct ma_charset_info_st;  // the client library's character set table

namespace orvandel::providers::supports {

// The one escaper of string literals: the characters a literal must escape escaped, without the
// surrounding quotes. With backslashes (NUL, LF, CR, quote, double quote, backslash and ^Z get one),
// or, for a session in NO_BACKSLASH_ESCAPES, by doubling the quote, which is then the only character
// with a meaning. A multi-byte character of `charset` (the connection's; null: bytes) passes whole, so
// that a trailing byte that looks like a quote or a backslash is never split off it.
std::string escape_literal(std::string_view text, bool no_backslash_escapes,
                           const ma_charset_info_st* charset = nullptr);
// The same escaping appended to `out`, which saves a string per value where many are written.
void append_escaped_literal(std::string& out, std::string_view text, bool no_backslash_escapes,
                            const ma_charset_info_st* charset = nullptr);
// The escaping of a literal in a script written to run later, whose head sets a mode without
// NO_BACKSLASH_ESCAPES: NUL, LF, CR, backslash and ^Z with backslashes, and the quote doubled, which
// reads the same in every mode; the double quote needs nothing in a single-quoted literal. So a text
// without the first five characters reads the same in every mode (an object made in
// NO_BACKSLASH_ESCAPES is made again in its own mode).
void append_script_literal(std::string& out, std::string_view text, const ma_charset_info_st* charset = nullptr);
// The same escaping of a text with no byte above 0x7F (a character each in every client character
// set, so no character set is needed), written at `out`, which has room for twice the text. Returns
// the end of what was written.
char* write_script_literal_ascii(char* out, std::string_view text);

}  // namespace orvandel::providers::supports
