#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/table_model.hpp"

namespace Gtk {
class ListItem;
}

namespace orvandel::interface::widgets {

// The lists of the wizards' pages are table models of text and boolean columns; these read and
// write their cells.
class TableRows {
public:
  TableRows() = delete;

  // A model of the named columns, each a text column, or a boolean one where `flags` says so.
  static Glib::RefPtr<orvandel::model::data::TableModel> create(const std::vector<std::string>& names,
                                                                const std::vector<bool>& flags = {});
  // Appends a row of these cells: texts in text columns, "true" in boolean ones.
  static void append(orvandel::model::data::TableModel& model, const std::vector<std::string>& cells);

  static std::string text(const orvandel::model::data::RowModel& row, std::size_t column);
  static void set_text(orvandel::model::data::RowModel& row, std::size_t column, const std::string& text);
  static bool flag(const orvandel::model::data::RowModel& row, std::size_t column);
  static void set_flag(orvandel::model::data::RowModel& row, std::size_t column, bool value);

  // The row a list item shows; null when it shows none.
  static Glib::RefPtr<orvandel::model::data::RowModel> row_of(Gtk::ListItem& item);
  // The same text without white space at either end.
  static std::string strip(const std::string& text);
};

}  // namespace orvandel::interface::widgets
