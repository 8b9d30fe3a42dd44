#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "marnel/data/column_model.hpp"

namespace orvandel::model::data {

// Whether a text typed for a number column is a value the column holds.
enum class NumberCheck { NUMBER, NOT_A_NUMBER, OUT_OF_RANGE };

// The check of `text` for a column of `type`, answered as the server answers the text given as a
// string in a strict session: blanks around the number, a fraction and an exponent are read, and
// an integer is rounded (half away from zero) before its range is checked; a YEAR is 0 to 99 or
// 1901 to 2155 (a SMALLINT the server marks unsigned); a DECIMAL is rounded to its scale, a FLOAT or
// DOUBLE to its declared digits. With `column`, its sign, declared digits (a data size and a scale as
// the server reports them) and width (a MEDIUMINT) hold; without it, the kind's own range. "NaN",
// "inf", hexadecimal and any other text are no number. Kinds that are not numbers (booleans
// included) are NUMBER: nothing to check. A text longer than LONGEST_NUMBER_TEXT (a file pasted
// into a cell) is not read: it is OUT_OF_RANGE when it holds only what a number may, else
// NOT_A_NUMBER.
NumberCheck check_number(DataType type, std::string_view text, const ColumnModel* column = nullptr);

// Longer than any number a person types: the digits of the widest DECIMAL many times over.
constexpr std::size_t LONGEST_NUMBER_TEXT = 64 * 1024;

// The text of the value the server stores for a `text` that check_number takes: an integer's whole
// number ("1e3" is "1000"), a YEAR's in the four digits the server shows (a YEAR "0" is "2000",
// "0000" is 0000), a DECIMAL's digits rounded to the column's scale, a floating-point number's
// text without the blanks around it. Any other text, and a text of another kind, comes back
// unchanged.
std::string stored_number_text(DataType type, std::string_view text, const ColumnModel* column = nullptr);

// What a FLOAT or DOUBLE column declared with `digits` and `scale` (FLOAT(M,D); a scale of 31 and
// over, or no digits, for a column declared without) stores for the number `value`, before the
// FLOAT is made a float: the value rounded to the declared decimals; nullopt where a strict session
// refuses it (beyond the column's range or the type's, a negative of an unsigned column, NaN).
std::optional<double> stored_floating(DataType type, double value, std::int64_t digits = 0, int scale = 31,
                                      bool is_unsigned = false);
// The largest magnitude such a column takes: 10^(M-D) - 10^-D of a FLOAT(M,D), else the type's own.
double largest_floating(DataType type, std::int64_t digits = 0, int scale = 31);

}  // namespace orvandel::model::data
