#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <sigc++/connection.h>

#include "vossa/foundation/async.hpp"

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::business {

// The process-wide registry of open connections: one shared connection per saved profile uuid.
//
// Every successful open is a hold on the connection; its holder gives it back with release. The
// connection closes when its last holder releases it or at shut-down (close), never because one
// page, wizard or test is done with it. Two opens of one profile at the same time share one open.
// A connection that a holder closes anyway is forgotten, and the next open makes a new one.
//
// A connection is never opened with the caller's profile: it gets a copy with the same uuid and
// its secrets in plain text; the saved profile keeps its stored form (get_saved_profile finds it).
class ConnectionManager {
public:
  using Server = ::orvandel::model::setting::Server;
  using Connection = vossa::contracts::database::IConnection;
  using ConnectionPtr = std::shared_ptr<Connection>;

  static ConnectionManager& get_singleton();

  ConnectionManager() = default;
  ~ConnectionManager();
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  // The shared connection of the profile, opened (or reopened) when needed; one hold more. Blocks
  // while it opens. Throws Glib::Error: ("UI", -1) "This database is not supported" for a provider
  // other than "MySQL", or the connection's own error.
  ConnectionPtr open(const std::shared_ptr<Server>& server, bool intellisense);
  // The same on a worker; the callback runs on the main loop (unless `cancellable` was cancelled:
  // the hold is then given back).
  void open_async(const std::shared_ptr<Server>& server, bool intellisense,
                  vossa::foundation::AsyncCallback<ConnectionPtr> callback,
                  const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
  ConnectionPtr open_finish(const std::shared_ptr<vossa::foundation::AsyncResult<ConnectionPtr>>& result);

  // A connection of the caller's own, registered nowhere, for a profile that may not be saved yet
  // (a connection test); the caller closes it.
  ConnectionPtr open_private(const std::shared_ptr<Server>& server);
  void open_private_async(const std::shared_ptr<Server>& server,
                          vossa::foundation::AsyncCallback<ConnectionPtr> callback,
                          const Glib::RefPtr<Gio::Cancellable>& cancellable = {});

  // Gives one hold back; the last one closes the connection (on a worker) and forgets it.
  void release(const ConnectionPtr& connection);
  // Closes every connection and forgets them all (shut-down). A close failure is logged on that
  // server's logger as "Failed to close connection: %s".
  void close();

  // The registered connection of the uuid, or null; takes no hold.
  ConnectionPtr lookup(const std::string& uuid) const;
  int holders(const std::string& uuid) const;
  // The saved profile a registered connection was opened for, or null.
  std::shared_ptr<Server> get_saved_profile(const Connection& connection) const;

private:
  struct Entry {
    ConnectionPtr connection;
    std::shared_ptr<Server> saved;
    int holders = 0;
    sigc::connection closed;
  };

  // The copy a connection opens with: the same uuid, secrets in plain text.
  static std::shared_ptr<Server> make_copy(const Server& server);
  // A new, unopened connection for the copy's provider. Throws ("UI", -1) for any but "MySQL".
  static ConnectionPtr create_connection(const Server& copy);
  static void open_connection(Connection& connection, const std::shared_ptr<Server>& copy, const Server& saved);
  ConnectionPtr open_shared(const std::shared_ptr<Server>& server, const std::shared_ptr<Server>& copy);
  void forget(const std::string& uuid, const Connection& connection);

  mutable std::recursive_mutex m_lock;
  std::map<std::string, Entry> m_connections;
  std::map<std::string, std::shared_future<ConnectionPtr>> m_opening;
};

}  // namespace orvandel::interface::business
