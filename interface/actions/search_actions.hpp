#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class SearchView;
}

namespace orvandel::interface::actions {

// The "search" action group: the menu of the search page's results, acting on the selected
// result. "open" lists a database's content in the object list or browses a table's data, "query"
// opens a query worksheet with a SELECT of the result and "source" one with its DDL; "edit" opens
// the result's editor.
class SearchActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit SearchActions(objects::SearchView* view = nullptr);

private:
  objects::SearchView* m_view;
};

}  // namespace orvandel::interface::actions
