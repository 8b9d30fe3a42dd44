#pragma once

#include <giomm/simpleaction.h>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::contracts::ide {
class IWorksheet;
class IWorkspace;
}  // namespace orvandel::interface::contracts::ide

namespace orvandel::interface::actions {

// The "history" action group: the level filter of the history worksheet (0 risky, 1 plain,
// 2 debug), whose state is the level last applied.
class HistoryActions : public actions::core::ActionsBase {
public:
  HistoryActions();

  // Applies `level` to `sheet` when the workspace has a connection and the sheet is a history
  // worksheet, then makes it the action's state; false, changing nothing, otherwise.
  static bool level_filter(contracts::ide::IWorkspace* workspace, contracts::ide::IWorksheet* sheet, int level,
                           Gio::SimpleAction& action);

private:
  Glib::RefPtr<Gio::SimpleAction> m_level_filter;
};

}  // namespace orvandel::interface::actions
