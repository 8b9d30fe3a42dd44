#include "interface/datagrid/grid_changes.hpp"

#include <exception>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/datagrid/istorable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::datagrid {

using vossa::contracts::database::SqlAction;

std::vector<GridChanges::Change> GridChanges::collect(const IStorable& grid,
                                                      const vossa::contracts::database::IBuildable& builder) {
  std::vector<Change> changes;
  auto origin = grid.get_model_origin();
  if (!origin) return changes;
  for (const auto& row : grid.get_pending_rows()) {
    Change change{row, SqlAction::UPDATE, {}, {}};
    auto original = IStorable::get_original(*row);
    switch (row->get_version()) {
      case model::data::ROW_DELETED:
        change.action = SqlAction::DELETE;
        change.sql = builder.build_with_row(*origin, original ? *original : *row, SqlAction::DELETE);
        break;
      case model::data::ROW_INSERTED:
        change.action = SqlAction::INSERT;
        change.sql = builder.build_with_row(*origin, *row, SqlAction::INSERT);
        break;
      case model::data::ROW_UPDATED:
        // Typing the value a cell already had leaves the server's row as it is, and it counts no row.
        if (original && IStorable::same_values(*original, *row)) break;
        change.sql = original ? builder.build_with_rows(*origin, *original, *row)
                              : builder.build_with_row(*origin, *row, SqlAction::UPDATE);
        break;
      default: continue;
    }
    // What this save sends, for apply() to tell a row edited again while it ran.
    if (change.action != SqlAction::DELETE) change.sent = row->clone();
    changes.push_back(std::move(change));
  }
  return changes;
}

std::vector<GridChanges::Outcome> GridChanges::execute(vossa::contracts::database::IConnection& connection,
                                                       const std::vector<std::string>& statements, bool transaction) {
  std::vector<Outcome> outcomes(statements.size());
  if (transaction) connection.transaction();
  bool failed = false;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (failed) {
      outcomes[i].error = _("Not run: an earlier statement failed");
      continue;
    }
    try {
      if (statements[i].empty()) {
        outcomes[i].affected = 0;
        continue;
      }
      outcomes[i].affected = connection.execute_no_query(statements[i]);
      if (outcomes[i].affected != 1)
        outcomes[i].error = Glib::ustring::compose(_("%1 rows affected where one was expected"), outcomes[i].affected);
    } catch (const Glib::Error& e) {
      outcomes[i].error = e.what();
    } catch (const std::exception& e) {
      outcomes[i].error = e.what();
    }
    if (!outcomes[i].error.empty() && transaction) failed = true;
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
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i < outcomes.size() && outcomes[i].error.empty()) {
      grid.mark_saved(changes[i].row, changes[i].sent);
    } else {
      errors.push_back(i < outcomes.size() ? outcomes[i].error : std::string(_("Not run")));
    }
  }
  return errors;
}

}  // namespace orvandel::interface::datagrid
