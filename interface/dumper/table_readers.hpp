#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <giomm/cancellable.h>

#include "interface/mixin/iexploration.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::dumper {

// The rows of a dump's tables, read on sessions of their own beside the dump's session: each table
// on the next free session, while the dump writes what was read before in its own order, so the
// file is the same whatever the number of sessions.
//
// The sessions read in one snapshot: each takes its snapshot while the server holds every commit
// back (a MariaDB backup stage, which needs the right to reload, and is given up after a second's
// wait). Where that is refused, one session reads. What is read ahead of the writing waits in
// memory up to MEMORY_BYTES in all, past that in an unnamed file in the dump's folder, so that no
// session ever stops reading mid-table (the server would time the stream out).
class TableReaders : public mixin::IExploration::TableRows {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using DumpTable = mixin::IExploration::DumpTable;

  static constexpr int MOST_SESSIONS = 4;
  static constexpr std::size_t MEMORY_BYTES = 64 << 20;

  // Up to `sessions` copies of `main`, opened one after the other on this thread; `main` holds the
  // commits back while their snapshots start, so it must be in no transaction. Null when no copy
  // opens. A cancelled `cancellable` stops the reading and fails write().
  static std::unique_ptr<TableReaders> open(const Connection& main, int sessions, std::string spill_folder,
                                            Glib::RefPtr<Gio::Cancellable> cancellable);
  // Stops the reading and closes the sessions.
  ~TableReaders() override;
  TableReaders(const TableReaders&) = delete;
  TableReaders& operator=(const TableReaders&) = delete;

  int get_sessions() const { return static_cast<int>(m_readers.size()); }

  // Tables the dump is likely to expect next, in their order (the tables dumped as objects of their
  // own, the tables of a schema while its definitions are read), before those announced earlier;
  // read ahead as sessions come free; a table with no columns given reads its stored columns.
  // The dump's own expect() takes them up in whatever order it reaches them.
  void announce(const std::vector<DumpTable>& tables, std::size_t batch_bytes) override;
  void expect(const std::vector<DumpTable>& tables, std::size_t batch_bytes) override;
  void write(const Glib::RefPtr<Gio::OutputStream>& stream, const DumpTable& table) override;
  void drop_expected() override;

  // Past this many bytes a table's rows read ahead go to its file; tests lower it.
  void set_memory_bytes(std::size_t bytes) { m_memory_bytes = bytes; }

private:
  struct Reading;
  struct Reader;

  TableReaders(std::string spill_folder, Glib::RefPtr<Gio::Cancellable> cancellable);
  void read(Reader& reader);
  // Takes one statement text of `reading` read on `reader`.
  void hand(Reader& reader, Reading& reading, std::string& text);
  std::shared_ptr<Reading> make_reading(const DumpTable& table, std::size_t batch_bytes);
  // Gives up a reading that will not be written.
  void forget(Reading& reading);
  void stop();
  static void cancelled(GCancellable* cancellable, gpointer self);

  std::string m_spill_folder;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  gulong m_cancel_handler = 0;
  std::size_t m_memory_bytes = MEMORY_BYTES;
  std::vector<std::unique_ptr<Reader>> m_readers;

  std::mutex m_lock;
  std::condition_variable m_changed;
  // The tables not written yet, the next to write first: the first m_expected ones expected, the
  // rest announced; m_unclaimed of them wait for a session.
  std::deque<std::shared_ptr<Reading>> m_readings;
  std::size_t m_expected = 0;
  std::size_t m_unclaimed = 0;
  std::size_t m_memory = 0;
  std::vector<std::string> m_spares;
  std::size_t m_spare_bytes = 0;
  bool m_stop = false;
};

}  // namespace orvandel::interface::dumper
