/*
 * Runs SQL over one provider session that several threads may use: direct calls, queued
 * asynchronous ones, transactions, streamed readers, and opening, through a local tunnel process
 * where the profile asks for one. A statement takes the recursive m_lock, marks itself running
 * under a fresh serial, and on failure goes through fail_call, which notices a lost session and
 * masks the error text. Stopping a statement goes round that lock: a second provider session sends
 * KILL QUERY for the first one's thread id, and cancelling the socket is the fallback.
 * m_component_lock guards the lazily made helpers, m_field_lock the profile and version,
 * m_tunnel_lock the tunnel. A profile must have been kept by open or open_async before a reopen
 * can work.
 */
#include "vossa/supports/database/connection_impl.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <giomm/error.h>
#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/miscutils.h>
#include <libsoup/soup.h>

#include "marnel/data/table_model.hpp"
#include "marnel/setting/network_setting.hpp"
#include "marnel/setting/server.hpp"
#include "qandro/contracts/iprovider.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "qandro/contracts/script_error.hpp"
#include "qandro/supports/literal_escape.hpp"
#include "vossa/contracts/database/icachable.hpp"
#include "vossa/contracts/database/iformattable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/sql_splitter.hpp"
#include "vossa/supports/database/connection_string.hpp"
#include "vossa/supports/database/data_cache.hpp"
#include "vossa/supports/database/formatter.hpp"
#include "vossa/supports/database/sql_text.hpp"
#include "vossa/supports/database/tunnel_launcher.hpp"
#include "vossa/supports/database/tunnel_process.hpp"

namespace orvandel::vossa::supports::database {

using contracts::database::DBStatus;
using contracts::database::IConnection;
using foundation::AsyncCallback;
using foundation::AsyncResult;
using foundation::LoggingService;

namespace {

// The same string gives the same quark on each call, so domains can be compared as plain integers.
GQuark default_domain() { return g_quark_from_static_string("default"); }

// Rethrows the exception being handled as a Glib::Error that can never pass for a success: a code
// of 0 becomes -1 and an empty message a generic one; `to_default` also moves it into the domain
// "default". A provider error that is already sound is rethrown as it is (a script error keeps the
// results it carries).
[[noreturn]] void rethrow_failure(bool to_default) {
  try {
    // A bare throw needs an exception in flight: called outside a catch block, this ends the
    // program.
    throw;
  } catch (const Glib::Error& error) {
    const std::string message = error.what() ? error.what() : "";
    // Code 0 with message "x" fails this test and leaves below as code -1 with "x"; code 1045 with
    // a message passes, unless `to_default` asks for a domain it does not have.
    if (error.code() != 0 && !message.empty() && (!to_default || error.domain() == default_domain())) throw;
    throw Glib::Error(to_default ? default_domain() : error.domain(), error.code() != 0 ? error.code() : -1,
                      message.empty() ? _("The server reported a failure without a message.") : message);
  } catch (const std::exception& error) {
    // An exception without a domain or code of its own gets "default" and -1 whatever `to_default`
    // says.
    throw Glib::Error(default_domain(), -1, error.what());
  } catch (...) {
    throw Glib::Error(default_domain(), -1, _("Unknown failure."));
  }
}

// Code and message for a log line. `failure` must not be null, as std::rethrow_exception requires;
// the completion handlers call this only once the result has failed.
std::pair<int, std::string> failure_parts(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Glib::Error& error) {
    return {error.code(), error.what()};
  } catch (const std::exception& error) {
    return {-1, error.what()};
  } catch (...) {
    return {-1, ""};
  }
}

// The pointer borrows the buffer of `uuid`, so the string must outlive the logging call. An empty
// uuid, as before a profile is kept, becomes null.
const char* logger_id(const std::string& uuid) { return uuid.empty() ? nullptr : uuid.c_str(); }

// The line(s) that follow a statement's success.
void log_success(const std::string& uuid, std::int64_t count) {
  LoggingService::info(logger_id(uuid), "affected rows: %" G_GINT64_FORMAT, count);
}
// run_statement and run_call choose among these overloads by their result type, so a new result
// type needs one of its own. Null rows are logged as 0.
void log_success(const std::string& uuid, const IConnection::Rows& rows) {
  LoggingService::info(logger_id(uuid), "affected rows: %u", rows ? rows->get_n_rows() : 0u);
}
// One line whatever the value is, a null one included.
void log_success(const std::string& uuid, const model::data::ValuePtr&) {
  LoggingService::info(logger_id(uuid), "affected rows: 1");
}
// The rows of a streamed result are still unread at this point, so there is no count to give.
void log_success(const std::string& uuid, const std::shared_ptr<providers::contracts::IDataReader>&) {
  LoggingService::info(logger_id(uuid), "affected rows: %d", 0);
}
void log_success(const std::string& uuid, const providers::contracts::IProvider::LoadResult& result) {
  log_success(uuid, result.rows);
}
// One line for each result of a script: row sets give their count, a non-null value gives "true".
// Null rows and null values are passed over, so a script may log fewer lines than it has results.
void log_success(const std::string& uuid, const IConnection::Results& results) {
  for (const auto& result : results) {
    if (const auto* rows = std::get_if<Glib::RefPtr<model::data::TableModel>>(&result)) {
      if (*rows) log_success(uuid, *rows);
    } else if (std::get<model::data::ValuePtr>(result)) {
      LoggingService::info(logger_id(uuid), "affected rows: %s", "true");
    }
  }
}

// The copy is made while the lock is held and keeps the object alive for the caller, even if the
// field is replaced right after.
template <class T> std::shared_ptr<T> locked_copy(std::mutex& lock, const std::shared_ptr<T>& field) {
  std::lock_guard guard(lock);
  return field;
}

// Logs what a failed g_return_if_fail would, under the name of the public method given in
// `function`. It does not return from the caller, which has to do so itself.
void critical_not_open(const char* function) {
  g_return_if_fail_warning(G_LOG_DOMAIN, function, "m_connection.is_opened");
}

}  // namespace

// Marks the session as busy with one call for as long as the object lives. It is made with m_lock
// held, and the serial it takes lets a stop that arrives late tell its own call from the next one.
class ConnectionImpl::Running {
public:
  explicit Running(ConnectionImpl& connection) : m_connection(connection) {
    // The thread first: kill_query_from reads them in the other order.
    m_connection.m_running_thread = std::this_thread::get_id();
    // kill_query reads the flag first and the serial after it. Raising the serial before the flag
    // keeps it from pairing this call's flag with the number of the call before.
    ++m_connection.m_serial;
    m_connection.m_running = true;
  }
  // Runs on an exception too. The serial stays as it is, since the next call raises it.
  ~Running() { m_connection.m_running = false; }
  // A copy's destructor would clear the flag while the call still runs.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

private:
  ConnectionImpl& m_connection;
};

const model::core::ClassInfo& ConnectionImpl::class_info() {
  // Built once, on the first call. Only "status" has a setter here; the other properties are
  // read-only.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<ConnectionImpl>("OrvandelVossaSupportsDatabaseConnectionImpl")
          .property("status", &ConnectionImpl::get_status, &ConnectionImpl::set_status)
          .property("server", &ConnectionImpl::get_server)
          .property("provider", &ConnectionImpl::get_provider)
          .property("version", &ConnectionImpl::get_version)
          .property("major-version", &ConnectionImpl::get_major_version)
          .property("minor-version", &ConnectionImpl::get_minor_version)
          .abstract()
          .build();
  return info;
}

ConnectionImpl::ConnectionImpl(std::shared_ptr<providers::contracts::IProvider> provider)
    : m_provider(std::move(provider)) {}

// Only the tunnel is ended here. set_status and close do not belong in a destructor: away from the
// main thread they need shared_self, which fails once the last shared pointer is gone.
ConnectionImpl::~ConnectionImpl() { stop_tunnel(); }

std::shared_ptr<ConnectionImpl> ConnectionImpl::shared_self() {
  // The object must already be held by a shared pointer, so this cannot be used in a constructor.
  return std::static_pointer_cast<ConnectionImpl>(shared_from_this());
}

// ---- components ----------------------------------------------------------------------------------

std::shared_ptr<contracts::database::IAdaptable> ConnectionImpl::adapter() {
  return locked_copy(m_component_lock, m_adapter);
}

std::shared_ptr<contracts::database::IBuildable> ConnectionImpl::builder() {
  return locked_copy(m_component_lock, m_builder);
}

std::shared_ptr<contracts::database::IExplorable> ConnectionImpl::explorer() {
  return locked_copy(m_component_lock, m_explorer);
}

std::shared_ptr<contracts::database::IInspectable> ConnectionImpl::inspector() {
  return locked_copy(m_component_lock, m_inspector);
}

std::shared_ptr<contracts::database::IStatement> ConnectionImpl::statement() {
  // May be null: open_real and stop_statement then build their connection text with
  // ConnectionString::build_generic.
  return locked_copy(m_component_lock, m_statement);
}

std::shared_ptr<contracts::database::IFormattable> ConnectionImpl::create_formatter() { return Formatter::create(); }

std::shared_ptr<contracts::database::IFormattable> ConnectionImpl::formatter() {
  // The lock covers both creation and set-up, so no caller gets a formatter without its options.
  // Later calls return the same object, and an option changed on it is changed for its other
  // holders too.
  std::lock_guard lock(m_component_lock);
  if (!m_formatter) {
    m_formatter = create_formatter();
    // The adjacent literals join into one comma-separated list. The blank after "ALTER" at the end
    // of the first piece is what makes "ALTER TABLE" come out as one phrase.
    m_formatter->option("LINE_START",
                        "SELECT,FROM,WHERE,SET,ORDER BY,GROUP BY,LIMIT,DROP,VALUES,UPDATE,HAVING,ADD,AFTER,ALTER "
                        "TABLE,DELETE FROM,UNION ALL,UNION,EXCEPT,INTERSECT");
    m_formatter->option("LINE_BREAK",
                        "LEFT OUTER JOIN,RIGHT OUTER JOIN,LEFT JOIN,RIGHT JOIN,OUTER JOIN,INNER "
                        "JOIN,JOIN,XOR,OR,AND");
  }
  return m_formatter;
}

std::shared_ptr<contracts::database::ICachable> ConnectionImpl::cache() {
  std::lock_guard lock(m_component_lock);
  // Made on first use and kept from then on: close empties the cache but does not drop it.
  if (!m_cache) m_cache = DataCache::create();
  return m_cache;
}

std::string ConnectionImpl::build_proxy_url(const model::setting::NetworkSetting& network) {
  if (!network.get_proxy_using()) return "";
  const std::string scheme = network.get_proxy_type() == 0 ? "http" : "socks";
  std::string host = network.get_proxy_host();
  // A colon in the host means an IPv6 address, which needs brackets to keep its colons apart from
  // the port's. Finding the colon first also proves the host is not empty before front() is read.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  const std::string port = std::to_string(network.get_proxy_port());
  // Credentials count only as a pair: a user name without a password is left out of the URL.
  if (network.get_proxy_username().empty() || network.get_proxy_password().empty())
    return scheme + "://" + host + ":" + port + "/";
  // Percent-encodes what would otherwise split the URL: a password "p@ss" becomes "p%40ss", so the
  // "@" before the host stays the only one.
  auto escape = [](const std::string& text) {
    model::core::CharsHandle escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE));
    return std::string(escaped.get());
  };
  return scheme + "://" + escape(network.get_proxy_username()) + ":" + escape(network.get_proxy_password()) + "@" +
         host + ":" + port + "/";
}

SoupSession* ConnectionImpl::session() {
  // The component lock is taken before the field lock, so code that holds m_field_lock must not
  // ask for a component. The proxy is read once, when the session is made; a network kept later
  // does not change an existing session. The pointer returned is borrowed.
  std::lock_guard lock(m_component_lock);
  if (!m_session) {
    std::string url;
    {
      std::lock_guard fields(m_field_lock);
      if (m_network) url = build_proxy_url(*m_network);
    }
    // With no proxy URL, libsoup's own default resolver stays in force.
    if (url.empty()) {
      m_session.reset(soup_session_new());
    } else {
      // An empty list of exceptions: no host goes round the proxy, local ones included.
      const gchar* no_bypass[] = {nullptr};
      auto resolver = model::core::GObjectPtr<GProxyResolver>::adopt(
          g_simple_proxy_resolver_new(url.c_str(), const_cast<gchar**>(no_bypass)));
      m_session.reset(soup_session_new_with_options("proxy-resolver", resolver.get(), nullptr));
    }
  }
  return m_session.get();
}

// ---- fields --------------------------------------------------------------------------------------

std::shared_ptr<model::setting::Server> ConnectionImpl::get_server() const {
  // Gives the shared profile itself, not a clone; null until open or open_async has kept one.
  std::lock_guard lock(m_field_lock);
  return m_server;
}

// Read without a lock, since the pointer is set in the constructor and not replaced afterwards.
std::shared_ptr<providers::contracts::IProvider> ConnectionImpl::get_provider() const { return m_provider; }

DBStatus ConnectionImpl::get_status() const { return m_status.load(); }

void ConnectionImpl::set_status(DBStatus status) {
  // The exchange compares and sets in one step, so two threads setting the same new status cause
  // one notification, not two.
  if (m_status.exchange(status) != status)
    emit_on_main([](ConnectionImpl& self) { self.signal_notify().emit("status"); });
}

void ConnectionImpl::emit_on_main(std::function<void(ConnectionImpl&)> emit) {
  // On the main thread the handlers have run by the time this returns. From another thread they
  // are only queued, and the caller must not count on their effects.
  if (foundation::is_main_thread()) {
    emit(*this);
    return;
  }
  std::weak_ptr<ConnectionImpl> weak = shared_self();
  foundation::invoke_on_main_loop(
      [weak, emit = std::move(emit)] {
        // The queued call holds only a weak pointer: it does not keep the connection alive, and is
        // dropped if the connection has gone by then.
        if (auto self = weak.lock()) emit(*self);
      },
      ASYNC_PRIORITY);
}

void ConnectionImpl::fail_call(bool to_default, std::string_view sql) {
  // Call this from within a catch block, as it works on the exception in flight. It always leaves
  // by throwing, so what follows it in a caller runs only on success.
  if (!m_provider->get_is_opened()) {
    DBStatus opened = DBStatus::Opened;
    // Only Opened turns into Failed. A second failure on the same dead session, or one after
    // close, leaves the status alone and sends no further notification.
    if (m_status.compare_exchange_strong(opened, DBStatus::Failed)) {
      // Lets a later close go through quietly although the provider is no longer open.
      m_lost = true;
      emit_on_main([](ConnectionImpl& self) { self.signal_notify().emit("status"); });
    }
  }
  // A server's error text may echo the statement, secrets and all.
  try {
    rethrow_failure(to_default);
  } catch (const providers::contracts::ScriptError& error) {
    // Rebuilt as a script error so that its statement number and the results gathered so far stay
    // with it; a plain Glib::Error would drop both. When masking changes nothing, the same
    // exception goes on.
    std::string masked = SqlText::mask_error(error.what(), sql);
    if (masked == error.what()) throw;
    throw providers::contracts::ScriptError(error.code(), masked, error.get_statement(), error.get_results());
  } catch (const Glib::Error& error) {
    std::string masked = SqlText::mask_error(error.what(), sql);
    if (masked == error.what()) throw;
    throw Glib::Error(error.domain(), error.code(), masked);
  }
}

std::string ConnectionImpl::get_version() const {
  std::lock_guard lock(m_field_lock);
  return m_version;
}

unsigned ConnectionImpl::get_major_version() const {
  std::lock_guard lock(m_field_lock);
  return m_major_version;
}

unsigned ConnectionImpl::get_minor_version() const {
  std::lock_guard lock(m_field_lock);
  return m_minor_version;
}

void ConnectionImpl::store_version(std::string version, unsigned major, unsigned minor) {
  // The three values change under one lock, so that no getter sees one half written.
  std::lock_guard lock(m_field_lock);
  m_version = std::move(version);
  m_major_version = major;
  m_minor_version = minor;
}

void ConnectionImpl::set_known_hosts_file(const std::string& path) {
  // Read by open_profile, so it has to be set before opening. An empty path means the launcher's
  // default.
  std::lock_guard lock(m_field_lock);
  m_known_hosts = path;
}

int ConnectionImpl::get_tunnel_pid() const {
  std::lock_guard lock(m_tunnel_lock);
  // 0 stands for no tunnel.
  return m_tunnel ? m_tunnel->get_pid() : 0;
}

std::string ConnectionImpl::logger_uuid() const {
  std::lock_guard lock(m_field_lock);
  return m_server ? m_server->get_uuid() : std::string();
}

void ConnectionImpl::log_sql(const std::string& uuid, const std::string& sql) const {
  LoggingService::info(logger_id(uuid), "SQL: " + SqlText::cut_for_log(sql, LOGGED_SQL_LIMIT));
}

// ---- opening and closing -------------------------------------------------------------------------

void ConnectionImpl::stop_tunnel() {
  // The pointer is moved out under the lock and the process stopped after it, so get_tunnel_pid
  // does not wait for the process to end. A second call finds null and does nothing.
  std::unique_ptr<TunnelProcess> tunnel;
  {
    std::lock_guard lock(m_tunnel_lock);
    tunnel = std::move(m_tunnel);
  }
  if (tunnel) tunnel->stop();
}

// Opens the provider at the address in `server`, which for a tunnelled profile is the tunnel's
// local end. Log lines still go under the uuid of the kept profile.
void ConnectionImpl::open_real(const model::setting::Server& server) {
  const std::string uuid = logger_uuid();
  auto statement_texts = statement();
  std::string text =
      statement_texts ? statement_texts->build_connection_string(server) : ConnectionString::build_generic(server);
  // The text carries the password in clear: leave no copy of it behind.
  auto wipe = [&text] { std::fill(text.begin(), text.end(), '\0'); };
  try {
    // The inner try turns whatever is thrown into a Glib::Error, so the outer one needs a single
    // handler for the wiping, the status and the log.
    try {
      {
        // Held for the opening alone: update_version and the status change come after it is
        // released.
        std::lock_guard lock(m_lock);
        m_provider->open(server, text);
      }
      wipe();
      {
        std::lock_guard fields(m_field_lock);
        // The address really connected to, kept as a clone of its own: stop_statement needs it to
        // reach the same server through the same tunnel.
        m_endpoint = server.clone();
      }
      // Cleared before the status says Opened, so that a loss of the earlier session is not taken
      // for one of this session.
      m_lost = false;
      set_status(DBStatus::Opened);
      // Inside the try on purpose: if the version cannot be read, the whole opening counts as
      // failed and the status goes from Opened to Failed.
      update_version();
    } catch (...) {
      rethrow_failure(false);
    }
  } catch (const Glib::Error& error) {
    // Covers the case where open threw before the first wipe; wiping twice does no harm.
    wipe();
    set_status(DBStatus::Failed);
    LoggingService::warning(logger_id(uuid), "SQL: Failed to open connection: %s",
                            SqlText::mask_error(error.what()).c_str());
    throw;
  }
  LoggingService::debug(logger_id(uuid), "SQL: connection opened");
}

void ConnectionImpl::open_profile() {
  // Works from the kept profile, which the callers have checked to be non-null. Without a tunnel
  // the provider opens directly; with one, the order is start, wait until ready, then connect to
  // the local end.
  const auto server = get_server();
  std::string known_hosts;
  {
    std::lock_guard lock(m_field_lock);
    known_hosts = m_known_hosts;
  }
  if (known_hosts.empty()) known_hosts = TunnelLauncher::default_known_hosts();
  // A reopen never leaves the previous tool running beside the new one (and frees its port first).
  stop_tunnel();
  // A null command means that the profile needs no tunnel.
  auto command = TunnelLauncher::build_command(*server, known_hosts);
  if (!command) {
    open_real(*server);
    return;
  }

  g_debug("launch ssh tunnel......");
  // Another profile's tunnel to a server on the same port holds the usual local port: take the
  // next free one.
  if (const unsigned port = TunnelLauncher::free_local_port(command->local_port); port != command->local_port)
    command = TunnelLauncher::build_command(*server, known_hosts, port);
  // The folder for the known-hosts file has to exist before ssh writes to it; mode 0700 keeps it
  // to its owner. A profile with the HTTP tunnel switched on skips this, even if ssh is on as
  // well.
  if (server->get_ssh_using() && !server->get_http_using())
    g_mkdir_with_parents(Glib::path_get_dirname(known_hosts).c_str(), 0700);
  // Held in a local until it is ready: if wait_ready throws, m_tunnel stays empty.
  auto tunnel = std::make_unique<TunnelProcess>(*command);
  tunnel->wait_ready(std::chrono::duration_cast<std::chrono::milliseconds>(TUNNEL_READY_LIMIT));
  LoggingService::message(logger_id(server->get_uuid()), "Lauch tunnel tool successfully.");
  {
    std::lock_guard lock(m_tunnel_lock);
    m_tunnel = std::move(tunnel);
  }

  // A clone takes the local address, so the kept profile still names the real host and a later
  // reopen starts from that.
  auto local = server->clone();
  // A numeric address forces TCP: on Unix, MySQL's client library takes "localhost" to mean the
  // socket file, which would miss the tunnel.
  local->set_host("127.0.0.1");
  local->set_port(static_cast<std::uint16_t>(command->local_port));
  g_debug("connect to server: %s:%u......", local->get_host().c_str(), static_cast<unsigned>(local->get_port()));
  try {
    open_real(*local);
  } catch (...) {
    // The tunnel is already in m_tunnel here; without this, its process would stay up with no
    // session using it.
    stop_tunnel();
    throw;
  }
}

bool ConnectionImpl::keep_profile(const std::shared_ptr<model::setting::Server>& server,
                                  const std::shared_ptr<model::setting::NetworkSetting>& network,
                                  const char* function) {
  // A null server is logged under the caller's name and leaves the kept profile as it was. A null
  // network is accepted, and session() then uses no proxy of its own.
  if (!server) {
    g_return_if_fail_warning(G_LOG_DOMAIN, function, "server != NULL");
    return false;
  }
  std::lock_guard lock(m_field_lock);
  m_server = server;
  m_network = network;
  return true;
}

void ConnectionImpl::open(const std::shared_ptr<model::setting::Server>& server,
                          const std::shared_ptr<model::setting::NetworkSetting>& network) {
  if (!keep_profile(server, network, G_STRFUNC)) return;
  // A failure leaves as an exception before the signal is sent, so "opened" follows success only.
  open_profile();
  emit_on_main([](ConnectionImpl& self) { self.m_signal_opened.emit(self); });
}

void ConnectionImpl::reopen() {
  if (!get_server()) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "server != NULL");
    return;
  }
  open_profile();
  emit_on_main([](ConnectionImpl& self) { self.m_signal_opened.emit(self); });
}

void ConnectionImpl::start_open_async(AsyncCallback<void> callback) {
  // The job and its completion hold this pointer, which keeps the connection alive until the
  // callback has run. Both callers have made sure that a server is kept.
  auto self = shared_self();
  const auto server = get_server();
  const bool tunnelled = server->get_ssh_using() || server->get_http_using();
  const std::string uuid = server->get_uuid();
  foundation::run_async_with<void>(
      [self](std::function<void()> job) { self->submit(std::move(job)); },
      [self] {
        try {
          self->open_profile();
        } catch (...) {
          // Asynchronous failures come out in the domain "default", unlike those of open and
          // reopen, which keep the provider's.
          rethrow_failure(true);
        }
      },
      [self, uuid, tunnelled, callback = std::move(callback)](const std::shared_ptr<AsyncResult<void>>& result) {
        if (result->failed()) {
          const auto [code, message] = failure_parts(result->error());
          if (tunnelled)
            LoggingService::error(logger_id(uuid), "Failed to open connection over ssh: %d -> %s", code,
                                  message.c_str());
          else LoggingService::error(logger_id(uuid), "Failed to open connection: %d -> %s", code, message.c_str());
        } else {
          // "opened" is sent before the callback. An exception from one of its handlers is caught
          // here, as it would otherwise keep the callback from running.
          try {
            self->m_signal_opened.emit(*self);
          } catch (const std::exception& error) {
            g_critical("a handler of \"opened\" failed: %s", error.what());
          }
        }
        if (callback) callback(result);
      },
      ASYNC_PRIORITY);
}

void ConnectionImpl::open_async(const std::shared_ptr<model::setting::Server>& server,
                                const std::shared_ptr<model::setting::NetworkSetting>& network,
                                AsyncCallback<void> callback) {
  // With a null server nothing is started, and the callback is not called.
  if (!keep_profile(server, network, G_STRFUNC)) return;
  start_open_async(std::move(callback));
}

void ConnectionImpl::open_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

void ConnectionImpl::reopen_async(AsyncCallback<void> callback) {
  if (!get_server()) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "server != NULL");
    return;
  }
  start_open_async(std::move(callback));
}

void ConnectionImpl::reopen_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

void ConnectionImpl::close() {
  // A statement that holds the lock may wait for a server that never answers: its socket is shut
  // first, so that it fails now and lets the lock go.
  std::unique_lock lock(m_lock, std::try_to_lock);
  bool cut = false;
  // The lock is recursive, so a thread that already holds it gets it at once; this branch is for a
  // lock held by another thread.
  if (!lock.owns_lock()) {
    // The lock may also be held by an opening or by hold() between statements. Nothing is cut
    // then, and the close simply waits for its turn.
    if (m_running) {
      m_provider->cancel();
      // The cancel may leave the provider closed. Remembering it keeps the check below from
      // reporting this close as one on a connection that was never open.
      cut = true;
    }
    lock.lock();
  }
  // A provider that is not open has three cases: lost earlier (m_lost) or cut just now, where
  // closing goes on and sends its signals, or never opened, where it is reported and nothing else
  // happens.
  if (!m_provider->get_is_opened()) {
    stop_tunnel();
    // A connection found gone is still closed by its holders, as any other.
    if (!m_lost.exchange(false) && !cut) {
      critical_not_open(G_STRFUNC);
      return;
    }
  }
  try {
    m_provider->close();
  } catch (...) {
    rethrow_failure(false);
  }
  // Copies are taken under the lock and used after it, so that whatever clearing or aborting sets
  // off can ask for components itself.
  std::shared_ptr<contracts::database::ICachable> cache;
  model::core::GObjectPtr<SoupSession> session;
  {
    std::lock_guard components(m_component_lock);
    cache = m_cache;
    session = m_session;
  }
  if (cache) cache->clear();
  if (session) soup_session_abort(session.get());
  // After the provider has closed, because its goodbye to the server still travels through the
  // tunnel.
  stop_tunnel();
  set_status(DBStatus::Closed);
  emit_on_main([](ConnectionImpl& self) { self.m_signal_closed.emit(self); });
}

void ConnectionImpl::kill_query() {
  // Returns at once in either case: the stop itself is sent by a worker. With nothing running
  // there is nothing to do.
  if (!m_running) return;
  stop_call(m_serial);
}

void ConnectionImpl::kill_query_from(std::thread::id caller) {
  // Stops the running call only if `caller` began it. The serial is read before and after the flag
  // and the thread: if it was 7 and call 8 starts in between, the second reading differs and call
  // 8 is left alone.
  const std::uint64_t serial = m_serial;
  if (!m_running || m_running_thread != caller || m_serial != serial) return;
  stop_call(serial);
}

void ConnectionImpl::stop_call(std::uint64_t serial) {
  const unsigned long thread_id = m_provider->get_thread_id();
  // 0 is no server thread that KILL QUERY could name.
  if (thread_id == 0) return;
  // Reaching the server may take up to its time-out: never on the caller's thread.
  std::weak_ptr<ConnectionImpl> weak = shared_self();
  foundation::run_on_worker([weak, serial, thread_id] {
    // The serial travels along, so that a worker that starts late does not stop a call begun
    // since.
    if (auto self = weak.lock()) self->stop_statement(serial, thread_id);
  });
}

void ConnectionImpl::stop_statement(std::uint64_t serial, unsigned long thread_id) {
  // The flag alone is not enough: the stopped call may have ended and another begun, with the flag
  // set again under a new serial.
  auto still_running = [&] { return m_running && m_serial == serial; };
  if (!still_running()) return;
  const std::string uuid = logger_uuid();
  std::shared_ptr<model::setting::Server> endpoint;
  {
    std::lock_guard fields(m_field_lock);
    // Cloned because the copy's initial database is changed below; m_endpoint itself must stay as
    // it was opened.
    if (m_endpoint) endpoint = m_endpoint->clone();
  }
  // A session of its own, as the first one is busy with the very statement to be stopped.
  auto helper = create_provider();
  if (helper && endpoint) {
    // A database that was dropped meanwhile must not keep the helper out.
    endpoint->set_initial("");
    auto statement_texts = statement();
    const std::string limit = std::to_string(STOP_TIMEOUT);
    // Each phase of the helper's work gets the same limit, so an unresponsive server cannot hold
    // the worker for long and the fallback below gets its turn.
    std::string text = "CONNECT_TIMEOUT=" + limit + ";READ_TIMEOUT=" + limit + ";WRITE_TIMEOUT=" + limit + ";" +
                       (statement_texts ? statement_texts->build_connection_string(*endpoint)
                                        : ConnectionString::build_generic(*endpoint));
    // QUERY ends the statement and leaves the session open; KILL alone would end the session too.
    const std::string sql = "KILL QUERY " + std::to_string(thread_id);
    try {
      try {
        helper->open(*endpoint, text);
      } catch (...) {
        // The text holds the password, so it is wiped on failure as well as on success.
        std::fill(text.begin(), text.end(), '\0');
        throw;
      }
      std::fill(text.begin(), text.end(), '\0');
      // The server forgets a kill that reaches the session before its statement does (the call
      // has begun here, its statement is not yet there): sent again while the same call runs.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(STOP_TIMEOUT);
      // The pause doubles up to a second: 50, 100, 200, 400, 800, then 1000 ms. A statement that
      // ends quickly is noticed quickly, and a slow one is not flooded with kills.
      auto pause = std::chrono::milliseconds(50);
      while (still_running()) {
        log_sql(uuid, sql);
        log_success(uuid, helper->execute_affect(sql));
        // Tested with the pause added, so the loop ends before a sleep that would run past the
        // limit.
        if (std::chrono::steady_clock::now() + pause > until) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      }
      helper->close();
      return;
    } catch (const Glib::Error& error) {
      helper->close();
      // Its statement ended meanwhile: nothing was left to stop.
      if (!still_running()) return;
      // Logged but not thrown, since no caller is waiting. Control then falls to the cancel below,
      // as it does when there is no helper or endpoint.
      LoggingService::warning(logger_id(uuid), "Failed to stop the statement: %s",
                              SqlText::mask_error(error.what()).c_str());
    }
  }
  // The server cannot be reached: the statement is ended on this side.
  if (still_running()) m_provider->cancel();
}

// ---- statements ----------------------------------------------------------------------------------

template <class Call> auto ConnectionImpl::run_statement(const std::string& sql, Call call) {
  // The common path of the direct calls: log the text, take the lock, mark the call as running,
  // run it, log the outcome. The uuid is read once so that both log lines go to the same logger.
  const std::string uuid = logger_uuid();
  log_sql(uuid, sql);
  // Declared outside the try so that it outlives the lock; the result type must therefore be
  // default-constructible.
  decltype(call()) result;
  try {
    std::lock_guard lock(m_lock);
    // Declared after the lock guard, so the flag is cleared while the lock is still held. The
    // other way round, it could clear the flag of the next call.
    Running running(*this);
    result = call();
  } catch (...) {
    // By now unwinding has cleared the flag and released the lock. As this always throws, the
    // success line below is reached only with a result.
    fail_call(false, sql);
  }
  log_success(uuid, result);
  return result;
}

std::int64_t ConnectionImpl::execute_no_query(const std::string& sql, int provider_flag) {
  return run_statement(sql, [&] { return m_provider->execute_affect(sql, provider_flag); });
}

IConnection::Rows ConnectionImpl::execute_as_model(const std::string& sql, int provider_flag) {
  return run_statement(sql, [&] { return m_provider->execute_model(sql, provider_flag); });
}

model::data::ValuePtr ConnectionImpl::execute_as_scalar(const std::string& sql, int provider_flag) {
  return run_statement(sql, [&] { return m_provider->execute_scalar(sql, provider_flag); });
}

namespace {
// The server splits a script itself, but DELIMITER lines are a client's business: such a script is
// split here, each piece (a stored-program body included) sent on its own.
IConnection::Results run_script(providers::contracts::IProvider& provider, const std::string& statements, int flag) {
  // Without a DELIMITER line the whole script goes to the provider in one call, and its errors
  // come back as they are.
  if (!vossa::helpers::SqlSplitter::has_delimiter_command(statements))
    return provider.execute_statements(statements, flag);
  IConnection::Results results;
  for (auto& piece : vossa::helpers::SqlSplitter::split(statements)) {
    try {
      for (auto& result : provider.execute_statements(piece, flag)) results.push_back(std::move(result));
    } catch (const providers::contracts::ScriptError& e) {
      // What the earlier statements of the failing piece returned joins the results of the pieces
      // before it, so the caller gets what was done up to the failure.
      for (const auto& result : e.get_results()) results.push_back(result);
      // One result per statement makes the count the position. With 3 results from earlier pieces
      // and 1 from this one, the failing statement is number 5, and "Statement 2: x" becomes
      // "Statement 5: x".
      const int failed = static_cast<int>(results.size()) + 1;
      // The provider numbers statements within the piece; the caller counts the whole script.
      std::string message = e.what();
      const std::string piece_prefix = "Statement " + std::to_string(e.get_statement()) + ": ";
      // Only a prefix at the very start is replaced; the same words further on belong to the
      // server's text.
      if (message.rfind(piece_prefix, 0) == 0)
        message = "Statement " + std::to_string(failed) + ": " + message.substr(piece_prefix.size());
      // Ends the loop: the pieces after the failing one are not sent. Errors that are not script
      // errors pass through unchanged, without results.
      throw providers::contracts::ScriptError(e.code(), message, failed, std::move(results));
    }
  }
  return results;
}
}  // namespace

IConnection::Results ConnectionImpl::execute(const std::string& statements, int provider_flag) {
  // The whole script is one call with one serial, so a stop asked for during one piece still
  // applies while the next one runs.
  return run_statement(statements, [&] { return run_script(*m_provider, statements, provider_flag); });
}

// A streamed result is still its statement running on the server: while it is read, a stop ends it
// there, so that what follows is not sent only to be skipped.
class ConnectionImpl::RunningReader : public providers::contracts::IDataReader {
public:
  RunningReader(std::shared_ptr<providers::contracts::IDataReader> reader, std::shared_ptr<ConnectionImpl> connection)
      : m_reader(std::move(reader)), m_connection(std::move(connection)) {
    // run_statement has already cleared its own mark by now, so the reader sets a new one with its
    // own serial, in the same order as Running.
    m_connection->m_running_thread = std::this_thread::get_id();
    m_serial = ++m_connection->m_serial;
    m_connection->m_running = true;
  }
  // Dropping a half-read reader ends the mark as well, so no later stop is sent for it.
  ~RunningReader() override { done(); }

  int get_field_count() const override { return m_reader->get_field_count(); }
  const std::vector<model::data::ColumnPtr>& get_columns() const override { return m_reader->get_columns(); }
  std::string get_name(int index) const override { return m_reader->get_name(index); }
  model::data::DataType get_data_type(int index) const override { return m_reader->get_data_type(index); }
  bool read() override {
    try {
      // The mark stays while rows keep coming, and ends at the last row or at an error, even if
      // the reader is never closed.
      if (m_reader->read()) return true;
    } catch (...) {
      done();
      throw;
    }
    done();
    return false;
  }
  model::data::ValuePtr get_value(int index) const override { return m_reader->get_value(index); }
  std::optional<std::string_view> get_text(int index) const override { return m_reader->get_text(index); }
  Row get_row() const override { return m_reader->get_row(); }
  void close() override {
    // Whatever is left is drained, which a stop has cut short.
    try {
      // The mark is lifted only after this, as draining the rest is still the statement at work
      // and can still be stopped.
      m_reader->close();
    } catch (...) {
      done();
      throw;
    }
    done();
  }
  bool get_is_closed() const override { return m_reader->get_is_closed(); }

private:
  void done() {
    // read, close and the destructor may each end up here; only the first one counts.
    if (m_done) return;
    m_done = true;
    // A later call has its own number: it is not this reader's to end.
    if (m_connection->m_serial == m_serial) m_connection->m_running = false;
  }

  std::shared_ptr<providers::contracts::IDataReader> m_reader;
  // Shared, so that the connection outlives a reader still in someone's hands; done() uses it as
  // late as the destructor.
  std::shared_ptr<ConnectionImpl> m_connection;
  std::uint64_t m_serial = 0;
  bool m_done = false;
};

std::shared_ptr<providers::contracts::IDataReader> ConnectionImpl::execute_reader(const std::string& sql) {
  auto reader = run_statement(sql, [&] { return m_provider->execute_reader(sql); });
  // Nothing is left to stream, so nothing is left to stop: the reader goes out without the
  // wrapper.
  if (!reader || reader->get_is_closed()) return reader;
  return std::make_shared<RunningReader>(std::move(reader), shared_self());
}

// ---- asynchronous statements ---------------------------------------------------------------------

template <class T>
void ConnectionImpl::run_call(const std::string& sql, std::function<T()> work, AsyncCallback<T> callback,
                              const Cancellable& cancellable) {
  // The queued counterpart of run_statement. The text is logged here, when the call is made;
  // locking, marking and running happen in the job.
  auto self = shared_self();
  const std::string uuid = logger_uuid();
  log_sql(uuid, sql);
  foundation::run_async_with<T>(
      [self](std::function<void()> job) { self->submit(std::move(job)); },
      [self, sql, work = std::move(work), cancellable]() -> T {
        try {
          std::lock_guard lock(self->m_lock);
          Running running(*self);
          // Cancelled while it runs: the server stops it.
          gulong stop = 0;
          if (cancellable) {
            std::weak_ptr<ConnectionImpl> weak = self;
            // The handler may run on whichever thread cancels. kill_query only hands the stop to a
            // worker, so it holds up neither that thread nor the disconnect below. The weak
            // pointer keeps the handler from prolonging the connection's life.
            stop = cancellable->connect([weak] {
              if (auto connection = weak.lock()) connection->kill_query();
            });
          }
          // Declared last, so it goes first: the handler is disconnected before the running mark
          // and the lock are given up. A cancel that comes later then cannot stop the next call.
          struct Disconnect {
            const Cancellable& cancellable;
            gulong id;
            ~Disconnect() {
              // Gio returns 0 when the cancellable was already cancelled, in which case no handler
              // was connected.
              if (id) cancellable->disconnect(id);
            }
          } disconnect{cancellable, stop};
          // Cancelled before it was connected: nothing is sent.
          if (cancellable && cancellable->is_cancelled())
            throw Gio::Error(Gio::Error::CANCELLED, "The statement was cancelled before it ran");
          return work();
        } catch (...) {
          // Moves the error into the domain "default" and keeps its code: a cancelled call arrives
          // with Gio's CANCELLED code but not in Gio's domain.
          self->fail_call(true, sql);
        }
      },
      [self, uuid, callback = std::move(callback)](const std::shared_ptr<AsyncResult<T>>& result) {
        // The outcome is logged before the callback gets the result, success or failure. An empty
        // callback is allowed.
        if (result->failed()) {
          const auto [code, message] = failure_parts(result->error());
          LoggingService::error(logger_id(uuid), "failed: %d -> %s", code, message.c_str());
        } else {
          log_success(uuid, result->get());
        }
        if (callback) callback(result);
      },
      ASYNC_PRIORITY, cancellable);
}

// Asynchronous openings and statements both pass through this one queue.
void ConnectionImpl::submit(std::function<void()> job) { m_queue->push(std::move(job)); }

std::unique_ptr<IConnection::Hold> ConnectionImpl::hold() {
  // The lock is recursive: the holding thread's statements take it again.
  struct LockHold : Hold {
    // Takes the lock now and gives it back when the Hold is destroyed. That must happen on the
    // thread that called hold(), since a recursive mutex can only be released by its owner. Queued
    // statements wait meanwhile.
    explicit LockHold(std::recursive_mutex& lock) : held(lock) {}
    std::lock_guard<std::recursive_mutex> held;
  };
  return std::make_unique<LockHold>(m_lock);
}

void ConnectionImpl::execute_no_query_async(const std::string& sql, AsyncCallback<std::int64_t> callback,
                                            const Cancellable& cancellable) {
  // The job runs after this method has returned, so it captures copies of the provider pointer and
  // the text rather than references. The other asynchronous calls do the same.
  auto provider = m_provider;
  run_call<std::int64_t>(
      sql, [provider, sql] { return provider->execute_affect(sql, 1); }, std::move(callback), cancellable);
}

std::int64_t ConnectionImpl::execute_no_query_finish(const std::shared_ptr<AsyncResult<std::int64_t>>& result) {
  return result->get();
}

void ConnectionImpl::execute_as_model_async(const std::string& sql, AsyncCallback<Rows> callback,
                                            const Cancellable& cancellable) {
  auto provider = m_provider;
  run_call<Rows>(
      sql, [provider, sql] { return provider->execute_model(sql, 1); }, std::move(callback), cancellable);
}

IConnection::Rows ConnectionImpl::execute_as_model_finish(const std::shared_ptr<AsyncResult<Rows>>& result) {
  return result->get();
}

void ConnectionImpl::execute_as_scalar_async(const std::string& sql, AsyncCallback<model::data::ValuePtr> callback,
                                             const Cancellable& cancellable) {
  auto provider = m_provider;
  run_call<model::data::ValuePtr>(
      sql, [provider, sql] { return provider->execute_scalar(sql, 1); }, std::move(callback), cancellable);
}

model::data::ValuePtr ConnectionImpl::execute_as_scalar_finish(
    const std::shared_ptr<AsyncResult<model::data::ValuePtr>>& result) {
  return result->get();
}

void ConnectionImpl::execute_async(const std::string& statements, AsyncCallback<Results> callback,
                                   const Cancellable& cancellable) {
  auto provider = m_provider;
  run_call<Results>(
      statements, [provider, statements] { return run_script(*provider, statements, 1); }, std::move(callback),
      cancellable);
}

IConnection::Results ConnectionImpl::execute_finish(const std::shared_ptr<AsyncResult<Results>>& result) {
  return result->get();
}

// ---- transactions and escaping -------------------------------------------------------------------

template <class T, class Call> T ConnectionImpl::run_on_open(const char* function, Call call) {
  // Taken before the check, so that a close on another thread cannot come between the check and
  // the call.
  std::lock_guard lock(m_lock);
  if (!m_provider->get_is_opened()) {
    critical_not_open(function);
    // On a closed connection the caller gets the type's empty value, 0 for transaction(), and no
    // exception.
    return T();
  }
  try {
    Running running(*this);
    return call();
  } catch (...) {
    // There is no statement text here, so the error is masked without one. This throws, so no
    // return is needed after it.
    fail_call(false, {});
  }
}

int ConnectionImpl::transaction() {
  return run_on_open<int>(G_STRFUNC, [this] { return m_provider->transaction(); });
}

void ConnectionImpl::rollback() {
  run_on_open<void>(G_STRFUNC, [this] { m_provider->rollback(); });
}

void ConnectionImpl::commit() {
  run_on_open<void>(G_STRFUNC, [this] { m_provider->commit(); });
}

providers::contracts::IProvider::TransactionStatus ConnectionImpl::transaction_status() {
  // Held from the first look to the last, so no other thread's statement comes between "DO 0" and
  // the second reading. execute_no_query takes the same recursive lock again.
  std::lock_guard lock(m_lock);
  if (auto status = m_provider->get_transaction_status()) return *status;
  // "DO 0" changes nothing and returns no rows; it is sent for the server's reply, after which the
  // provider is asked once more.
  execute_no_query("DO 0", 1);
  if (auto status = m_provider->get_transaction_status()) return *status;
  throw providers::contracts::make_provider_error(providers::contracts::PROVIDER_ERROR_UNKNOWN,
                                                  "The server did not tell this session's transaction state");
}

std::string ConnectionImpl::escape_string(std::string_view text) {
  // The provider escapes by the session's mode as the server last reported it, without the lock:
  // the rules never depend on whether a statement runs on another thread just now.
  try {
    return m_provider->escape_string(text);
  } catch (const Glib::Error&) {
    // A provider that cannot escape while closed: the client library's rules.
    return SqlText::escape_string(text);
  }
}

void ConnectionImpl::append_escaped(std::string& out, std::string_view text) {
  // A provider may have added part of the text before it failed. Cutting `out` back to this size
  // keeps that part from standing in front of the fallback's full copy.
  const std::size_t size = out.size();
  try {
    m_provider->append_escaped(out, text);
  } catch (const Glib::Error&) {
    out.resize(size);
    out += SqlText::escape_string(text);
  }
}

void ConnectionImpl::append_escaped_script(std::string& out, std::string_view text) {
  const std::size_t size = out.size();
  try {
    m_provider->append_escaped_script(out, text);
  } catch (const Glib::Error&) {
    out.resize(size);
    // The script form has a fallback of its own, not the one append_escaped uses, so the two are
    // not interchangeable.
    providers::supports::append_script_literal(out, text);
  }
}

// ---- loading and copies --------------------------------------------------------------------------

providers::contracts::IProvider::LoadResult ConnectionImpl::execute_load(const std::string& sql,
                                                                         std::string_view data) {
  // Only `sql` is logged; `data` goes to the provider alone. The call is synchronous, so the view
  // has to stay valid just until it returns.
  return run_statement(sql, [&] { return m_provider->execute_load(sql, data); });
}

std::shared_ptr<IConnection> ConnectionImpl::open_copy() {
  std::shared_ptr<model::setting::Server> server;
  std::shared_ptr<model::setting::NetworkSetting> network;
  std::string known_hosts;
  {
    // One lock for all three, so that they belong to the same profile even if another open is
    // keeping a new one.
    std::lock_guard lock(m_field_lock);
    server = m_server;
    network = m_network;
    known_hosts = m_known_hosts;
  }
  auto copy = server ? create_copy() : nullptr;
  // Null means no profile has been kept or no copy could be made. A copy that fails to open throws
  // instead.
  if (!copy) return nullptr;
  copy->m_own_session = true;
  // Before open, which reads the path while it builds the tunnel command.
  copy->set_known_hosts_file(known_hosts);
  // Goes the full way of open_profile, so a tunnelled profile gives the copy a tunnel of its own,
  // on another local port if the usual one is taken.
  copy->open(server, network);
  return copy;
}

}  // namespace orvandel::vossa::supports::database
