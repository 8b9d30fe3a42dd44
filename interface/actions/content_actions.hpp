#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class ContentView;
}

namespace orvandel::interface::actions {

// The "content" action group of the table data browser, a page group: reading the page shown
// again ("refresh", F5 by default, the key that runs a worksheet) and saving the pending edits
// ("save", Control+S as on every page that saves), sensitive only while edits are pending; Refresh
// is insensitive while the page reads.
class ContentActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit ContentActions(objects::ContentView* view = nullptr);

private:
  objects::ContentView* m_view;
};

}  // namespace orvandel::interface::actions
