#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "interface/builder/ioperations.hpp"
#include "interface/objects/content/content_filter.hpp"

namespace Gtk {
class Button;
class CheckButton;
class Entry;
class FlowBox;
class ListBox;
class ListBoxRow;
class MenuButton;
class PopoverMenu;
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaTable;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::objects {

// The filter bar above a table data browser's grid: panels to choose the columns, the WHERE
// conditions and the ORDER BY entries, a preview of the last page query, and the buttons that
// reload ("sql-changed") or open the export and import wizards. The texts it hands over are
// built by ContentFilter: names quoted, values literals, only a custom condition as typed.
class ContentBuilder : public Gtk::Box, public builder::IOperations {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  ContentBuilder();
  ~ContentBuilder() override;

  // Fills the column panel and the column menus from the table's columns.
  void initialize(const Connection& connection, const std::shared_ptr<orvandel::model::meta::MetaTable>& meta_table);
  // The chosen columns, or "*".
  const std::string& get_columns() const { return m_columns; }
  // Their names; none for "*".
  const std::vector<std::string>& get_column_names() const { return m_chosen; }
  // The condition and the order list, built anew at each call.
  const std::string& get_wheres();
  const std::string& get_orders();
  // The preview editor.
  editor::CodeView* get_editor() const { return m_preview; }
  void set_preview_text(const std::string& text);
  int get_toolbar_height() const;

  widgets::Toolbar& get_toolbar() { return *m_toolbar; }
  Gtk::Stack& get_stack() { return *m_stack; }
  Gtk::ListBox& get_listbox_where() { return *m_listbox_where; }
  Gtk::ListBox& get_listbox_order() { return *m_listbox_order; }
  Gtk::FlowBox& get_flowbox_column() { return *m_flowbox_column; }

  // Row building, as the "+" and "()" buttons do it.
  void add_where_condition();
  void add_where_bracket();
  void add_order_entry();
  // The rows as the filter texts read them, in list order.
  std::vector<ContentFilter::WhereRow> where_rows() const;
  std::vector<ContentFilter::OrderRow> order_rows() const;

  // The widgets of a WHERE condition row, for callers that set a row up as a user would.
  struct WhereWidgets {
    Gtk::ListBoxRow* row = nullptr;
    Gtk::Box* content = nullptr;
    ContentFilter::WhereRow::Kind kind = ContentFilter::WhereRow::Kind::CONDITION;
    bool empty = true;
    Gtk::CheckButton* check = nullptr;
    Gtk::MenuButton* column = nullptr;
    Gtk::MenuButton* operation = nullptr;
    std::string symbol = "=";
    Gtk::Entry* value = nullptr;
    Gtk::Button* bracket = nullptr;
    Gtk::Button* conjunction = nullptr;
  };
  struct OrderWidgets {
    Gtk::ListBoxRow* row = nullptr;
    Gtk::Box* content = nullptr;
    bool empty = true;
    Gtk::CheckButton* check = nullptr;
    Gtk::MenuButton* column = nullptr;
    Gtk::MenuButton* method = nullptr;
    std::string symbol = "NONE";
  };
  std::vector<std::unique_ptr<WhereWidgets>>& get_where_widgets() { return m_where; }
  std::vector<std::unique_ptr<OrderWidgets>>& get_order_widgets() { return m_order; }
  // Picks an operator for a row, as its menu does.
  void set_operation(WhereWidgets& row, const std::string& symbol);

  sigc::signal<void()>& signal_sql_changed() { return m_signal_sql_changed; }
  sigc::signal<void()>& signal_data_export() { return m_signal_data_export; }
  sigc::signal<void()>& signal_data_import() { return m_signal_data_import; }

private:
  void build_actions();
  void toolbar_button_clicked(Gtk::ToggleButton& button);
  void update_paned_position();
  void update_columns();
  WhereWidgets& append_where_row();
  void append_empty_where_row();
  void append_empty_order_row();
  Gtk::Button* make_conjunction();
  Gtk::Box* make_add_box();
  void place_add_box(WhereWidgets& row);
  void remove_where_row(WhereWidgets* row);
  void remove_order_row(OrderWidgets* row);
  void add_context_menu(Gtk::Widget& widget, Gtk::PopoverMenu& popover);
  Glib::RefPtr<Gio::Menu> build_operation_menu();
  Glib::RefPtr<Gio::Menu> build_method_menu();

  Connection m_connection;
  widgets::Toolbar* m_toolbar = nullptr;
  Gtk::Stack* m_stack = nullptr;
  Gtk::FlowBox* m_flowbox_column = nullptr;
  Gtk::ListBox* m_listbox_where = nullptr;
  Gtk::ListBox* m_listbox_order = nullptr;
  editor::CodeView* m_preview = nullptr;
  Gtk::Box* m_add_box = nullptr;
  Gtk::Button* m_order_add = nullptr;
  std::vector<Gtk::CheckButton*> m_column_checks;
  std::vector<std::string> m_column_names;
  // The columns that hold numbers: their values go in bare.
  std::set<std::string> m_number_columns;
  std::vector<std::unique_ptr<WhereWidgets>> m_where;
  std::vector<std::unique_ptr<OrderWidgets>> m_order;
  Glib::RefPtr<Gio::Menu> m_where_column_menu;
  Glib::RefPtr<Gio::Menu> m_order_column_menu;
  Glib::RefPtr<Gio::Menu> m_operation_menu;
  Glib::RefPtr<Gio::Menu> m_method_menu;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  // The buttons whose menu was opened last: the menu actions act on them.
  WhereWidgets* m_where_target = nullptr;
  OrderWidgets* m_order_target = nullptr;
  int m_bracket_count = 0;
  std::string m_columns = "*";
  std::vector<std::string> m_chosen;
  std::string m_wheres;
  std::string m_orders;
  sigc::signal<void()> m_signal_sql_changed;
  sigc::signal<void()> m_signal_data_export;
  sigc::signal<void()> m_signal_data_import;
};

}  // namespace orvandel::interface::objects
