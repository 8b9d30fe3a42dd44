#pragma once

#include <memory>
#include <string>

#include "interface/storages/Transform/text_rows_editor.hpp"

namespace Gtk {
class Entry;
class Window;
}  // namespace Gtk
namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::builder {
class WhereView;
}

namespace orvandel::interface::storages::transform {

// The row filters of one table: WHERE conditions (without the word), one set of rows each, saved
// joined by ";". A condition is the user's own SQL, read on the source only. The icon of a row's
// entry opens a condition builder over the table's columns; closing it puts its condition in the row.
class Recordset : public TextRowsEditor {
public:
  Recordset();
  ~Recordset() override;

  // Prepares the condition builder for the table's columns.
  void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                  const std::shared_ptr<orvandel::model::meta::MetaTable>& table);

  // A row's entry changed: the row takes its text.
  void expression_entry_changed_handler(gpointer row, const std::string& text);
  // Opens the condition builder for the entry.
  void expr_icon_pressed_handler(Gtk::Entry& entry);
  // Closing the builder: its condition goes into the entry that opened it.
  bool expression_close_handler();

  Gtk::Window& get_expression_window() { return *m_window; }
  builder::WhereView& get_where_view() { return *m_where; }

private:
  std::shared_ptr<orvandel::model::meta::MetaTable> m_table;
  std::unique_ptr<Gtk::Window> m_window;
  builder::WhereView* m_where;
  Gtk::Entry* m_target = nullptr;
};

}  // namespace orvandel::interface::storages::transform
