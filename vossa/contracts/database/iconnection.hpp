#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <functional>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "qandro/contracts/iprovider.hpp"
#include "qandro/contracts/statement_result.hpp"
#include "vossa/contracts/database/db_status.hpp"
#include "vossa/foundation/async.hpp"

typedef struct _SoupSession SoupSession;

namespace orvandel::model::setting {
class NetworkSetting;
class Server;
}  // namespace orvandel::model::setting

namespace orvandel::providers::contracts {
class IDataReader;
}  // namespace orvandel::providers::contracts

namespace orvandel::vossa::contracts::database {

class IAdaptable;
class IBuildable;
class ICachable;
class IExplorable;
class IFormattable;
class IInspectable;
class IStatement;

// The one way to a database server: one provider connection that runs one statement at a time
// (every provider call holds the connection's recursive lock, whatever thread calls), the
// components of the server's dialect, and the status with the signals "opened" and "closed".
// Those signals and the notification of "status" reach their handlers on the main loop, whatever
// thread opened, closed or found the connection gone (a lost connection's status turns Failed).
//
// Connections are shared: hold them by std::shared_ptr; a component keeps a weak reference to its
// connection. Every failure is a Glib::Error: the provider's own (domain "default", the server's code
// and message) from the synchronous calls, domain "default" with the provider's code and message
// from x_finish. A failure is never reported as a success: a provider error without a code or
// message arrives with code -1 or a generic message.
//
// Every SQL text is logged at info level on the logger of the server profile's uuid as "SQL: %s"
// (secrets masked) before it runs, followed on success by its "affected rows" line(s).
class IConnection {
public:
  using ConnectionSignal = sigc::signal<void(IConnection&)>;
  using Rows = Glib::RefPtr<model::data::TableModel>;
  using Results = std::vector<providers::contracts::StatementResult>;
  using Cancellable = Glib::RefPtr<Gio::Cancellable>;

  virtual ~IConnection() = default;

  // Components of the dialect: the same object on every call, created on first use; null where the
  // dialect has none.
  virtual std::shared_ptr<IAdaptable> adapter() = 0;
  virtual std::shared_ptr<IBuildable> builder() = 0;
  virtual std::shared_ptr<IExplorable> explorer() = 0;
  virtual std::shared_ptr<IInspectable> inspector() = 0;
  virtual std::shared_ptr<IStatement> statement() = 0;
  virtual std::shared_ptr<IFormattable> formatter() = 0;
  // Emptied by every successful close.
  virtual std::shared_ptr<ICachable> cache() = 0;
  // The HTTP session that goes through the proxy of the network settings given to open; owned by
  // the connection (take a reference to keep it longer). Pending requests are aborted by close.
  virtual SoupSession* session() = 0;

  // Opens with `server` (kept as the "server" profile for reopen and logging), through the SSH or
  // HTTP tunnel the profile names; emits "opened" on success. `network` may be null.
  virtual void open(const std::shared_ptr<model::setting::Server>& server,
                    const std::shared_ptr<model::setting::NetworkSetting>& network) = 0;
  // Opens again with the kept profile; emits "opened" on success.
  virtual void reopen() = 0;
  // The same on a worker thread; "opened" is emitted on the main loop before the callback runs.
  virtual void open_async(const std::shared_ptr<model::setting::Server>& server,
                          const std::shared_ptr<model::setting::NetworkSetting>& network,
                          foundation::AsyncCallback<void> callback) = 0;
  virtual void open_finish(const std::shared_ptr<foundation::AsyncResult<void>>& result) = 0;
  virtual void reopen_async(foundation::AsyncCallback<void> callback) = 0;
  virtual void reopen_finish(const std::shared_ptr<foundation::AsyncResult<void>>& result) = 0;
  // Closes the provider and stops the tunnel; emits "closed" (on the caller's thread, under the
  // connection's lock). A connection that is not open prints a critical message and stays as it is.
  // It never waits for a statement that is running: that statement's socket is shut down, so it
  // fails at once however long the server would take to answer.
  virtual void close() = 0;
  // Stops the statement that runs now, if any, and returns at once: "KILL QUERY" for the session's
  // thread id goes to the server on a short-lived connection of its own; the statement fails with
  // the server's interruption error and the connection stays open. A server that cannot be reached
  // for that (it stopped answering) gets its statement's socket shut down instead, which also ends
  // the connection (status Failed; a reopen brings it back). Cancelling the cancellable of a running
  // x_async call does the same.
  virtual void kill_query() = 0;
  // The same, but only when the statement that runs now was called from the thread `caller`: a
  // worker that runs its own statements one by one on a shared connection stops only its own.
  virtual void kill_query_from(std::thread::id caller) = 0;

  // One statement. `provider_flag`: 0 from interactive callers, 1 from worker threads.
  // The number of rows the statement affected.
  virtual std::int64_t execute_no_query(const std::string& sql, int provider_flag = 0) = 0;
  // The rows of the statement.
  virtual Rows execute_as_model(const std::string& sql, int provider_flag = 0) = 0;
  // The first value of the first row.
  virtual model::data::ValuePtr execute_as_scalar(const std::string& sql, int provider_flag = 0) = 0;
  // A script of one or more statements, one result per statement. A failing statement throws the
  // provider's ScriptError, which carries the results of the statements before it.
  virtual Results execute(const std::string& statements, int provider_flag = 0) = 0;
  // A forward-only reader; the connection runs nothing else until it is read or closed.
  virtual std::shared_ptr<providers::contracts::IDataReader> execute_reader(const std::string& sql) = 0;

  // The asynchronous forms: the statement runs on the connection's worker (provider flag 1) and the
  // callback runs once on the main loop, unless `cancellable` was cancelled by then; call the
  // matching x_finish with the result it receives.
  virtual void execute_no_query_async(const std::string& sql, foundation::AsyncCallback<std::int64_t> callback,
                                      const Cancellable& cancellable = {}) = 0;
  virtual std::int64_t execute_no_query_finish(
      const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) = 0;
  virtual void execute_as_model_async(const std::string& sql, foundation::AsyncCallback<Rows> callback,
                                      const Cancellable& cancellable = {}) = 0;
  virtual Rows execute_as_model_finish(const std::shared_ptr<foundation::AsyncResult<Rows>>& result) = 0;
  virtual void execute_as_scalar_async(const std::string& sql,
                                       foundation::AsyncCallback<model::data::ValuePtr> callback,
                                       const Cancellable& cancellable = {}) = 0;
  virtual model::data::ValuePtr execute_as_scalar_finish(
      const std::shared_ptr<foundation::AsyncResult<model::data::ValuePtr>>& result) = 0;
  virtual void execute_async(const std::string& statements, foundation::AsyncCallback<Results> callback,
                             const Cancellable& cancellable = {}) = 0;
  virtual Results execute_finish(const std::shared_ptr<foundation::AsyncResult<Results>>& result) = 0;

  // While one lives, no other thread runs a statement on this connection: a session setting that
  // its thread changes and puts back is seen by that thread's statements alone.
  class Hold {
  public:
    virtual ~Hold() = default;
  };
  // Waits for the statement another thread runs, if any; the holding thread's own statements run
  // as usual. Drop the hold on the thread that took it.
  virtual std::unique_ptr<Hold> hold() = 0;

  // Queues `job` on the connection's worker: the jobs of one connection run one after another, in
  // the order queued, never on the main loop.
  virtual void submit(std::function<void()> job) = 0;
  // Runs `work` (which may call the synchronous forms above) on the connection's worker and hands
  // its outcome to `callback` on the main loop, unless `cancellable` was cancelled by then. This is
  // how a widget reads from the server without waiting for it.
  template <class T>
  void run_async(std::function<T()> work, foundation::AsyncCallback<T> callback, const Cancellable& cancellable = {}) {
    foundation::run_async_with<T>([this](std::function<void()> job) { submit(std::move(job)); }, std::move(work),
                                  std::move(callback), G_PRIORITY_DEFAULT_IDLE, cancellable);
  }

  // Transactions; each needs an open connection (otherwise a critical message, and 0 / nothing).
  // transaction() gives the provider's result.
  virtual int transaction() = 0;
  virtual void rollback() = 0;
  virtual void commit() = 0;
  // The session's transaction state, from the status flags the server sends with every answer, so
  // that no privilege is needed on any server. Where the last answer does not tell it, a statement
  // that needs none asks. Throws the connection's error, or one that says the state is not known.
  virtual providers::contracts::IProvider::TransactionStatus transaction_status() = 0;
  // A session open_copy made: its opener's alone. Any other may be shared with the user's worksheets,
  // whose transaction, table locks and session settings it keeps.
  virtual bool get_own_session() const = 0;

  // The text with the characters a string literal must escape escaped, without the quotes, by the
  // session's SQL mode and character set as the server last reported them (NO_BACKSLASH_ESCAPES
  // included). It never waits for the connection's lock, and its rules never depend on whether a
  // statement runs on another thread.
  virtual std::string escape_string(std::string_view text) = 0;
  // escape_string(text) appended to `out`, for writers of many values.
  virtual void append_escaped(std::string& out, std::string_view text) { out += escape_string(text); }
  // The text escaped for a script written to run later in a session of its own (a dump, a copy as SQL),
  // appended to `out`: NUL, LF, CR, backslash and ^Z with backslashes and the quote doubled, whatever
  // this session's NO_BACKSLASH_ESCAPES, in its character set. Such a script's head sets a mode
  // without NO_BACKSLASH_ESCAPES where it has a head.
  virtual void append_escaped_script(std::string& out, std::string_view text) = 0;

  // The profile given to the last open; null before.
  virtual std::shared_ptr<model::setting::Server> get_server() const = 0;
  virtual std::shared_ptr<providers::contracts::IProvider> get_provider() const = 0;
  virtual DBStatus get_status() const = 0;
  // Stores the status; emits neither "opened" nor "closed" and opens nothing.
  virtual void set_status(DBStatus status) = 0;
  // The server's version text ("" before the first open) and its first two numbers; kept after close.
  virtual std::string get_version() const = 0;
  virtual unsigned get_major_version() const = 0;
  virtual unsigned get_minor_version() const = 0;

  virtual ConnectionSignal& signal_closed() = 0;
  virtual ConnectionSignal& signal_opened() = 0;

  // A LOAD DATA LOCAL INFILE statement whose file is `data` (see IProvider::execute_load): the rows
  // stored and the warnings raised. Logged like any statement; `data` is not.
  virtual providers::contracts::IProvider::LoadResult execute_load(const std::string& sql, std::string_view data) = 0;
  // A new connection of the same dialect opened on the same profile and network settings: a session
  // of its own, for work beside this one (parallel copies). The caller closes it. Throws the open's
  // error; null when the connection was never opened.
  virtual std::shared_ptr<IConnection> open_copy() = 0;
};

}  // namespace orvandel::vossa::contracts::database
