#pragma once

namespace orvandel::interface::datagrid {
class DataGridView;
}

namespace orvandel::interface::contracts::ide {

// A worksheet that shows a data grid; the data-grid actions act on the current worksheet's grid.
class IDataSheet {
public:
  virtual ~IDataSheet() = default;

  // The grid on show, borrowed; null when the selected result holds none (a messages tab).
  virtual datagrid::DataGridView* get_datagrid() = 0;
};

}  // namespace orvandel::interface::contracts::ide
