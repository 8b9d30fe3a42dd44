#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>

#include <sigc++/connection.h>

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::intellisense {

class DataHost;

// The completion data of the open connections: for each, a dictionary registered under the server
// uuid and, 5 s after the open, one "Intellisense" thread that fills it through the shared
// connection (each query takes the connection only for its own duration). Used on the main loop.
class CollectorThread {
public:
  using Connection = vossa::contracts::database::IConnection;

  static CollectorThread& get_singleton();

  // Registers a dictionary for the connection's server (its initial database as the default) and
  // arms the collection, unless the uuid has one already. `document` is the user-data folder
  // where Profile/intellisense.json lives (empty: no vendor lists).
  void start(const std::shared_ptr<Connection>& connection, const std::string& document, int delay_ms = 5000);
  // Stops the collection, then (once its thread has ended, joined off the main loop and outside
  // the connection's lock) saves the server's snippet set and clears and drops the dictionary.
  // With `wait` the join happens before returning (shut-down).
  void stop(const std::string& uuid, bool wait = false);
  // True while the uuid has a dictionary started here and not yet stopped.
  bool is_running(const std::string& uuid) const;

  // The collection itself, on the calling thread: vendor lists of `document`, then the server.
  static void collect(DataHost& host, Connection& connection, const std::string& document);

private:
  struct Entry {
    std::shared_ptr<DataHost> host;
    std::shared_ptr<std::thread> thread;
    sigc::connection timer;
  };
  std::map<std::string, Entry> m_entries;
};

}  // namespace orvandel::interface::intellisense
