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
// refusal stops the save; the rows before it are written, and report() says which. The session is
// shared with the worksheets: where it has a transaction open (or autocommit off), the save writes
// under a savepoint of it instead, goes back to the savepoint at a refusal and leaves the commit to
// the user. A statement, or a COMMIT, whose answer is lost with the connection leaves its rows'
// fate unknown: they are held (being saved) until read back on a connection of their own
// (probes, read_again, settle), so that no second save writes them twice.
//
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
  enum class Fate { NOT_SENT, WRITTEN, REFUSED, ROLLED_BACK, UNKNOWN };
  // Per statement: the affected count, or the error that stopped it, and the row read back.
  struct Outcome {
    std::int64_t affected = -1;
    std::string error;
    Glib::RefPtr<orvandel::model::data::TableModel> stored;
    Fate fate = Fate::NOT_SENT;
    // The fate was unknown and was told by reading the row again on a connection of its own.
    bool read_again = false;
  };
  // How a save wrote its statements.
  enum class Way {
    OWN,         // in a transaction of its own, committed at its end
    SAVEPOINT,   // under a savepoint of the transaction open in the session, left for its user to end
    STATEMENTS,  // one by one: the table keeps no transactions
  };
  struct Saved {
    Way way = Way::STATEMENTS;
    // The session had a transaction of its user's open, or autocommit off.
    bool users = false;
    // The server ended that transaction meanwhile (the connection lost, a deadlock), undoing all of it.
    bool users_ended = false;
    std::vector<Outcome> outcomes;
  };
  // What a row's probe read on a connection of its own: its rows, or why it could not.
  struct Probe {
    Glib::RefPtr<orvandel::model::data::TableModel> rows;
    std::string error;
  };

  // The changes of the rows the grid has to save now (IStorable::get_rows_to_save); they count as
  // being saved until apply(). Throws Glib::Error, collecting nothing, while a cell holds a refused
  // text (IStorable::check_refusals).
  static std::vector<Change> collect(IStorable& grid, const vossa::contracts::database::IBuildable& builder);
  static std::vector<Statement> statements(const std::vector<Change>& changes);
  // Runs the statements in order until one fails (a count other than one is a failure); the rest
  // are not sent. With `transaction` they run in one, rolled back at the failure: a transaction of
  // their own, or a savepoint of the one the session has open. No other thread's statement runs on
  // the connection meanwhile.
  static Saved execute(vossa::contracts::database::IConnection& connection, const std::vector<Statement>& statements,
                       bool transaction);
  // Marks the rows whose statement succeeded as saved, with what was read back; the others, and rows
  // edited again since collect(), stay pending, but for those whose fate is unknown: they stay being
  // saved until the owner settles them. Returns the errors, one text per failed statement.
  static std::vector<std::string> apply(IStorable& grid, const std::vector<Change>& changes,
                                        const std::vector<Outcome>& outcomes);
  // Per change of unknown fate, the SELECT that finds its row in the table: a new row by the key the
  // server gave it (read back before the lost COMMIT) or the key written into it, a changed or deleted
  // row by its key. Empty where nothing finds it, and for the other changes.
  static std::vector<std::string> probes(const std::vector<Change>& changes, const std::vector<Outcome>& outcomes,
                                         const vossa::contracts::database::IBuildable& builder,
                                         const orvandel::model::data::TableModel& origin);
  // Runs the probes on a new connection of `connection`'s profile (it may run on the connection's
  // worker; the shared session may be gone); every probe fails with the open's error when none opens.
  static std::vector<Probe> read_again(vossa::contracts::database::IConnection& connection,
                                       const std::vector<std::string>& probes);
  // Tells each unknown outcome from its probe: written when the table holds the change, rolled back
  // when it holds none of it; unknown still without a probe, or when the probe failed.
  static void settle(const std::vector<Change>& changes, const std::vector<Probe>& probes,
                     std::vector<Outcome>& outcomes);
  static bool has_unknown(const std::vector<Outcome>& outcomes);

  // What a failed save tells the user: the refused row and its error ("row 2 (id = 7): ..."), and
  // row by row what was written, rolled back, not sent or is unknown, ending with what is still
  // pending and what became of the transaction open in the session.
  struct Report {
    std::string refused;
    std::string detail;
  };
  static Report report(const std::vector<Change>& changes, const Saved& saved);
};

}  // namespace orvandel::interface::datagrid
