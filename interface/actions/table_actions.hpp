#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"
#include "interface/actions/worksheet_finder.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::objects {
class ITablePage;
class TableView;
class WorkPage;
}  // namespace orvandel::interface::objects

namespace orvandel::interface::actions {

// The "table" action group: saving the table designer and the row commands of its list pages
// (columns, indexes, foreign keys, checks, triggers), which act on the editor's active page when
// it is a list page and then mark that page changed.
class TableActions : public actions::core::ActionsBase {
public:
  TableActions();

  void set_target(std::function<Gtk::Widget*()> target) { m_finder.set_target(std::move(target)); }

private:
  objects::TableView* editor() const;
  // The editor's active list page, or null.
  objects::ITablePage* page(objects::TableView& view) const;
  // Runs `action` on the active list page and marks it changed.
  void on_page(const std::function<void(objects::ITablePage&, objects::TableView&)>& action, bool mark);
  static void mark_changed(objects::TableView& view);

  void action_table_save();
  void action_rows_delete();
  void action_rows_paste();

  WorksheetFinder m_finder;
};

}  // namespace orvandel::interface::actions
