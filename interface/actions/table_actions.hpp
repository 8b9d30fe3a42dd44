#pragma once

#include <functional>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class ITablePage;
class TableView;
}  // namespace orvandel::interface::objects

namespace orvandel::interface::actions {

// The "table" action group: saving the table designer and the row commands of its list pages
// (columns, indexes, foreign keys, checks, triggers), which act on the editor's active page when
// it is a list page and then mark that page changed. A page group of the designer.
class TableActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit TableActions(objects::TableView* view = nullptr);

private:
  // Runs `action` on the active list page and marks it changed.
  void on_page(const std::function<void(objects::ITablePage&, objects::TableView&)>& action, bool mark);

  void action_table_save();
  void action_rows_delete();
  void action_rows_paste();

  objects::TableView* m_view;
};

}  // namespace orvandel::interface::actions
