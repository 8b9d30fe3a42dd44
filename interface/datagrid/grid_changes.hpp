#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/sql_action.hpp"

namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::interface::datagrid {

class IStorable;

// The pending edits of a grid as statements, for the grid's owner to save. Rows are found by the
// table's primary or unique key (every column and LIMIT 1 without one), NULL compared with IS NULL,
// an updated or deleted row by the values it had before its first change. A new row writes only
// the columns written into it; the server fills the others. An inserted or updated row is read back
// by its key after its statement, so that it shows what the server stored (its AUTO_INCREMENT
// number, defaults, ON UPDATE values, what a trigger changed).
//
// A save is whole where the table's engine allows it: its statements run in one transaction, and the
// first refusal rolls them all back, so that every row stays pending. Without transactions the first
// refusal stops the save; the rows before it are written, and report() says which.
//
// collect() and apply() run on the main loop; execute() only sends texts, so it may run on the
// connection's worker.
class GridChanges {
public:
  struct Change {
    Glib::RefPtr<orvandel::model::data::RowModel> row;
    vossa::contracts::database::SqlAction action = vossa::contracts::database::SqlAction::UPDATE;
    std::string sql;
    Glib::RefPtr<orvandel::model::data::RowModel> sent;
    // The SELECT that reads the stored row back; empty when nothing tells it apart.
    std::string read_back;
    // How the user finds the row: its place in the page and its key ("row 3 (id = 7)").
    std::string name;
  };
  // What one change sends.
  struct Statement {
    std::string sql;
    std::string read_back;
  };
  // What became of a statement.
  enum class Fate { NOT_SENT, WRITTEN, REFUSED, ROLLED_BACK };
  // Per statement: the affected count, or the error that stopped it, and the row read back.
  struct Outcome {
    std::int64_t affected = -1;
    std::string error;
    Glib::RefPtr<orvandel::model::data::TableModel> stored;
    Fate fate = Fate::NOT_SENT;
  };

  // The changes of the rows the grid has to save now (IStorable::get_rows_to_save); they count as
  // being saved until apply(). Throws Glib::Error, collecting nothing, while a cell holds a refused
  // text (IStorable::check_refusals).
  static std::vector<Change> collect(IStorable& grid, const vossa::contracts::database::IBuildable& builder);
  static std::vector<Statement> statements(const std::vector<Change>& changes);
  // Runs the statements in order until one fails (a count other than one is a failure); the rest
  // are not sent. With `transaction` they run in one, rolled back at the failure. No other thread's
  // statement runs on the connection meanwhile.
  static std::vector<Outcome> execute(vossa::contracts::database::IConnection& connection,
                                      const std::vector<Statement>& statements, bool transaction);
  // Marks the rows whose statement succeeded as saved, with what was read back; the others, and rows
  // edited again since collect(), stay pending. Returns the errors, one text per failed statement.
  static std::vector<std::string> apply(IStorable& grid, const std::vector<Change>& changes,
                                        const std::vector<Outcome>& outcomes);

  // What a failed save tells the user: the refused row and its error ("row 2 (id = 7): ..."), and
  // row by row what was written, rolled back or not sent, ending with what is still pending.
  struct Report {
    std::string refused;
    std::string detail;
  };
  static Report report(const std::vector<Change>& changes, const std::vector<Outcome>& outcomes);
};

}  // namespace orvandel::interface::datagrid
