#pragma once

#include <functional>

#include <glibmm/refptr.h>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::contracts::ide {
class IWorksheet;
class IWorkspace;
}  // namespace orvandel::interface::contracts::ide
namespace orvandel::interface::intellisense {
class MemberDetail;
}
namespace orvandel::interface::objects {
class QueryView;
class SearchView;
}  // namespace orvandel::interface::objects

namespace orvandel::interface::actions {

// The "search" action group: the menu of the metadata search view's results, acting on the selected
// result. "open" lists a database's content in the object list or browses a table's data, "query"
// opens a query worksheet with a SELECT of the result and "source" one with its DDL; "edit" opens
// the result's editor.
class SearchActions : public actions::core::ActionsBase {
public:
  SearchActions();

  // The SELECT that "query" writes for a result: all columns of a table or view, one column of a
  // column's table, a placeholder table for a database or schema; empty for anything else.
  static std::string query_text(objects::SearchView& view, const intellisense::MemberDetail& member, int limit);
  // Opens the query worksheet of "query" on `workspace` for the view's selected result; null when
  // nothing is selected.
  static objects::QueryView* query(contracts::ide::IWorkspace& workspace, objects::SearchView& view, int limit);

  // "open": the object list explores a database or schema; a table, view or column's table opens
  // in a data browser page. Returns that page (null for the object list or nothing selected).
  static contracts::ide::IWorksheet* open(contracts::ide::IWorkspace& workspace, objects::SearchView& view);
  // "edit": the editor of a database, table, view, column's table, or of a function or procedure
  // where the connection explores them. Returns that page (null for any other result).
  static contracts::ide::IWorksheet* edit(contracts::ide::IWorkspace& workspace, objects::SearchView& view);
  // "source": a new query worksheet, filled with the DDL once the worker has read it; it stays
  // empty for a result that has no DDL.
  static objects::QueryView* source(contracts::ide::IWorkspace& workspace, objects::SearchView& view);

private:
  // Runs a command on the search page in front; without one it ends with a diagnostic.
  void on_search_page(const std::function<void(contracts::ide::IWorkspace&, objects::SearchView&)>& run);
};

}  // namespace orvandel::interface::actions
