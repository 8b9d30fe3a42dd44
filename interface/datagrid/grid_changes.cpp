#include "interface/datagrid/grid_changes.hpp"

#include <algorithm>
#include <exception>
#include <map>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/datagrid/istorable.hpp"
#include "interface/helpers/error_message.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/session_transaction.hpp"

namespace orvandel::interface::datagrid {

using vossa::contracts::database::SqlAction;

namespace {

// The save's own savepoint inside a transaction the session has open.
constexpr const char* SAVEPOINT = "`orvandel_grid_save`";

// The row as read back after its statement: a value the user has not changed since the save began
// takes the stored one (a key the server numbered, a default, what a trigger wrote); what the save
// sent takes it always, so that a row edited meanwhile is found by what the server holds.
void take_stored(IStorable& grid, const GridChanges::Change& change, const model::data::RowModel& stored) {
  auto& row = *change.row;
  auto& sent = *change.sent;
  bool changed = false;
  for (std::size_t i = 0; i < row.get_n_values() && i < sent.get_n_values() && i < stored.get_n_values(); ++i) {
    auto value = stored.get_value_at(i);
    if (!value) continue;
    if (IStorable::same_value(row.get_value_at(i), sent.get_value_at(i))) {
      if (!IStorable::same_value(row.get_value_at(i), value)) changed = true;
      row.set_value_at(i, value->clone());
    }
    sent.set_value_at(i, value->clone());
  }
  if (changed) grid.redraw_row(change.row);
}

// The columns that tell a row apart to the user: its table's primary key, else a unique key.
std::vector<std::size_t> key_columns(const model::data::TableModel& origin) {
  std::vector<std::size_t> keys;
  for (auto flag : {model::data::COLUMN_PRIMARY_KEY, model::data::COLUMN_UNIQUE_KEY}) {
    const auto& columns = origin.get_columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i]->has_flag(flag)) keys.push_back(i);
    if (!keys.empty()) break;
  }
  return keys;
}

// "row 3 (id = 7)": the row's place in the page and its key as shown; a key the server has not
// numbered yet is left out.
std::string name_of(const model::data::TableModel& origin, const model::data::RowModel& row) {
  constexpr Glib::ustring::size_type LONGEST = 40;
  std::string keys;
  for (auto index : key_columns(origin)) {
    auto value = index < row.get_n_values() ? row.get_value_at(index) : nullptr;
    if (!value || value->get_is_null()) continue;
    Glib::ustring text = value->to_string();
    if (text.size() > LONGEST) text = text.substr(0, LONGEST) + "\u2026";
    keys += (keys.empty() ? "" : ", ") + origin.get_columns()[index]->get_name() + " = " + std::string(text);
  }
  const int position = origin.index_of(row);
  if (position < 0) return keys.empty() ? _("deleted row") : Glib::ustring::compose(_("deleted row (%1)"), keys).raw();
  if (keys.empty()) return Glib::ustring::compose(_("row %1"), position + 1).raw();
  return Glib::ustring::compose(_("row %1 (%2)"), position + 1, keys).raw();
}

}  // namespace

std::vector<GridChanges::Change> GridChanges::collect(IStorable& grid,
                                                      const vossa::contracts::database::IBuildable& builder) {
  // A row saved without a cell that refused its text would not hold what the user meant.
  grid.check_refusals();
  std::vector<Change> changes;
  auto origin = grid.get_model_origin();
  if (!origin) return changes;
  IStorable::Rows rows;
  for (const auto& row : grid.get_rows_to_save()) {
    Change change{row, SqlAction::UPDATE, {}, {}, {}, name_of(*origin, *row)};
    auto original = IStorable::get_original(*row);
    switch (row->get_version()) {
      case model::data::ROW_DELETED:
        change.action = SqlAction::DELETE;
        change.sql = builder.build_with_row(*origin, original ? *original : *row, SqlAction::DELETE);
        break;
      case model::data::ROW_INSERTED: {
        change.action = SqlAction::INSERT;
        const auto written = IStorable::get_written(*row).value_or(std::vector<bool>());
        change.sql = builder.build_insert(*origin, *row, written);
        change.read_back = builder.build_read_back(*origin, *row, written);
        break;
      }
      case model::data::ROW_UPDATED:
        // Typing the value a cell already had leaves the server's row as it is, and it counts no row.
        if (original && IStorable::same_values(*original, *row)) break;
        change.sql = original ? builder.build_with_rows(*origin, *original, *row)
                              : builder.build_with_row(*origin, *row, SqlAction::UPDATE);
        if (!change.sql.empty()) change.read_back = builder.build_read_back(*origin, *row, {});
        break;
      default: continue;
    }
    // What this save sends, for apply() to tell a row edited again while it ran.
    if (change.action != SqlAction::DELETE) change.sent = row->clone();
    changes.push_back(std::move(change));
    rows.push_back(row);
  }
  grid.begin_saving(rows);
  return changes;
}

std::vector<GridChanges::Statement> GridChanges::statements(const std::vector<Change>& changes) {
  std::vector<Statement> result;
  for (const auto& change : changes) result.push_back({change.sql, change.read_back});
  return result;
}

GridChanges::Saved GridChanges::execute(vossa::contracts::database::IConnection& connection,
                                        const std::vector<Statement>& statements, bool transaction) {
  using vossa::supports::data::extractors::BulkInsert;
  Saved saved;
  auto& outcomes = saved.outcomes;
  outcomes.resize(statements.size());
  // Another thread's statement would land in the middle of the save, and inside its transaction.
  auto hold = connection.hold();
  try {
    // A START TRANSACTION would commit the transaction a worksheet has open in this session.
    saved.users = vossa::supports::database::SessionTransaction::read(connection).is_users();
    saved.way = !transaction ? Way::STATEMENTS : saved.users ? Way::SAVEPOINT : Way::OWN;
    if (saved.way == Way::OWN) connection.transaction();
    else if (saved.way == Way::SAVEPOINT) connection.execute_no_query(std::string("SAVEPOINT ") + SAVEPOINT, 1);
  } catch (...) {
    for (auto& outcome : outcomes) outcome.error = helpers::error_message(std::current_exception());
    return saved;
  }
  bool failed = false;
  // The connection went: nothing more is sent, and a transaction on it is the server's to roll back.
  bool cut = false;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    auto& outcome = outcomes[i];
    if (failed) {
      outcome.error = _("Not sent: an earlier row was refused");
      continue;
    }
    if (statements[i].sql.empty()) {
      outcome.affected = 0;
      outcome.fate = Fate::WRITTEN;
      continue;
    }
    try {
      outcome.affected = connection.execute_no_query(statements[i].sql);
      if (outcome.affected != 1)
        outcome.error = Glib::ustring::compose(_("%1 rows affected where one was expected"), outcome.affected);
    } catch (...) {
      outcome.error = helpers::error_message(std::current_exception());
      cut = BulkInsert::is_connection_lost(std::current_exception());
    }
    if (!outcome.error.empty()) {
      failed = true;
      // Outside a transaction a statement whose answer was lost may have been stored.
      outcome.fate = cut && saved.way == Way::STATEMENTS ? Fate::UNKNOWN : Fate::REFUSED;
      continue;
    }
    outcome.fate = Fate::WRITTEN;
    if (statements[i].read_back.empty()) continue;
    // The row is stored: not reading it back only leaves the grid showing what was sent.
    try {
      outcome.stored = connection.execute_as_model(statements[i].read_back);
    } catch (const std::exception& e) {
      vossa::foundation::LoggingService::warning(nullptr, "reading a saved row back failed: %s", e.what());
      cut = BulkInsert::is_connection_lost(std::current_exception());
      failed = failed || cut;
    }
  }
  if (saved.way == Way::STATEMENTS) return saved;
  // Why the rows written are not stored after all; empty when they are.
  std::string undone;
  bool unknown = false;
  auto message = [] { return helpers::error_message(std::current_exception()); };
  if (cut) {
    // The server rolls back the transaction of a session that ends.
    saved.users_ended = saved.way == Way::SAVEPOINT;
    undone = saved.users_ended ? _("The connection was lost: the server rolls back the transaction open in this "
                                   "session, with this save")
                               : _("The connection was lost: the server rolls the save back");
  } else if (saved.way == Way::OWN) {
    try {
      if (failed) connection.rollback();
      else connection.commit();
    } catch (...) {
      // A COMMIT that the server refused left nothing stored; one whose answer was lost may have
      // stored everything.
      unknown = !failed && BulkInsert::is_connection_lost(std::current_exception());
      undone = unknown ? Glib::ustring::compose(_("The connection was lost at COMMIT: whether the rows were "
                                                  "stored is unknown (%1)"),
                                                message())
                             .raw()
               : failed ? Glib::ustring::compose(_("Failed to rollback: %1"), message()).raw()
                        : message();
    }
  } else {
    try {
      if (failed) try {
          connection.execute_no_query(std::string("ROLLBACK TO SAVEPOINT ") + SAVEPOINT, 1);
        } catch (const Glib::Error& error) {
          // No such savepoint: the server rolled back the whole transaction (a deadlock does).
          if (error.code() != 1305) throw;
          saved.users_ended = true;
        }
      if (!saved.users_ended) connection.execute_no_query(std::string("RELEASE SAVEPOINT ") + SAVEPOINT, 1);
    } catch (...) {
      if (BulkInsert::is_connection_lost(std::current_exception())) {
        saved.users_ended = true;
        undone =
            _("The connection was lost: the server rolls back the transaction open in this session, with this "
              "save");
      } else if (failed) {
        undone = Glib::ustring::compose(_("Failed to rollback: %1"), message());
      } else {
        // Written inside the transaction all the same; the savepoint goes with it.
        vossa::foundation::LoggingService::warning(nullptr, "releasing the save's savepoint failed: %s",
                                                   message().c_str());
      }
    }
  }
  if (!failed && undone.empty()) return saved;
  // Nothing of a rolled-back save reached the table; a statement that sent nothing stays done.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    auto& outcome = outcomes[i];
    if (outcome.fate != Fate::WRITTEN || statements[i].sql.empty()) continue;
    outcome.fate = unknown ? Fate::UNKNOWN : Fate::ROLLED_BACK;
    outcome.error = undone.empty() ? std::string(_("Rolled back")) : undone;
    // What was read back inside the transaction finds the row again.
    if (!unknown) outcome.stored.reset();
  }
  return saved;
}

bool GridChanges::has_unknown(const std::vector<Outcome>& outcomes) {
  return std::any_of(outcomes.begin(), outcomes.end(),
                     [](const Outcome& outcome) { return outcome.fate == Fate::UNKNOWN; });
}

std::vector<std::string> GridChanges::probes(const std::vector<Change>& changes, const std::vector<Outcome>& outcomes,
                                             const vossa::contracts::database::IBuildable& builder,
                                             const model::data::TableModel& origin) {
  std::vector<std::string> probes(changes.size());
  for (std::size_t i = 0; i < changes.size() && i < outcomes.size(); ++i) {
    if (outcomes[i].fate != Fate::UNKNOWN) continue;
    const auto& change = changes[i];
    const auto& stored = outcomes[i].stored;
    switch (change.action) {
      case SqlAction::INSERT:
        // The number the server gave is that session's: only the row read back before the COMMIT,
        // or a key written into the row, finds it from another.
        if (stored && stored->get_n_rows() > 0) probes[i] = builder.build_read_back(origin, *stored->get_row(0), {});
        else if (change.read_back.find("LAST_INSERT_ID()") == std::string::npos) probes[i] = change.read_back;
        break;
      case SqlAction::DELETE: {
        auto original = IStorable::get_original(*change.row);
        probes[i] = builder.build_read_back(origin, original ? *original : *change.row, {});
        break;
      }
      default: probes[i] = change.read_back; break;
    }
  }
  return probes;
}

std::vector<GridChanges::Probe> GridChanges::read_again(vossa::contracts::database::IConnection& connection,
                                                        const std::vector<std::string>& probes) {
  std::vector<Probe> read(probes.size());
  if (std::all_of(probes.begin(), probes.end(), [](const std::string& probe) { return probe.empty(); })) return read;
  std::shared_ptr<vossa::contracts::database::IConnection> fresh;
  std::string failure = _("No connection to read from");
  try {
    fresh = connection.open_copy();
  } catch (...) {
    failure = helpers::error_message(std::current_exception());
  }
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].empty()) continue;
    if (!fresh) {
      read[i].error = failure;
      continue;
    }
    try {
      read[i].rows = fresh->execute_as_model(probes[i], 1);
    } catch (...) {
      read[i].error = helpers::error_message(std::current_exception());
    }
  }
  if (fresh && fresh->get_status() == vossa::contracts::database::DBStatus::Opened) fresh->close();
  return read;
}

void GridChanges::settle(const std::vector<Change>& changes, const std::vector<Probe>& probes,
                         std::vector<Outcome>& outcomes) {
  for (std::size_t i = 0; i < changes.size() && i < outcomes.size(); ++i) {
    auto& outcome = outcomes[i];
    if (outcome.fate != Fate::UNKNOWN) continue;
    const Probe none{{}, _("nothing tells the row apart")};
    const auto& probe = i < probes.size() && (probes[i].rows || !probes[i].error.empty()) ? probes[i] : none;
    if (!probe.rows) {
      outcome.error = Glib::ustring::compose(_("Whether it was stored is unknown, and it could not be read again: %1"),
                                             probe.error);
      continue;
    }
    const auto found = probe.rows->get_n_rows() > 0 ? probe.rows->get_row(0) : Glib::RefPtr<model::data::RowModel>();
    bool holds = false;
    switch (changes[i].action) {
      case SqlAction::INSERT: holds = static_cast<bool>(found); break;
      case SqlAction::DELETE: holds = !found; break;
      default: {
        // The row as the server stored it inside the transaction, else as it was sent.
        auto expected =
            outcome.stored && outcome.stored->get_n_rows() > 0 ? outcome.stored->get_row(0) : changes[i].sent;
        holds = found && expected && found->get_n_values() == expected->get_n_values();
        for (std::size_t column = 0; holds && column < found->get_n_values(); ++column)
          holds = IStorable::same_value(found->get_value_at(column), expected->get_value_at(column));
        break;
      }
    }
    outcome.read_again = true;
    if (holds) {
      outcome.fate = Fate::WRITTEN;
      outcome.error.clear();
      outcome.stored = changes[i].action == SqlAction::DELETE ? Glib::RefPtr<model::data::TableModel>() : probe.rows;
    } else {
      outcome.fate = Fate::ROLLED_BACK;
      outcome.error = _("Not stored: the table, read again, does not hold it");
      outcome.stored.reset();
    }
  }
}

std::vector<std::string> GridChanges::apply(IStorable& grid, const std::vector<Change>& changes,
                                            const std::vector<Outcome>& outcomes) {
  std::vector<std::string> errors;
  IStorable::Rows rows;
  // A FLOAT is read back as the DOUBLE that holds it (IBuildable::build_read_back).
  std::map<std::string, std::string> rounded;
  auto origin = grid.get_model_origin();
  if (origin)
    for (const auto& column : origin->get_columns())
      if (column->get_data_type() == model::data::DataType::FLOAT) {
        const auto& name = column->get_original_name().empty() ? column->get_name() : column->get_original_name();
        rounded[name] = name;
      }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A row whose fate is unknown is not offered to the next save before it is read again.
    if (i >= outcomes.size() || outcomes[i].fate != Fate::UNKNOWN) rows.push_back(changes[i].row);
    if (i < outcomes.size() && outcomes[i].error.empty()) {
      auto stored = outcomes[i].stored;
      if (stored && !rounded.empty())
        stored =
            vossa::supports::database::ExactRead::restore(*stored, rounded, origin->get_schema(), origin->get_entity());
      if (stored && stored->get_n_rows() > 0 && changes[i].sent) take_stored(grid, changes[i], *stored->get_row(0));
      grid.mark_saved(changes[i].row, changes[i].sent);
    } else {
      errors.push_back(i < outcomes.size() ? outcomes[i].error : std::string(_("Not run")));
    }
  }
  grid.end_saving(rows);
  return errors;
}

GridChanges::Report GridChanges::report(const std::vector<Change>& changes, const Saved& saved) {
  const auto& outcomes = saved.outcomes;
  Report report;
  std::size_t sent = 0, written = 0, unknown = 0, read_again = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A change that needed no statement is nothing the user asked to be written.
    if (changes[i].sql.empty()) continue;
    ++sent;
    const auto& name = changes[i].name;
    const Outcome none{-1, _("Not sent"), {}, Fate::NOT_SENT};
    const auto& outcome = i < outcomes.size() ? outcomes[i] : none;
    if (outcome.read_again) ++read_again;
    std::string line;
    switch (outcome.fate) {
      case Fate::WRITTEN:
        ++written;
        line = outcome.read_again ? Glib::ustring::compose(_("%1: stored (read again on a new connection)"), name)
                                  : Glib::ustring::compose(_("%1: written"), name);
        break;
      case Fate::REFUSED:
        if (report.refused.empty()) report.refused = name + ": " + outcome.error;
        line = Glib::ustring::compose(_("%1: refused: %2"), name, outcome.error);
        break;
      case Fate::ROLLED_BACK:
        line = outcome.read_again ? Glib::ustring::compose(_("%1: not stored (read again on a new connection)"), name)
                                  : Glib::ustring::compose(_("%1: rolled back"), name);
        break;
      case Fate::NOT_SENT: line = Glib::ustring::compose(_("%1: not sent"), name); break;
      case Fate::UNKNOWN:
        ++unknown;
        line = Glib::ustring::compose(_("%1: unknown whether stored"), name);
        break;
    }
    report.detail += line + "\n";
  }
  if (report.refused.empty())
    for (const auto& outcome : outcomes)
      if (!outcome.error.empty()) {
        report.refused = outcome.error;
        break;
      }
  std::string end;
  if (unknown > 0)
    end =
        _("The connection was lost before the server answered, and these rows could not be read again: they are "
          "held, so that no save writes them twice, until a save reads them again. Reload the page to see what the "
          "table holds.");
  else if (read_again > 0)
    end = written == sent ? _("The connection was lost before the server answered; read again on a new connection, "
                              "the table holds the save.")
                          : _("The connection was lost before the server answered; read again on a new connection, "
                              "the rows not stored are still pending.");
  else if (saved.users_ended)
    end =
        _("The server ended the transaction open in this session: what it held before this save is undone too. "
          "Every row is still pending.");
  else if (written == 0 && saved.way == Way::SAVEPOINT)
    end =
        _("Nothing was written: the save went back to its savepoint, and the transaction open in this session goes "
          "on as it was. Every row is still pending.");
  else if (written == 0) end = _("Nothing was written: the table is as it was, and every row is still pending.");
  else
    end = Glib::ustring::compose(_("%1 of %2 rows were written: the table keeps no transactions. The others are still "
                                   "pending."),
                                 written, sent);
  report.detail += end;
  return report;
}

}  // namespace orvandel::interface::datagrid
