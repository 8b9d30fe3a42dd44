#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::transform {

// The triggers of one target table, dropped while its rows are written and created again exactly as
// they were (definer, sql_mode, in their order of action) however the writing ends. The table is
// held (LOCK TABLES ... WRITE) from before the triggers are read until release(), so another
// session writing it waits and its rows meet the triggers.
class TriggerHold {
public:
  // Holds the table, reads every trigger of it, then drops them; throws Glib::Error when one cannot
  // be read or dropped (those dropped by then are created again first, and the table is let go).
  TriggerHold(contracts::database::IConnection& connection, std::string schema, std::string table);
  ~TriggerHold();
  TriggerHold(const TriggerHold&) = delete;
  TriggerHold& operator=(const TriggerHold&) = delete;

  // Creates the dropped triggers again; a line for each that is still missing, with its statement,
  // so that the user can run it. A lost session took its hold with it: a new one creates them.
  std::vector<std::string> restore();
  // Lets the table go; other sessions writing it go on.
  void release();

  // The triggers' names, in their order of action.
  std::string names() const;
  // Microseconds from the first drop to the last create.
  std::int64_t off_for() const { return m_off_for; }

private:
  struct Trigger {
    std::string name, sql_mode, statement, charset, collation;
  };

  void refuse_foreign_definers(const std::string& filter);
  void read_and_drop(const std::string& filter);
  // Creates the dropped triggers `which` (every dropped one when empty) on `connection` in their
  // order, each in its own sql_mode and character set, then puts the session's settings and default
  // database back. Returns those that failed, their errors in m_errors; `lost` tells whether the
  // session was lost.
  std::vector<std::size_t> create_again(contracts::database::IConnection& connection,
                                        const std::vector<std::size_t>& which, bool& lost);
  std::string qualified(const std::string& name) const;

  contracts::database::IConnection& m_connection;
  std::string m_schema, m_table;
  std::vector<Trigger> m_triggers;
  std::vector<std::string> m_errors;  // per trigger, why it could not be created again
  std::size_t m_dropped = 0;
  bool m_locked = false;
  std::int64_t m_since = 0, m_off_for = 0;
};

}  // namespace orvandel::vossa::transform
