#pragma once

#include <glibmm/refptr.h>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::contracts::ide {
class IWorkspace;
}
namespace orvandel::interface::intellisense {
class MemberDetail;
}
namespace orvandel::interface::objects {
class QueryView;
class SearchView;
}

namespace orvandel::interface::actions {

// The "search" action group: the menu of the metadata search view's results, acting on the selected
// result. "query" opens a query worksheet with a SELECT of the result; "open", "edit" and "source"
// need pages this build does not have yet and do nothing.
class SearchActions : public actions::core::ActionsBase {
public:
  SearchActions();

  // The SELECT that "query" writes for a result: all columns of a table or view, one column of a
  // column's table, a placeholder table for a database or schema; empty for anything else.
  static std::string query_text(objects::SearchView& view, const intellisense::MemberDetail& member, int limit);
  // Opens the query worksheet of "query" on `workspace` for the view's selected result; null when
  // nothing is selected.
  static objects::QueryView* query(contracts::ide::IWorkspace& workspace, objects::SearchView& view, int limit);

private:
  void action_query();
};

}  // namespace orvandel::interface::actions
