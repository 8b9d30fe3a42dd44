#pragma once

#include <memory>
#include <string>

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::transform {

// Session settings that a copy of rows between two servers needs, set for the length of a run and put
// back as they were when it ends (the connection is shared with the rest of the application):
//   - time_zone '+00:00' on both sides, so that TIMESTAMP values are read and written in one zone,
//     and no value falls into an hour that a change of daylight saving time makes twice;
//   - on the target, foreign_key_checks off, so that tables may be dropped, created and filled in any
//     order and no cascade deletes rows a patch still works on, NO_AUTO_VALUE_ON_ZERO added to
//     sql_mode, so that a key of 0 is stored as 0, and NO_BACKSLASH_ESCAPES, ANSI_QUOTES and the other
//     flags that change how a statement reads (PIPES_AS_CONCAT, the modes of other systems ...)
//     taken out of it, so that a script's literals (IBuildable::for_script) and the definitions the
//     adapter read run as they run when the script is loaded later.
// A setting that the server refuses is left as it is. A target whose session has a transaction open
// (a worksheet's, on the same profile) is refused with the reason (SessionTransaction): the run's DDL
// and commits would end it.
class SessionSettings {
public:
  enum class Side { SOURCE, TARGET };

  SessionSettings(std::shared_ptr<contracts::database::IConnection> connection, Side side);
  ~SessionSettings();
  SessionSettings(const SessionSettings&) = delete;
  SessionSettings& operator=(const SessionSettings&) = delete;

  // Nothing to put back: the session is gone.
  void forget() { m_restore.clear(); }

  // A session of its own beside `writer` that reads and writes as it does: its time zone, SQL mode,
  // character sets and foreign key checks. Null when the connection opens none; throws the open's
  // or the settings' error. The caller closes it.
  static std::shared_ptr<contracts::database::IConnection> open_like(contracts::database::IConnection& writer);

private:
  std::shared_ptr<contracts::database::IConnection> m_connection;
  std::string m_restore;  // the SET statement that puts the settings back; empty when none changed
};

// The reads of a run in one consistent snapshot of the source, so that the tables copied agree with
// each other: START TRANSACTION WITH CONSISTENT SNAPSHOT, ended by COMMIT (the run only reads). A
// session that has a transaction open already keeps it (starting one would commit it), and its reads
// are consistent from their first one on; so are those of a session shared with the worksheets, read
// in the connection's own transaction, which keeps their table locks (get_started() is false there:
// no snapshot was taken at once).
class ReadSnapshot {
public:
  explicit ReadSnapshot(std::shared_ptr<contracts::database::IConnection> connection);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  bool get_started() const { return m_started; }
  // Nothing to end: the session is gone.
  void forget() { m_started = m_shared = false; }

private:
  std::shared_ptr<contracts::database::IConnection> m_connection;
  bool m_started = false;
  bool m_shared = false;
};

}  // namespace orvandel::vossa::transform
