#include "vossa/supports/database/statement_run.hpp"

#include <algorithm>

#include <glib.h>
#include <glibmm/error.h>

#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// The server's answer when the object to make is there already (trigger, routine, event, loadable
// function): made anew before the failure, it needs nothing put back.
bool already_there(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& failure) {
    const int code = failure.code();
    return code == 1359 || code == 1304 || code == 1537 || code == 1125;
  } catch (...) {
  }
  return false;
}

std::string message_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& failure) {
    return failure.what();
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
  }
  return {};
}

}  // namespace

std::size_t StatementRun::run_to_failure(const Strings& statements, std::exception_ptr& error) const {
  for (std::size_t i = 0; i < statements.size(); ++i) {
    try {
      m_connection.execute_no_query(statements[i]);
    } catch (...) {
      error = std::current_exception();
      restore_session(statements, i);
      return i;
    }
  }
  return statements.size();
}

void StatementRun::restore_session(const Strings& statements, std::size_t failed) const {
  for (const auto& restoring : m_builder.restoring_statements(statements, failed)) {
    try {
      m_connection.execute_no_query(restoring);
    } catch (const Glib::Error& failure) {
      g_warning("could not put the session back: %s", failure.what());
    }
  }
}

StatementRun::Outcome StatementRun::run(const Strings& statements, const std::vector<Undo>& undos) const {
  Outcome outcome;
  outcome.applied = run_to_failure(statements, outcome.error);
  if (!outcome.error) return outcome;
  const auto ran = statements.begin() + static_cast<std::ptrdiff_t>(outcome.applied);
  for (const auto& undo : undos) {
    if (std::find(statements.begin(), ran, undo.drop) == ran) continue;
    std::exception_ptr error;
    run_to_failure(undo.statements, error);
    if (!error) outcome.restored.push_back(undo.name);
    else if (!already_there(error)) outcome.lost.push_back(undo.name + ": " + message_of(error));
  }
  return outcome;
}

void StatementRun::execute(const Strings& statements) const {
  std::exception_ptr error;
  run_to_failure(statements, error);
  if (error) std::rethrow_exception(error);
}

}  // namespace orvandel::vossa::supports::database
