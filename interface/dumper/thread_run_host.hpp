#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/file.h>
#include <giomm/outputstream.h>

#include "interface/mixin/iexploration.hpp"

namespace orvandel::model::meta {
class MetaObject;
}
namespace orvandel::vossa::contracts {
class ThreadProgress;
}

namespace orvandel::interface::dumper {

// One SQL dump on the worker thread "SQL Dump": the objects' CREATE scripts and the rows of their
// tables, into one file that the `mariadb` client loads. It reads on a session of its own (a copy
// of the connection), inside one consistent snapshot, each table in one streamed query; the rows are
// read on sessions beside it where they can be opened (TableReaders). Progress
// goes through the progress record under `lock`; the finished flag is set last, once.
//
// A dump of one database is relocatable (it loads into the session's database); a dump of several
// creates and selects each database. The file appears whole or not at all: a failed or cancelled
// dump leaves what was there before.
class ThreadRunHost : public std::enable_shared_from_this<ThreadRunHost>, private mixin::IExploration {
public:
  using Progress = std::shared_ptr<vossa::contracts::ThreadProgress>;
  using Objects = std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>>;

  // `ddl` is the switches' summary, kept with the dump; `vendor` the target dialect.
  static std::shared_ptr<ThreadRunHost> create(Progress progress, std::shared_ptr<std::recursive_mutex> lock,
                                               Connection connection, Objects objects, std::string vendor,
                                               Glib::RefPtr<Gio::File> file, std::string ddl);

  // The databases a dump of `objects` creates where they are missing and fills by their names, whatever
  // database the loading client uses: each of several, or one dumped whole with "DATABASE" in `ddl`
  // (the switch "DDL: Database"). None: the file loads into the database the client uses.
  static std::vector<std::string> named_databases(const Objects& objects, const std::string& ddl);
  // The comment at the head of the file that says where it loads, for `named` (named_databases).
  static std::string loading_note(const std::vector<std::string>& named);

  // Starts the thread; it keeps the host until it ends.
  void run();
  // The dump; run() calls it on the thread, tests may call it directly.
  void thread_func();
  // Stops the dump at the next row or object.
  void cancel() { m_cancellable->cancel(); }

  const std::string& get_ddl() const { return m_ddl; }
  // The sessions that read the rows of the last dump besides its own (none: its own read them).
  int get_reading_sessions() const { return m_reading_sessions; }
  const std::string& get_vendor() const { return m_vendor; }

private:
  ThreadRunHost() = default;
  Connection get_dbclient() const override { return m_session; }

  void write_text(const Glib::RefPtr<Gio::OutputStream>& stream, const std::string& text);
  // One step done; `failure` (a message) is queued with the time.
  void step(const std::string& failure = {});
  void finish(const std::string& failure);

  Progress m_progress;
  std::shared_ptr<std::recursive_mutex> m_lock;
  Connection m_connection;
  Connection m_session;
  Objects m_objects;
  std::string m_vendor;
  Glib::RefPtr<Gio::File> m_file;
  std::string m_ddl;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  std::int64_t m_start = 0;
  std::atomic<int> m_reading_sessions{0};
};

}  // namespace orvandel::interface::dumper
