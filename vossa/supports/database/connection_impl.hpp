#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "marnel/core/c_handle.hpp"
#include "marnel/core/object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/serial_queue.hpp"

namespace orvandel::vossa::supports::database {

class TunnelProcess;

// The connection of every dialect: provider calls under one recursive lock per connection, SQL
// logged on the server's logger (secrets masked), asynchronous calls queued in order on the
// connection's own worker and handed back to the main loop at idle priority 200, tunnels started,
// watched and stopped, and the dialect-independent components (formatter, cache, HTTP session) made
// on first use. "status", "opened" and "closed" reach their handlers on the main loop, whatever
// thread changed them. A dialect subclass gives the provider and its components and reads the
// server version.
class ConnectionImpl : public model::core::Object, public contracts::database::IConnection {
  ORVANDEL_OBJECT_CLASS
public:
  // Priority of the idle sources that hand asynchronous outcomes to the main loop.
  static constexpr int ASYNC_PRIORITY = 200;
  // How long an open waits for a tunnel's local end to accept connections.
  static constexpr std::chrono::seconds TUNNEL_READY_LIMIT{10};
  // A logged statement longer than this is cut, its length said.
  static constexpr std::size_t LOGGED_SQL_LIMIT = 16384;
  // How long the connection that stops a statement waits for the server, in seconds.
  static constexpr unsigned STOP_TIMEOUT = 5;

  ~ConnectionImpl() override;

  std::shared_ptr<contracts::database::IAdaptable> adapter() override;
  std::shared_ptr<contracts::database::IBuildable> builder() override;
  std::shared_ptr<contracts::database::IExplorable> explorer() override;
  std::shared_ptr<contracts::database::IInspectable> inspector() override;
  std::shared_ptr<contracts::database::IStatement> statement() override;
  // Made once, with the options "LINE_START" and "LINE_BREAK".
  std::shared_ptr<contracts::database::IFormattable> formatter() override;
  std::shared_ptr<contracts::database::ICachable> cache() override;
  SoupSession* session() override;

  void open(const std::shared_ptr<model::setting::Server>& server,
            const std::shared_ptr<model::setting::NetworkSetting>& network) override;
  void reopen() override;
  void open_async(const std::shared_ptr<model::setting::Server>& server,
                  const std::shared_ptr<model::setting::NetworkSetting>& network,
                  foundation::AsyncCallback<void> callback) override;
  void open_finish(const std::shared_ptr<foundation::AsyncResult<void>>& result) override;
  void reopen_async(foundation::AsyncCallback<void> callback) override;
  void submit(std::function<void()> job) override;
  std::unique_ptr<Hold> hold() override;
  void reopen_finish(const std::shared_ptr<foundation::AsyncResult<void>>& result) override;
  void close() override;
  void kill_query() override;
  void kill_query_from(std::thread::id caller) override;

  std::int64_t execute_no_query(const std::string& sql, int provider_flag = 0) override;
  Rows execute_as_model(const std::string& sql, int provider_flag = 0) override;
  model::data::ValuePtr execute_as_scalar(const std::string& sql, int provider_flag = 0) override;
  Results execute(const std::string& statements, int provider_flag = 0) override;
  std::shared_ptr<providers::contracts::IDataReader> execute_reader(const std::string& sql) override;

  void execute_no_query_async(const std::string& sql, foundation::AsyncCallback<std::int64_t> callback,
                              const Cancellable& cancellable = {}) override;
  std::int64_t execute_no_query_finish(const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) override;
  void execute_as_model_async(const std::string& sql, foundation::AsyncCallback<Rows> callback,
                              const Cancellable& cancellable = {}) override;
  Rows execute_as_model_finish(const std::shared_ptr<foundation::AsyncResult<Rows>>& result) override;
  void execute_as_scalar_async(const std::string& sql, foundation::AsyncCallback<model::data::ValuePtr> callback,
                               const Cancellable& cancellable = {}) override;
  model::data::ValuePtr execute_as_scalar_finish(
      const std::shared_ptr<foundation::AsyncResult<model::data::ValuePtr>>& result) override;
  void execute_async(const std::string& statements, foundation::AsyncCallback<Results> callback,
                     const Cancellable& cancellable = {}) override;
  Results execute_finish(const std::shared_ptr<foundation::AsyncResult<Results>>& result) override;

  int transaction() override;
  void rollback() override;
  void commit() override;
  providers::contracts::IProvider::TransactionStatus transaction_status() override;
  bool get_own_session() const override { return m_own_session; }

  std::string escape_string(std::string_view text) override;
  void append_escaped(std::string& out, std::string_view text) override;
  void append_escaped_script(std::string& out, std::string_view text) override;

  std::shared_ptr<model::setting::Server> get_server() const override;
  std::shared_ptr<providers::contracts::IProvider> get_provider() const override;
  contracts::database::DBStatus get_status() const override;
  // Notifies "status" when the value changes.
  void set_status(contracts::database::DBStatus status) override;
  std::string get_version() const override;
  unsigned get_major_version() const override;
  unsigned get_minor_version() const override;

  ConnectionSignal& signal_closed() override { return m_signal_closed; }
  ConnectionSignal& signal_opened() override { return m_signal_opened; }

  providers::contracts::IProvider::LoadResult execute_load(const std::string& sql, std::string_view data) override;
  std::shared_ptr<contracts::database::IConnection> open_copy() override;

  // The host-key file of the ssh tunnels; empty (the default): "known_hosts" in the user's cache
  // folder of the application.
  void set_known_hosts_file(const std::string& path);
  // The process id of the running tunnel tool, 0 when none runs.
  int get_tunnel_pid() const;

  // The URL of the network settings' proxy ("http" for type 0, else "socks"), credentials escaped;
  // empty when the proxy is off.
  static std::string build_proxy_url(const model::setting::NetworkSetting& network);

protected:
  explicit ConnectionImpl(std::shared_ptr<providers::contracts::IProvider> provider);

  // Reads the server version after every provider open (the base reads nothing); a failure fails
  // the open.
  virtual void update_version() {}
  // A new, unopened connection of the same dialect (open_copy); null where there is none.
  virtual std::shared_ptr<ConnectionImpl> create_copy() const { return nullptr; }
  // The formatter that formatter() makes once.
  virtual std::shared_ptr<contracts::database::IFormattable> create_formatter();
  // A new provider of the dialect, for the short-lived connection that stops a statement; null
  // when there is none (a statement is then stopped by shutting its socket down).
  virtual std::shared_ptr<providers::contracts::IProvider> create_provider() const { return nullptr; }
  void store_version(std::string version, unsigned major, unsigned minor);
  // This connection as a shared pointer (connections are always made by create()).
  std::shared_ptr<ConnectionImpl> shared_self();

  // Components a subclass fills on first request; guarded by m_component_lock.
  std::mutex m_component_lock;
  std::shared_ptr<contracts::database::IAdaptable> m_adapter;
  std::shared_ptr<contracts::database::IBuildable> m_builder;
  std::shared_ptr<contracts::database::IExplorable> m_explorer;
  std::shared_ptr<contracts::database::IInspectable> m_inspector;
  std::shared_ptr<contracts::database::IStatement> m_statement;

private:
  // Marks a provider call as running for as long as it lives (under the lock).
  class Running;
  class RunningReader;
  // Stops the call `serial` if it still runs (see kill_query).
  void stop_call(std::uint64_t serial);
  // Stops the call `serial` while it still runs on the session `thread_id` (see kill_query).
  void stop_statement(std::uint64_t serial, unsigned long thread_id);
  // Logs and runs one statement under the lock, then logs its success.
  template <class Call> auto run_statement(const std::string& sql, Call call);
  // Runs a provider call under the lock when the provider is open (a critical message otherwise).
  template <class T, class Call> T run_on_open(const char* function, Call call);
  // Rethrows the failure of a provider call (see rethrow_failure); a provider that closed itself on
  // it (the connection is gone) moves the status from Opened to Failed first.
  // The text of the failure has the secrets of `sql` masked.
  [[noreturn]] void fail_call(bool to_default, std::string_view sql);
  // Runs `emit` now on the main thread, else on the main loop while the connection lives.
  void emit_on_main(std::function<void(ConnectionImpl&)> emit);
  // Runs a provider call under the lock on a worker; logs its outcome on the main loop.
  template <class T>
  void run_call(const std::string& sql, std::function<T()> work, foundation::AsyncCallback<T> callback,
                const Cancellable& cancellable);
  // Keeps the profile and network settings of an open; false (with a critical message naming
  // `function`) for a null profile.
  bool keep_profile(const std::shared_ptr<model::setting::Server>& server,
                    const std::shared_ptr<model::setting::NetworkSetting>& network, const char* function);
  void start_open_async(foundation::AsyncCallback<void> callback);
  // Opens the kept profile: the tunnel first when the profile asks for one.
  void open_profile();
  void open_real(const model::setting::Server& server);
  void stop_tunnel();
  std::string logger_uuid() const;
  void log_sql(const std::string& uuid, const std::string& sql) const;

  mutable std::recursive_mutex m_lock;
  // Made by open_copy: never a user's session.
  bool m_own_session = false;
  std::shared_ptr<providers::contracts::IProvider> m_provider;
  std::atomic<contracts::database::DBStatus> m_status{contracts::database::DBStatus::Unknown};

  mutable std::mutex m_field_lock;
  std::shared_ptr<model::setting::Server> m_server;
  std::shared_ptr<model::setting::NetworkSetting> m_network;
  std::string m_version;
  unsigned m_major_version = 0;
  unsigned m_minor_version = 0;
  std::string m_known_hosts;

  std::shared_ptr<contracts::database::IFormattable> m_formatter;
  std::shared_ptr<contracts::database::ICachable> m_cache;
  model::core::GObjectPtr<SoupSession> m_session;

  std::shared_ptr<foundation::SerialQueue> m_queue = foundation::SerialQueue::create();
  // Set when a statement found the connection gone; a close then ends it without complaint.
  std::atomic<bool> m_lost{false};
  // Whether a provider call runs now (a reader counts until its last row or its close), and the
  // number of the last one started.
  std::atomic<bool> m_running{false};
  std::atomic<std::uint64_t> m_serial{0};
  // The thread that made the running call (a worker's for asynchronous calls).
  std::atomic<std::thread::id> m_running_thread;
  // The profile the provider opened with last (a tunnel's local end in place of the server); guarded
  // by m_field_lock.
  std::shared_ptr<model::setting::Server> m_endpoint;

  mutable std::mutex m_tunnel_lock;
  std::unique_ptr<TunnelProcess> m_tunnel;

  ConnectionSignal m_signal_closed;
  ConnectionSignal m_signal_opened;
};

}  // namespace orvandel::vossa::supports::database
