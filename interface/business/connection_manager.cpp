/*
 * Keeps one shared, counted connection per profile uuid and also opens private ones that it does
 * not register. A shared open either takes a hold on the registered connection, waits for an
 * opening already under way, or becomes the opener itself; release gives a hold back and closes
 * after the last one. The registry and the pending openings share one lock, which is not held
 * while the opener contacts the server. Asynchronous opens run on a worker and answer on the main
 * loop, where completion data is also started and stopped.
 */
#include "interface/business/connection_manager.hpp"

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>

#include "interface/intellisense/collector_thread.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/network_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/helpers/password_helper.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::business {

using vossa::contracts::database::DBStatus;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// Null when there is no container or no registered user settings; opening then goes on with a null
// network setting.
std::shared_ptr<model::setting::NetworkSetting> user_network() {
  auto* container = vossa::foundation::Services::container();
  if (!container || !container->has<setting::UserSetting>()) return nullptr;
  auto settings = container->resolve<setting::UserSetting>();
  return settings ? settings->get_network() : nullptr;
}

// Hands `work`'s outcome to `callback` on the main loop; a connection that nobody will receive
// (the caller's cancellable was cancelled) goes to `drop`.
void deliver_async(std::function<ConnectionManager::ConnectionPtr()> work,
                   AsyncCallback<ConnectionManager::ConnectionPtr> callback, Glib::RefPtr<Gio::Cancellable> cancellable,
                   std::function<void(const ConnectionManager::ConnectionPtr&)> drop) {
  using Result = AsyncResult<ConnectionManager::ConnectionPtr>;
  vossa::foundation::run_on_worker([work = std::move(work), callback = std::move(callback),
                                    cancellable = std::move(cancellable), drop = std::move(drop)]() mutable {
    std::shared_ptr<Result> result;
    try {
      result = std::make_shared<Result>(work());
    } catch (...) {
      // An exception must not leave the worker, so it is carried to the main loop inside the
      // result.
      result = std::make_shared<Result>(std::current_exception());
    }
    vossa::foundation::invoke_on_main_loop(
        [callback = std::move(callback), cancellable = std::move(cancellable), drop = std::move(drop), result] {
          // Checked on the main loop just before delivery, so a cancellation that comes after the
          // work has ended still counts. The callback is then not called at all, and a failure is
          // dropped silently.
          if (cancellable && cancellable->is_cancelled()) {
            if (!result->failed() && drop) drop(result->get());
            return;
          }
          if (callback) callback(result);
        },
        G_PRIORITY_DEFAULT);
  });
}

// The folder whose Profile holds the completion lists: the settings file's.
std::string user_document() {
  auto* container = vossa::foundation::Services::container();
  if (!container || !container->has<setting::UserSetting>()) return {};
  auto settings = container->resolve<setting::UserSetting>();
  if (!settings) return {};
  // The settings file's own folder comes first; the storage's user data folder is used only when
  // the file has no path.
  if (!settings->get_file().get_path().empty()) return Glib::path_get_dirname(settings->get_file().get_path());
  auto storage = settings->get_storage();
  return storage ? storage->get_user_data() : std::string();
}

// Completion data for an editor's connection: a dictionary now, its collection a little later.
void start_intellisense(const ConnectionManager::ConnectionPtr& connection) {
  // The folder is worked out now, on the calling thread, and the rest runs later on the main loop.
  // The status is tested there because the connection may have been closed in between.
  vossa::foundation::invoke_on_main_loop([connection, document = user_document()] {
    if (connection->get_status() == DBStatus::Opened)
      intellisense::CollectorThread::get_singleton().start(connection, document);
  });
}

// Stops the collection first; the dictionary goes once its thread has ended.
void stop_intellisense(const std::string& uuid) {
  if (uuid.empty()) return;
  vossa::foundation::invoke_on_main_loop([uuid] { intellisense::CollectorThread::get_singleton().stop(uuid); });
}

}  // namespace

ConnectionManager& ConnectionManager::get_singleton() {
  static ConnectionManager* manager = new ConnectionManager();  // lives until the process ends
  return *manager;
}

ConnectionManager::~ConnectionManager() { close(); }

std::shared_ptr<ConnectionManager::Server> ConnectionManager::make_copy(const Server& server) {
  // The password is decrypted only in the clone, so the saved profile keeps it in its stored form.
  auto copy = server.clone();
  vossa::helpers::PasswordHelper::decrypt_password(*copy);
  return copy;
}

ConnectionManager::ConnectionPtr ConnectionManager::create_connection(const Server& copy) {
  if (copy.get_provider() == "MySQL") return vossa::supports::database::mysql::MySQLConnection::create();
  throw Glib::Error(g_quark_from_static_string("UI"), -1, _("This database is not supported"));
}

void ConnectionManager::open_connection(Connection& connection, const std::shared_ptr<Server>& copy,
                                        const Server& saved) {
  // The log is opened after the connection, so a failed open throws before any log exists. It is
  // filed under the copy's uuid but titled from the saved profile.
  connection.open(copy, user_network());
  if (auto manager = vossa::foundation::LoggingService::get_manager())
    if (auto logger = manager->open(copy->get_uuid())) logger->initialize(copy->get_provider(), saved.get_title());
}

ConnectionManager::ConnectionPtr ConnectionManager::open(const std::shared_ptr<Server>& server, bool intellisense) {
  g_return_val_if_fail(server != nullptr, nullptr);
  auto connection = open_shared(server, make_copy(*server));
  if (intellisense) start_intellisense(connection);
  return connection;
}

// Returns with exactly one hold taken for the caller. For one uuid there is a single opener at a
// time: it puts a future into m_opening, and later callers wait on that future instead of
// connecting again.
ConnectionManager::ConnectionPtr ConnectionManager::open_shared(const std::shared_ptr<Server>& server,
                                                                const std::shared_ptr<Server>& copy) {
  const std::string uuid = copy->get_uuid();
  std::shared_future<ConnectionPtr> pending;
  std::promise<ConnectionPtr> promise;
  // A registered connection to open again, with one hold taken for this caller.
  ConnectionPtr reopening;
  bool opener = false;
  {
    std::lock_guard lock(m_lock);
    // Looked up before the registry, because a connection being reopened is still registered and
    // must not be reopened by a second caller.
    if (auto it = m_opening.find(uuid); it != m_opening.end()) {
      pending = it->second;
    } else {
      if (auto found = m_connections.find(uuid); found != m_connections.end()) {
        auto& entry = found->second;
        // The hold is taken before the lock is let go, so a release by another holder in the
        // meantime cannot bring the count to zero: with 1 holder it becomes 2, and that release
        // leaves 1.
        ++entry.holders;
        if (entry.connection->get_status() == DBStatus::Opened) return entry.connection;
        reopening = entry.connection;
      }
      pending = promise.get_future().share();
      m_opening.emplace(uuid, pending);
      opener = true;
    }
  }

  if (!opener) {
    // Another caller is opening this profile: share its outcome.
    ConnectionPtr connection = pending.get();
    std::lock_guard lock(m_lock);
    // The opener may have released the connection before this thread woke up. A hold is added only
    // if the registry still has the same connection under this uuid.
    auto it = m_connections.find(uuid);
    if (it != m_connections.end() && it->second.connection == connection) {
      ++it->second.holders;
      return connection;
    }
    return open_shared(server, copy);  // released in the meantime
  }

  // Opening waits for the server (up to its connect time-out): never under the registry's lock,
  // which every release and lookup of the main loop takes.
  try {
    ConnectionPtr connection = reopening;
    if (reopening) {
      reopening->reopen();
    } else {
      connection = create_connection(*copy);
      open_connection(*connection, copy, *server);
    }
    std::lock_guard lock(m_lock);
    if (!reopening) {
      Entry entry;
      entry.connection = connection;
      entry.saved = server;
      entry.holders = 1;
      Connection* raw = connection.get();
      // The handler keeps a plain pointer, used only to compare identity. A shared pointer stored
      // in the connection's own signal would keep the connection alive for good.
      entry.closed = connection->signal_closed().connect([this, uuid, raw](Connection&) { forget(uuid, *raw); });
      m_connections[uuid] = std::move(entry);
    }
    // Under the same lock that registered the entry, so another caller finds either the pending
    // opening or the finished connection, and no gap in which it would open a second one. The
    // promise is set after registration because the waiting callers look the entry up once they
    // wake.
    m_opening.erase(uuid);
    promise.set_value(connection);
    return connection;
  } catch (...) {
    {
      std::lock_guard lock(m_lock);
      m_opening.erase(uuid);
      // Takes back the hold added for a reopening that failed, so a count raised from 1 to 2
      // returns to 1. The entry stays registered for its other holders, and a later call can try
      // again. A failed first opening has no entry to undo.
      if (auto it = m_connections.find(uuid);
          reopening && it != m_connections.end() && it->second.connection == reopening)
        --it->second.holders;
    }
    promise.set_exception(std::current_exception());
    throw;
  }
}

void ConnectionManager::open_async(const std::shared_ptr<Server>& server, bool intellisense,
                                   AsyncCallback<ConnectionPtr> callback,
                                   const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  g_return_if_fail(server != nullptr);
  // The copy is taken here, on the caller's thread, before the saved profile can change.
  auto copy = make_copy(*server);
  // The worker takes a hold before the outcome is delivered. If the caller has cancelled, release
  // gives that hold back, or the count would never reach zero.
  deliver_async(
      [this, server, copy, intellisense] {
        auto connection = open_shared(server, copy);
        if (intellisense) start_intellisense(connection);
        return connection;
      },
      std::move(callback), cancellable, [this](const ConnectionPtr& connection) { release(connection); });
}

ConnectionManager::ConnectionPtr ConnectionManager::open_finish(
    const std::shared_ptr<AsyncResult<ConnectionPtr>>& result) {
  return result->get();
}

// The connection is not put into the registry, so release does not find it and does nothing:
// whoever opened it has to close it.
ConnectionManager::ConnectionPtr ConnectionManager::open_private(const std::shared_ptr<Server>& server) {
  g_return_val_if_fail(server != nullptr, nullptr);
  auto copy = make_copy(*server);
  ConnectionPtr connection = create_connection(*copy);
  open_connection(*connection, copy, *server);
  return connection;
}

void ConnectionManager::open_private_async(const std::shared_ptr<Server>& server, AsyncCallback<ConnectionPtr> callback,
                                           const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  g_return_if_fail(server != nullptr);
  auto copy = make_copy(*server);
  deliver_async(
      [copy] {
        ConnectionPtr connection = create_connection(*copy);
        // The copy also serves as the saved profile here, so the worker does not read the caller's
        // object.
        open_connection(*connection, copy, *copy);
        return connection;
      },
      std::move(callback), cancellable,
      [](const ConnectionPtr& connection) {
        // There is no registry entry to release, so an unwanted connection is closed directly, on
        // a worker because closing can wait for the server.
        vossa::foundation::run_on_worker([connection] {
          if (connection->get_status() == DBStatus::Opened) connection->close();
        });
      });
}

void ConnectionManager::release(const ConnectionPtr& connection) {
  g_return_if_fail(connection != nullptr);
  ConnectionPtr closing;
  {
    std::lock_guard lock(m_lock);
    // Searches by the connection itself and not by uuid, so a connection that was already
    // forgotten, or replaced under the same uuid, does not lower another one's count.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
      if (it->second.connection != connection) continue;
      // With 2 holders the first release leaves 1 and returns; the second reaches 0 and goes on to
      // close.
      if (--it->second.holders > 0) return;
      // Disconnected before the close below, which would otherwise come back through forget.
      it->second.closed.disconnect();
      closing = connection;
      m_connections.erase(it);
      break;
    }
  }
  if (!closing) return;
  const auto server = closing->get_server();
  const std::string uuid = server ? server->get_uuid() : std::string();
  stop_intellisense(uuid);
  // Closing waits for the server and the tunnel: never on the main loop.
  vossa::foundation::run_on_worker([closing, uuid] {
    // Tested on the worker, just before closing, as the connection may have ended while the task
    // was queued.
    if (closing->get_status() != DBStatus::Opened) return;
    try {
      closing->close();
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::error(uuid.c_str(), "Failed to close connection: %s", error.what());
    }
  });
}

// Closes the registered connections whatever their holder counts, and waits for each one on the
// calling thread.
void ConnectionManager::close() {
  std::map<std::string, Entry> connections;
  {
    std::lock_guard lock(m_lock);
    // Emptying the registry in one step lets the slow closing run without the lock.
    connections.swap(m_connections);
  }
  for (auto& [uuid, entry] : connections) {
    entry.closed.disconnect();
    // The collector is stopped only when this runs on the main thread; elsewhere the step is left
    // out.
    if (vossa::foundation::is_main_thread()) intellisense::CollectorThread::get_singleton().stop(uuid, true);
    if (entry.connection->get_status() != DBStatus::Opened) continue;
    try {
      entry.connection->close();
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::error(uuid.c_str(), "Failed to close connection: %s", error.what());
    }
  }
}

// Handles a connection that closed without a release: the entry goes at once, even though holders
// may remain.
void ConnectionManager::forget(const std::string& uuid, const Connection& connection) {
  std::lock_guard lock(m_lock);
  auto it = m_connections.find(uuid);
  // By now the uuid may belong to a newer connection, whose entry must stay.
  if (it == m_connections.end() || it->second.connection.get() != &connection) return;
  // Runs inside the connection's "closed" emission: drop the handler's own slot later, not here.
  auto entry = std::move(it->second);
  m_connections.erase(it);
  stop_intellisense(uuid);
  // Moving the entry into the callback also keeps its shared pointer until then, so the connection
  // is not destroyed by this method during its own signal.
  vossa::foundation::invoke_on_main_loop([entry = std::move(entry)]() mutable { entry.closed.disconnect(); });
}

// Takes no hold, so the result may be closed by its holders at any time; null means that nothing
// is registered under the uuid.
ConnectionManager::ConnectionPtr ConnectionManager::lookup(const std::string& uuid) const {
  std::lock_guard lock(m_lock);
  auto it = m_connections.find(uuid);
  return it == m_connections.end() ? nullptr : it->second.connection;
}

// An unknown uuid counts as 0 holders.
int ConnectionManager::holders(const std::string& uuid) const {
  std::lock_guard lock(m_lock);
  auto it = m_connections.find(uuid);
  return it == m_connections.end() ? 0 : it->second.holders;
}

std::shared_ptr<ConnectionManager::Server> ConnectionManager::get_saved_profile(const Connection& connection) const {
  const auto server = connection.get_server();
  if (!server) return nullptr;
  std::lock_guard lock(m_lock);
  auto it = m_connections.find(server->get_uuid());
  // The identity test makes a private connection answer null even when a shared one is registered
  // under the same uuid.
  return it == m_connections.end() || it->second.connection.get() != &connection ? nullptr : it->second.saved;
}

}  // namespace orvandel::interface::business
