#pragma once

#include <string>
#include <vector>

#include "interface/datagrid/columns_dialog.hpp"

namespace orvandel::interface::datagrid {

// Edits the values of an ENUM or SET column, one per row; Save writes them back as a quoted list
// ("'a', 'b'"), quotes and backslashes inside a value escaped.
class TypeValuesDialog : public ColumnsDialog {
public:
  TypeValuesDialog(TextTarget target, const std::string& title);

  // Reads the field's list into the rows (one empty row for an empty field).
  void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) override;
  void close_and_save_data() override;

  void column_setup_handler(std::size_t index, orvandel::model::data::DataType type, Gtk::ListItem& item) override;
  void column_bind_handler(Gtk::ListItem& item) override;

  // The values of a quoted list as SQL writes it ('a','it''s','b\'c'); unquoted pieces are trimmed.
  static std::vector<std::string> parse_values(const std::string& text);
  // The quoted list of the values, empty ones left out.
  static std::string format_values(const std::vector<std::string>& values);
};

}  // namespace orvandel::interface::datagrid
