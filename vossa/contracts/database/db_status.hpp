#pragma once

namespace orvandel::vossa::contracts::database {

// The state of a connection.
enum class DBStatus : int {
  // Created and never opened (also after a tunnel failed before the first open).
  Unknown = 0,
  // Closed by close().
  Closed = 1,
  // The provider opened and the server version was read.
  Opened = 2,
  // The last open, or the version probe after it, failed.
  Failed = 3,
};

// "unknown", "closed", "opened", "failed"; "unknown" for a number outside the enumeration.
inline const char* to_nick(DBStatus status) {
  switch (status) {
    case DBStatus::Closed: return "closed";
    case DBStatus::Opened: return "opened";
    case DBStatus::Failed: return "failed";
    default: return "unknown";
  }
}

}  // namespace orvandel::vossa::contracts::database
