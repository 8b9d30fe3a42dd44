#include "interface/datagrid/grid_changes.hpp"

#include <exception>
#include <map>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/datagrid/istorable.hpp"
#include "interface/helpers/error_message.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/database/exact_read.hpp"

namespace orvandel::interface::datagrid {

using vossa::contracts::database::SqlAction;

namespace {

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

std::vector<GridChanges::Outcome> GridChanges::execute(vossa::contracts::database::IConnection& connection,
                                                       const std::vector<Statement>& statements, bool transaction) {
  std::vector<Outcome> outcomes(statements.size());
  // Another thread's statement would land in the middle of the save, and inside its transaction.
  auto hold = connection.hold();
  if (transaction) {
    try {
      connection.transaction();
    } catch (...) {
      for (auto& outcome : outcomes) outcome.error = helpers::error_message(std::current_exception());
      return outcomes;
    }
  }
  bool failed = false;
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
    }
    if (!outcome.error.empty()) {
      outcome.fate = Fate::REFUSED;
      failed = true;
      continue;
    }
    outcome.fate = Fate::WRITTEN;
    if (statements[i].read_back.empty()) continue;
    // The row is stored: not reading it back only leaves the grid showing what was sent.
    try {
      outcome.stored = connection.execute_as_model(statements[i].read_back);
    } catch (const std::exception& e) {
      vossa::foundation::LoggingService::warning(nullptr, "reading a saved row back failed: %s", e.what());
    }
  }
  if (!transaction) return outcomes;
  std::string undone;
  try {
    if (failed) connection.rollback();
    else connection.commit();
  } catch (...) {
    // A commit that fails leaves nothing stored; a rollback that fails leaves nobody sure.
    const std::string error = helpers::error_message(std::current_exception());
    undone = failed ? Glib::ustring::compose(_("Failed to rollback: %1"), error).raw() : error;
  }
  if (!failed && undone.empty()) return outcomes;
  // Nothing of a rolled-back save reached the table; a statement that sent nothing stays done.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    auto& outcome = outcomes[i];
    if (outcome.fate != Fate::WRITTEN || statements[i].sql.empty()) continue;
    outcome.fate = Fate::ROLLED_BACK;
    outcome.error = undone.empty() ? std::string(_("Rolled back")) : undone;
    outcome.stored.reset();
  }
  return outcomes;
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
    rows.push_back(changes[i].row);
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

GridChanges::Report GridChanges::report(const std::vector<Change>& changes, const std::vector<Outcome>& outcomes) {
  Report report;
  std::size_t sent = 0, written = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A change that needed no statement is nothing the user asked to be written.
    if (changes[i].sql.empty()) continue;
    ++sent;
    const auto& name = changes[i].name;
    const Outcome none{-1, _("Not sent"), {}, Fate::NOT_SENT};
    const auto& outcome = i < outcomes.size() ? outcomes[i] : none;
    std::string line;
    switch (outcome.fate) {
      case Fate::WRITTEN:
        ++written;
        line = Glib::ustring::compose(_("%1: written"), name);
        break;
      case Fate::REFUSED:
        if (report.refused.empty()) report.refused = name + ": " + outcome.error;
        line = Glib::ustring::compose(_("%1: refused: %2"), name, outcome.error);
        break;
      case Fate::ROLLED_BACK: line = Glib::ustring::compose(_("%1: rolled back"), name); break;
      case Fate::NOT_SENT: line = Glib::ustring::compose(_("%1: not sent"), name); break;
    }
    report.detail += line + "\n";
  }
  if (report.refused.empty())
    for (const auto& outcome : outcomes)
      if (!outcome.error.empty()) {
        report.refused = outcome.error;
        break;
      }
  report.detail += written == 0 ? std::string(_("Nothing was written: the table is as it was, and every row is still "
                                                "pending."))
                                : std::string(Glib::ustring::compose(_("%1 of %2 rows were written: the table keeps no "
                                                                       "transactions. The others are still pending."),
                                                                     written, sent));
  return report;
}

}  // namespace orvandel::interface::datagrid
