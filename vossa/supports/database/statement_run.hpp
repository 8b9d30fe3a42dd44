#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace orvandel::vossa::contracts::database {
class IBuildable;
class IConnection;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::supports::database {

// Runs a builder's statements one by one on a connection and stops at the first failure, without
// leaving anything behind that the user did not ask for:
//   - the statements after the failure that put back a session setting changed before it (the SQL
//     mode or time zone an object is made in, IBuildable::restoring_statements) still run;
//   - an object that a statement before the failure dropped, so that a later one would make it
//     anew (a server that replaces it in no one statement), is made again as it was.
// Call it where the connection may block: on its worker.
class StatementRun {
public:
  using Strings = std::vector<std::string>;

  // Makes again, as it was, the object that the statement `drop` drops; `name` names it to the user.
  struct Undo {
    std::string drop;
    std::string name;
    Strings statements;
  };
  struct Outcome {
    // The statements that ran before the failure; all of them without one.
    std::size_t applied = 0;
    std::exception_ptr error;
    // The objects made again as they were, and those that could not be (with the server's message).
    Strings restored;
    Strings lost;
  };

  StatementRun(contracts::database::IConnection& connection, const contracts::database::IBuildable& builder)
      : m_connection(connection), m_builder(builder) {}

  // Runs `statements`; a failure is handed back in the outcome, not thrown.
  Outcome run(const Strings& statements, const std::vector<Undo>& undos = {}) const;
  // Runs `statements` and throws the first failure once the session is put back.
  void execute(const Strings& statements) const;
  // Puts back the session settings that the statements before `failed` changed, for a caller
  // that runs the statements itself and stopped there; failures are logged.
  void restore_session(const Strings& statements, std::size_t failed) const;

private:
  std::size_t run_to_failure(const Strings& statements, std::exception_ptr& error) const;

  contracts::database::IConnection& m_connection;
  const contracts::database::IBuildable& m_builder;
};

}  // namespace orvandel::vossa::supports::database
