#pragma once

#include <string>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::contracts::ide {
class IDataSheet;
class IWorksheet;
}  // namespace orvandel::interface::contracts::ide

namespace orvandel::interface::datagrid {
class DataGridView;
}

namespace orvandel::interface::actions {

// The "datagrid" action group: row editing, selection, navigation, reload and copying of the grid
// a data sheet shows. A page group of every page that shows a grid.
class DataGridActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it. `sheet` and `page` are the same page.
  explicit DataGridActions(contracts::ide::IDataSheet* sheet = nullptr, contracts::ide::IWorksheet* page = nullptr);

  // Runs a row or copy command on a grid; `sheet` gives the connection and names of SQL copies.
  // False for a name this group does not know.
  static bool act(const std::string& action, datagrid::DataGridView& grid, contracts::ide::IWorksheet* sheet);
  // Where insert_row and clone_row put the new row: the first selected position, -1 without one;
  // while transposed, the origin row of the active column.
  static int insert_position(datagrid::DataGridView& grid);
  static void select_inverse(datagrid::DataGridView& grid);

private:
  void run(const std::string& action);
  void action_copy_as_table();
  datagrid::DataGridView* grid() const;

  contracts::ide::IDataSheet* m_sheet;
  contracts::ide::IWorksheet* m_page;
};

}  // namespace orvandel::interface::actions
