#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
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
//     mode, time zone or character set an object is made in, IBuildable::restoring_statements)
//     still run;
//   - a setting a statement saves in a user variable ("SET @saved_x = @@session.x") is read and
//     kept here instead, as a literal of whatever it holds, and set back from that value ("SET x =
//     @saved_x"): a statement between the two may set the same variable;
//   - each undo whose statement ran before the failure runs, the latest step first, so that the
//     object is left as it was before the save.
// Call it where the connection may block: on its worker.
class StatementRun {
public:
  using Strings = std::vector<std::string>;

  // Takes back a step of the save: runs when the statement `drop` ran before the failure, or, with
  // `drop` empty, when any statement did. `name` names the object to the user. `reading`, when set,
  // gives the statements at the time of the failure instead of `statements` (from what the server
  // has then); nothing to run means nothing was changed, and a reading that throws leaves the
  // object's state unknown.
  struct Undo {
    std::string drop;
    std::string name;
    Strings statements;
    std::function<Strings()> reading;
  };
  struct Outcome {
    // The statements that ran before the failure; all of them without one.
    std::size_t applied = 0;
    std::exception_ptr error;
    // The objects put back as they were, and those that could not be (with the server's message).
    Strings restored;
    Strings lost;
    // The objects whose state the undo could not read after the failure (with the reason): nobody
    // knows what of the save they hold.
    Strings unknown;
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
  // The session settings saved by the statements run so far, by variable, as literals.
  using Saved = std::map<std::string, std::string>;
  std::size_t run_to_failure(const Strings& statements, std::exception_ptr& error) const;
  // Runs one statement, saving and restoring session settings from `saved`.
  void run_one(const std::string& statement, Saved& saved) const;
  void restore(const Strings& statements, std::size_t failed, Saved& saved) const;

  contracts::database::IConnection& m_connection;
  const contracts::database::IBuildable& m_builder;
};

}  // namespace orvandel::vossa::supports::database
