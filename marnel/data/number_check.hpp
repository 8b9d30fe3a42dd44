#pragma once

#include <string_view>

#include "marnel/data/column_model.hpp"

namespace orvandel::model::data {

// Whether a text typed for a number column is a value the column holds.
enum class NumberCheck { NUMBER, NOT_A_NUMBER, OUT_OF_RANGE };

// The check of `text` for a column of `type`: integers are whole decimal numbers within the width
// and sign of the type (a YEAR, a SMALLINT the server marks unsigned, 0 to 99 or 1901 to 2155);
// DECIMAL, FLOAT and DOUBLE are decimal numbers with an optional exponent that fit the type, and,
// with `column`, its sign and declared digits (a data size and a scale as the server reports
// them). "NaN", "inf", hexadecimal and any other text are no number. Kinds that are not numbers
// (booleans included) are NUMBER: nothing to check.
NumberCheck check_number(DataType type, std::string_view text, const ColumnModel* column = nullptr);

}  // namespace orvandel::model::data
