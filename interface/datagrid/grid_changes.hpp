#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "vossa/contracts/database/sql_action.hpp"

namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::interface::datagrid {

class IStorable;

// The pending edits of a grid as statements, for the grid's owner to save. Rows are found by the
// table's primary or unique key (every column and LIMIT 1 without one), NULL compared with IS NULL,
// an updated or deleted row by the values it had before its first change.
//
// collect() and apply() run on the main loop; execute() only sends texts, so it may run on the
// connection's worker.
class GridChanges {
public:
  struct Change {
    Glib::RefPtr<model::data::RowModel> row;
    vossa::contracts::database::SqlAction action = vossa::contracts::database::SqlAction::UPDATE;
    std::string sql;
    Glib::RefPtr<model::data::RowModel> sent;
  };
  // Per statement: the affected count, or the error that stopped it.
  struct Outcome {
    std::int64_t affected = -1;
    std::string error;
  };

  static std::vector<Change> collect(const IStorable& grid, const vossa::contracts::database::IBuildable& builder);
  // Runs the statements in order; in a transaction (rolled back at the first failure) with
  // `transaction`, else each on its own. A count other than one is a failure.
  static std::vector<Outcome> execute(vossa::contracts::database::IConnection& connection,
                                      const std::vector<std::string>& statements, bool transaction);
  // Marks the rows whose statement succeeded as saved; the others, and rows edited again since
  // collect(), stay pending. Returns the errors, one text per failed statement.
  static std::vector<std::string> apply(IStorable& grid, const std::vector<Change>& changes,
                                        const std::vector<Outcome>& outcomes);
};

}  // namespace orvandel::interface::datagrid
