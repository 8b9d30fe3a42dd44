#pragma once

// Texts the HTML and Markdown schema documents share (not a public API): translations and the
// cells of a column row.

#include <array>
#include <initializer_list>
#include <string>

namespace orvandel::model::meta {
class MetaColumn;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::supports::data::documents::detail {

// A text of the gettext domain of the application.
std::string translate(const char* text);
// The translation of a printf format with "%s" for each argument, filled in.
std::string translate_format(const char* format, std::initializer_list<std::string> arguments);

// No, Name, Type, Length, Scale, Null, Primary key, Default, Description.
std::array<std::string, 9> column_cells(const model::meta::MetaColumn& column);

}  // namespace orvandel::vossa::supports::data::documents::detail
