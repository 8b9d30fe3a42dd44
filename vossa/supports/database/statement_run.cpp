#include "vossa/supports/database/statement_run.hpp"

#include <algorithm>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/value_object.hpp"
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

// "SET @saved_x = @@session.x": the setting x, saved; empty for any other statement.
std::string saved_setting(const std::string& statement) {
  static const std::string head = "SET @saved_";
  static const std::string middle = " = @@session.";
  if (statement.rfind(head, 0) != 0) return {};
  const std::size_t at = statement.find(middle, head.size());
  if (at == std::string::npos) return {};
  std::string name = statement.substr(head.size(), at - head.size());
  return statement.compare(at + middle.size(), std::string::npos, name) == 0 ? name : std::string();
}

// "SET x = @saved_x": the setting x, put back; empty for any other statement.
std::string restored_setting(const std::string& statement) {
  if (statement.rfind("SET ", 0) != 0) return {};
  const std::size_t at = statement.find(" = @saved_", 4);
  if (at == std::string::npos) return {};
  std::string name = statement.substr(4, at - 4);
  return statement.compare(at + 10, std::string::npos, name) == 0 ? name : std::string();
}

// A literal of a setting's value that reads the same whatever the SQL mode when it is set back
// (the object's statements may change whether a backslash escapes): quotes doubled, and a value
// with a backslash in hexadecimal.
std::string setting_literal(const std::string& value) {
  if (value.find('\\') != std::string::npos) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "_utf8mb4 X'";
    for (char c : value) {
      hex += digits[static_cast<unsigned char>(c) >> 4];
      hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex + "'";
  }
  std::string quoted = "'";
  for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void StatementRun::run_one(const std::string& statement, Saved& saved) const {
  if (const std::string name = saved_setting(statement); !name.empty()) {
    auto value = m_connection.execute_as_scalar("SELECT @@session." + name);
    // Kept here as a literal, where no statement of the session reaches it, whatever it holds (a
    // time zone's name may hold a quote).
    if (value && !value->get_is_null()) {
      saved[name] = setting_literal(value->to_string());
      return;
    }
    saved.erase(name);
  } else if (const std::string name = restored_setting(statement); !name.empty()) {
    auto found = saved.find(name);
    if (found != saved.end()) {
      m_connection.execute_no_query("SET " + name + " = " + found->second);
      saved.erase(found);
      return;
    }
  }
  m_connection.execute_no_query(statement);
}

std::size_t StatementRun::run_to_failure(const Strings& statements, std::exception_ptr& error) const {
  Saved saved;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    try {
      run_one(statements[i], saved);
    } catch (...) {
      error = std::current_exception();
      restore(statements, i, saved);
      return i;
    }
  }
  return statements.size();
}

void StatementRun::restore_session(const Strings& statements, std::size_t failed) const {
  Saved none;
  restore(statements, failed, none);
}

void StatementRun::restore(const Strings& statements, std::size_t failed, Saved& saved) const {
  for (const auto& restoring : m_builder.restoring_statements(statements, failed)) {
    try {
      run_one(restoring, saved);
    } catch (const Glib::Error& failure) {
      g_warning("could not put the session back: %s", failure.what());
    }
  }
}

StatementRun::Outcome StatementRun::run(const Strings& statements, const std::vector<Undo>& undos) const {
  Outcome outcome;
  outcome.applied = run_to_failure(statements, outcome.error);
  if (!outcome.error || outcome.applied == 0) return outcome;
  const auto ran = statements.begin() + static_cast<std::ptrdiff_t>(outcome.applied);
  // The steps are taken back in the reverse of the order they ran in; an undo for the whole object
  // (no statement of its own) last.
  std::vector<std::pair<std::ptrdiff_t, const Undo*>> due;
  for (const auto& undo : undos) {
    if (undo.drop.empty()) {
      due.emplace_back(-1, &undo);
      continue;
    }
    auto found = std::find(statements.begin(), ran, undo.drop);
    if (found != ran) due.emplace_back(found - statements.begin(), &undo);
  }
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [position, undo] : due) {
    Strings steps;
    try {
      steps = undo->reading ? undo->reading() : undo->statements;
    } catch (...) {
      outcome.unknown.push_back(undo->name + ": " + message_of(std::current_exception()));
      continue;
    }
    if (steps.empty()) continue;
    std::exception_ptr error;
    try {
      run_to_failure(steps, error);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) outcome.restored.push_back(undo->name);
    else if (!already_there(error)) outcome.lost.push_back(undo->name + ": " + message_of(error));
  }
  return outcome;
}

void StatementRun::execute(const Strings& statements) const {
  std::exception_ptr error;
  run_to_failure(statements, error);
  if (error) std::rethrow_exception(error);
}

}  // namespace orvandel::vossa::supports::database
