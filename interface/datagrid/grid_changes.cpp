#include "interface/datagrid/grid_changes.hpp"

#include <exception>
#include <map>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/datagrid/istorable.hpp"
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

}  // namespace

std::vector<GridChanges::Change> GridChanges::collect(IStorable& grid,
                                                      const vossa::contracts::database::IBuildable& builder) {
  std::vector<Change> changes;
  auto origin = grid.get_model_origin();
  if (!origin) return changes;
  IStorable::Rows rows;
  for (const auto& row : grid.get_rows_to_save()) {
    Change change{row, SqlAction::UPDATE, {}, {}, {}};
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
  if (transaction) connection.transaction();
  bool failed = false;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (failed) {
      outcomes[i].error = _("Not run: an earlier statement failed");
      continue;
    }
    try {
      if (statements[i].sql.empty()) {
        outcomes[i].affected = 0;
        continue;
      }
      outcomes[i].affected = connection.execute_no_query(statements[i].sql);
      if (outcomes[i].affected != 1)
        outcomes[i].error = Glib::ustring::compose(_("%1 rows affected where one was expected"), outcomes[i].affected);
    } catch (const Glib::Error& e) {
      outcomes[i].error = e.what();
    } catch (const std::exception& e) {
      outcomes[i].error = e.what();
    }
    if (!outcomes[i].error.empty() && transaction) failed = true;
    if (!outcomes[i].error.empty() || statements[i].read_back.empty()) continue;
    // The row is stored: not reading it back only leaves the grid showing what was sent.
    try {
      outcomes[i].stored = connection.execute_as_model(statements[i].read_back);
    } catch (const std::exception& e) {
      vossa::foundation::LoggingService::warning(nullptr, "reading a saved row back failed: %s", e.what());
    }
  }
  if (transaction) {
    try {
      if (failed) {
        connection.rollback();
        // Nothing of a rolled-back batch reached the table.
        for (auto& outcome : outcomes)
          if (outcome.error.empty()) outcome.error = _("Rolled back");
      } else {
        connection.commit();
      }
    } catch (const std::exception& e) {
      for (auto& outcome : outcomes)
        if (outcome.error.empty()) outcome.error = e.what();
    }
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

}  // namespace orvandel::interface::datagrid
