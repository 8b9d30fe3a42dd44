#pragma once

#include <memory>
#include <string>

#include <gtkmm/stringlist.h>

#include "interface/datagrid/columns_dialog.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::objects::mysql {

// Edits an index's key parts as a grid of name (one of the table's columns), prefix length and
// order, read from and written back to the text of a field ("id(10) DESC, name"). A name the table
// lacks is kept unless the user picks another; rows without a name are left out.
//
// Use: create, initialize with the connection, load_table, present.
class MySQLColumnsDialog : public datagrid::ColumnsDialog {
public:
  MySQLColumnsDialog(datagrid::TextTarget target, const std::string& title);

  void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) override;
  // Offers the table's column names and reads the field's key parts into rows.
  void load_table(const orvandel::model::meta::MetaTable& table);
  void close_and_save_data() override;

  void column_setup_handler(std::size_t index, orvandel::model::data::DataType type, Gtk::ListItem& item) override;
  void column_bind_handler(Gtk::ListItem& item) override;

  // The field text of the rows, in order.
  std::string text() const;

  // The longest key prefix the server takes (InnoDB, in bytes).
  static constexpr int MAX_PREFIX = 3072;

private:
  Glib::RefPtr<Gtk::StringList> m_names = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_orders = Gtk::StringList::create({});
};

}  // namespace orvandel::interface::objects::mysql
