/*
 * Lets lists of plain strings and flags use the general table model, by converting between them
 * and its typed cell values. Rows enter through create and append; cells later reach them again
 * through row_of and read them with text and flag.
 */
#include "interface/widgets/table_rows.hpp"

#include <gtkmm/listitem.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::interface::widgets {

using model::data::DataType;

Glib::RefPtr<model::data::TableModel> TableRows::create(const std::vector<std::string>& names,
                                                        const std::vector<bool>& flags) {
  std::vector<model::data::ColumnPtr> columns;
  // `flags` may be shorter than `names`: three names with {false, true} give a text, a boolean and
  // a text column.
  for (std::size_t i = 0; i < names.size(); ++i)
    columns.push_back(model::data::ColumnModel::create_full(
        names[i], i < flags.size() && flags[i] ? DataType::BOOLEAN : DataType::STRING));
  return model::data::TableModel::create_with_columns(std::move(columns));
}

void TableRows::append(model::data::TableModel& model, const std::vector<std::string>& cells) {
  auto row = model.new_row();
  const auto& columns = model.get_columns();
  // The shorter of the two lists ends the loop: surplus cells are ignored, and columns without a
  // cell stay as new_row left them. Only the exact text "true" sets a flag, so "True" or "1" gives
  // false.
  for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
    if (columns[i]->get_data_type() == DataType::BOOLEAN) set_flag(*row, i, cells[i] == "true");
    else set_text(*row, i, cells[i]);
  }
  model.append(row);
  // A listing, not an edit waiting to be saved, which the grid would tint as such.
  row->set_version(model::data::ROW_UNCHANGED);
}

// A cell without text reads as an empty string, so callers cannot tell the two apart.
std::string TableRows::text(const model::data::RowModel& row, std::size_t column) {
  return std::string(row.get_text_at(column).value_or(""));
}

void TableRows::set_text(model::data::RowModel& row, std::size_t column, const std::string& text) {
  row.set_value_at(column, model::data::ValueString::create(text));
}

// A missing value, or one that is not a boolean, reads as false.
bool TableRows::flag(const model::data::RowModel& row, std::size_t column) {
  auto value = std::dynamic_pointer_cast<model::data::ValueBoolean>(row.get_value_at(column));
  return value && value->get_boolean();
}

void TableRows::set_flag(model::data::RowModel& row, std::size_t column, bool value) {
  row.set_value_at(column, model::data::ValueBoolean::create(value));
}

Glib::RefPtr<model::data::RowModel> TableRows::row_of(Gtk::ListItem& item) {
  return std::dynamic_pointer_cast<model::data::RowModel>(item.get_item());
}

std::string TableRows::strip(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  // Leaving early for blank text ensures that the search from the end finds a character. For " ab
  // \n", first is 1 and the last is 2, so two characters are kept.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace orvandel::interface::widgets
