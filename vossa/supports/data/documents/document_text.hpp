#pragma once

// What the HTML and Markdown schema documents share (not a public API): the order of the objects
// and the cells of a column row.

#include <array>
#include <functional>
#include <initializer_list>
#include <string>

namespace orvandel::model::meta {
class MetaColumn;
class MetaDatabase;
class MetaObject;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::supports::data::documents::detail {

// A text of the gettext domain of the application.
std::string translate(const char* text);
// The translation of a printf format with "%s" for each argument, filled in.
std::string translate_format(const char* format, std::initializer_list<std::string> arguments);

// No, Name, Type, Length, Scale, Null, Primary key, Default, Description.
std::array<std::string, 9> column_cells(const model::meta::MetaColumn& column);

// Calls `visit` for the tables and then the views of each schema in turn, numbered from 1 across
// schemas; `is_view` tells the two kinds apart.
void for_each_object(const model::meta::MetaDatabase& database,
                     const std::function<void(int number, const model::meta::MetaObject& object, bool is_view)>& visit);

}  // namespace orvandel::vossa::supports::data::documents::detail
