#pragma once

#include <giomm/simpleaction.h>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class HistoryView;
}

namespace orvandel::interface::actions {

// The "history" action group: the level filter of the history page (0 risky, 1 plain, 2 debug),
// whose state follows the page's level.
class HistoryActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit HistoryActions(objects::HistoryView* view = nullptr);

  // Applies `level` to the page when it shows a connection's log; false, changing nothing,
  // otherwise.
  static bool level_filter(objects::HistoryView& view, int level);

private:
  objects::HistoryView* m_view;
  Glib::RefPtr<Gio::SimpleAction> m_level_filter;
};

}  // namespace orvandel::interface::actions
