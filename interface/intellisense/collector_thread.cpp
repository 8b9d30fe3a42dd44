/*
 * Fills a dictionary of completion data for each open connection in the background. Starting
 * registers an empty dictionary at once and arms a one-shot timer, whose callback launches the
 * thread that runs the collection. Stopping takes the entry out of the map, raises the
 * dictionary's exit flag, and removes the dictionary only after the thread has been joined, since
 * the thread writes into it.
 */
#include "interface/intellisense/collector_thread.hpp"

#include <pthread.h>

#include <glibmm/main.h>

#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/intelli_setting.hpp"
#include "interface/intellisense/my_sql_collector.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/thread_guard.hpp"

namespace orvandel::interface::intellisense {

CollectorThread& CollectorThread::get_singleton() {
  static CollectorThread* threads = new CollectorThread();  // lives until the process ends
  return *threads;
}

void CollectorThread::collect(DataHost& host, Connection& connection, const std::string& document) {
  const auto server = connection.get_server();
  if (!server) return;
  std::shared_ptr<VendorSetting> vendor;
  if (!document.empty()) {
    auto setting = IntelliSetting::create(document);
    setting->load();
    // A document without this entry leaves the vendor null, and the collector then skips the
    // keyword and function lists.
    auto it = setting->get_settings().find("MYSQL");
    if (it != setting->get_settings().end()) vendor = it->second;
  }
  if (server->get_provider() != "MySQL") return;
  MySQLCollector(vendor).collect(host, connection);
}

void CollectorThread::start(const std::shared_ptr<Connection>& connection, const std::string& document, int delay_ms) {
  g_return_if_fail(connection != nullptr);
  const auto server = connection->get_server();
  g_return_if_fail(server != nullptr);
  const std::string uuid = server->get_uuid();
  auto& registry = DataHostManager::get_singleton();
  if (m_entries.count(uuid) && registry.get_datahost(uuid)) return;

  auto host = DataHost::create(server->get_initial());
  registry.register_datahost(uuid, host);
  Entry& entry = m_entries[uuid];
  entry.host = host;
  // The pending timer holds the connection weakly, so a connection closed during the delay is not
  // kept alive by it.
  std::weak_ptr<Connection> weak = connection;
  entry.timer = Glib::signal_timeout().connect(
      [this, uuid, host, weak, document] {
        auto connection = weak.lock();
        auto it = m_entries.find(uuid);
        // Comparing the host catches a stop and a new start of the same uuid within the delay: the
        // entry then belongs to another dictionary. Returning false makes the timer fire once.
        if (!connection || it == m_entries.end() || it->second.host != host) return false;
        it->second.thread = std::make_shared<std::thread>(vossa::foundation::guarded(
            [host, connection, document] {
              pthread_setname_np(pthread_self(), "Intellisense");
              collect(*host, *connection, document);
            },
            "on the completion thread"));
        return false;
      },
      delay_ms);
}

void CollectorThread::stop(const std::string& uuid, bool wait) {
  auto it = m_entries.find(uuid);
  auto& registry = DataHostManager::get_singleton();
  if (it == m_entries.end()) {
    registry.shutdown_snippets(uuid);
    registry.shutdown_datahost(uuid);
    return;
  }
  // The entry leaves the map before any waiting, so is_running turns false at once and a new start
  // for the uuid can go ahead.
  Entry entry = std::move(it->second);
  m_entries.erase(it);
  entry.timer.disconnect();
  entry.host->set_thread_exited(true);
  auto finish = [uuid, host = entry.host] {
    auto& registry = DataHostManager::get_singleton();
    registry.shutdown_snippets(uuid);
    // A newer open of the same server may have registered its own dictionary meanwhile.
    if (registry.get_datahost(uuid) == host) registry.shutdown_datahost(uuid);
  };
  // The timer had not fired yet, so there is nothing to join.
  if (!entry.thread) {
    finish();
    return;
  }
  if (wait) {
    if (entry.thread->joinable()) entry.thread->join();
    finish();
    return;
  }
  // The thread ends at its next guard, at worst after the query it is in: wait for that off the
  // main loop.
  vossa::foundation::run_on_worker([thread = entry.thread, finish] {
    // The captured shared pointer keeps the thread object alive until this join; destroying a
    // joinable std::thread would terminate the program. The clean-up goes back to the main loop,
    // where the registry is otherwise used.
    if (thread->joinable()) thread->join();
    vossa::foundation::invoke_on_main_loop(finish);
  });
}

bool CollectorThread::is_running(const std::string& uuid) const { return m_entries.count(uuid) > 0; }

}  // namespace orvandel::interface::intellisense
