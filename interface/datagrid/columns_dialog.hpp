#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "interface/datagrid/igridable.hpp"
#include "interface/helpers/foreign_widget.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class Builder;
class Button;
class ColumnView;
class Editable;
class MultiSelection;
class SortListModel;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts {
class ITextEditable;
}

namespace orvandel::interface::datagrid {

// The field a columns dialog reads its list from and writes it back to.
struct TextTarget {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;

  static TextTarget of(Gtk::Editable& editable);
  static TextTarget of(contracts::ITextEditable& editable);
};

// Edits a short list held as text (index columns, ENUM values) as the rows of a small grid, with
// move, add and remove buttons; Save writes the list back into the caller's field.
class ColumnsDialog : public helpers::AdwWindowBase, public IGridable {
public:
  ColumnsDialog(TextTarget target, const std::string& title);

  virtual void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection);
  Gtk::ColumnView& get_grid() override { return m_datagrid; }
  const Glib::RefPtr<orvandel::model::data::TableModel>& get_table_model() const { return m_table; }
  Gtk::MultiSelection& get_selection() { return *m_selection.operator->(); }

  void button_moveup_clicked_handler();
  void button_movedown_clicked_handler();
  void button_append_clicked_handler();
  void button_remove_clicked_handler();
  // Save: writes the list (subclasses) and closes.
  virtual void close_and_save_data();

protected:
  // Shows the table model in the grid.
  void finish_loading();
  // Every row as changed, so that the grid redraws.
  void refresh_rows();

  TextTarget m_target;
  Glib::RefPtr<orvandel::model::data::TableModel> m_table;
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  Gtk::Button* m_button_append = nullptr;
  Gtk::Button* m_button_remove = nullptr;

private:
  ColumnsDialog(TextTarget target, const std::string& title, const Glib::RefPtr<Gtk::Builder>& builder);
  void move_row(guint from, guint to);

  Gtk::ColumnView& m_datagrid;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  Glib::RefPtr<Gtk::SortListModel> m_collator;
};

}  // namespace orvandel::interface::datagrid
