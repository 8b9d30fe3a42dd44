#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Small text tools shared by the builders.
namespace orvandel::vossa::supports::database::builder_text {

// A decimal number as SQL reads it bare: sign, digits, one point, exponent (DatabaseHelper's test).
bool is_number(std::string_view text);
// An even count of hexadecimal digits, the empty text included (DatabaseHelper's test).
bool is_hex(std::string_view text);
// The bytes in upper-case hexadecimal.
std::string to_hex(std::string_view bytes);
// to_hex(bytes) appended to `out`.
void append_hex(std::string& out, std::string_view bytes);
// The same digits written at `out`, which has room for them; returns their end.
char* write_hex(char* out, std::string_view bytes);

std::string upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view text, std::string_view prefix);
// White space removed at both ends.
std::string trim(std::string_view text);
// The pieces between separators, each trimmed; empty pieces are dropped.
std::vector<std::string> split_list(std::string_view text, char separator = ',');
// The pieces of a list between its top-level commas (not inside brackets or quotes), each trimmed;
// a blank list gives none.
std::vector<std::string> split_top_level(std::string_view list);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

// What a backslash and `escaped` stand for in a string literal, appended to `out`.
void append_escape(std::string& out, char escaped);

// The values of a list as written in an ENUM or SET type or typed by a user: quoted values (a
// doubled quote inside, backslash escapes read as a string literal's) and bare ones, separated by
// commas; bare values are trimmed.
std::vector<std::string> value_list(std::string_view text);

// A name made of letters, digits, "_" and "$" only (a keyword, an engine, a character set...).
bool is_word(std::string_view text);

}  // namespace orvandel::vossa::supports::database::builder_text

namespace orvandel::vossa::supports::database::builder_text {

// The body of a routine, trigger or event as a CREATE statement takes it: the stored text when it
// is one statement without a ";" at its end, or one BEGIN ... END block; otherwise (several
// statements, or statements ended by ";" as in a block whose BEGIN and END were taken off) the text
// within "BEGIN\n  " and "\nEND". Quotes and comments are honoured.
std::string routine_body(std::string_view body);
// How many statements the text holds at its top level (0 for blank text).
int statement_count(std::string_view text);
// The text without a BEGIN ... END pair that encloses all of it (the two words in upper case only,
// unless `ignore_case`), stripped; the stripped text when there is no such pair.
std::string unwrap_block(std::string_view text, bool ignore_case);
// The text the server keeps for a body (`verbatim`, its layout and letter case as written) where it
// still says what `body` says: the same text, or the same inside BEGIN ... END; otherwise the body
// as a CREATE statement takes it (routine_body).
std::string stored_body(std::string_view verbatim, std::string_view body);

}  // namespace orvandel::vossa::supports::database::builder_text

namespace orvandel::vossa::supports::database::builder_text {

bool one_of(std::string_view value, std::initializer_list<std::string_view> names);

}  // namespace orvandel::vossa::supports::database::builder_text
