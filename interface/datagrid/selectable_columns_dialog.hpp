#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>

#include "interface/datagrid/columns_dialog.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::datagrid {

// Ticks names among the columns of a table or the values of a query; Save writes the ticked names
// joined by "," in list order. Names already in the field (split at ",", matched exactly) start
// ticked.
class SelectableColumnsDialog : public ColumnsDialog {
public:
  SelectableColumnsDialog(TextTarget target, const std::string& title);

  void load_with_table(const orvandel::model::meta::MetaTable& table);
  // Lists the texts of column `index` of the rows the SQL returns; runs on the connection's worker.
  void load_with_sql(const std::shared_ptr<vossa::contracts::database::IConnection>& connection, const std::string& sql,
                     unsigned index, std::function<void()> done = {});
  void load_with_names(const std::vector<std::string>& names);

  void close_and_save_data() override;

  void column_setup_handler(std::size_t index, orvandel::model::data::DataType type, Gtk::ListItem& item) override;
  void column_bind_handler(Gtk::ListItem& item) override;

private:
  void finish();
  // Cancelled when the dialog goes: a column list arriving later is dropped.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();

public:
  ~SelectableColumnsDialog() override { m_cancellable->cancel(); }
};

}  // namespace orvandel::interface::datagrid
