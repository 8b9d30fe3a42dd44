/*
 * Copies tables' rows out of the database ahead of the dump, on extra sessions with a thread each,
 * and passes them to the output stream in the order the dump writes its tables. Tables are queued
 * with `announce` or `expect`; a reader claims the first unclaimed one and hands over its
 * statements, which wait in a memory budget shared by the tables or else in a spill file. `write`
 * must be called for the expected tables in their order, and drains the front one while it may
 * still be being read. `m_lock` guards the queue, the counters and the stop flag, and `m_changed`
 * wakes both sides.
 */
#include "interface/dumper/table_readers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <giomm/error.h>
#include <giomm/outputstream.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "interface/helpers/signal_guard.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::interface::dumper {

namespace {

// The most that `write` takes from a spill file at once: 2.5 MiB waiting there go out as pieces of
// 1, 1 and 0.5 MiB.
constexpr std::size_t FILE_READ_BYTES = 1 << 20;
// The longest that other sessions' commits wait behind ours for the snapshots.
constexpr const char* hold_commits = "SET STATEMENT lock_wait_timeout = 1 FOR BACKUP STAGE ";

[[noreturn]] void throw_cancelled() { throw Gio::Error(Gio::Error::CANCELLED, "Operation was cancelled"); }

// `what` completes the sentence: with "kept" and ENOSPC the message starts "The rows read ahead
// could not be kept: " and ends with the system's text for that code.
[[noreturn]] void throw_file_error(int code, const char* what) {
  throw Glib::Error(G_IO_ERROR, g_io_error_from_errno(code),
                    std::string("The rows read ahead could not be ") + what + ": " + g_strerror(code));
}

// A file without a name: nothing stays behind, however the dump ends.
int open_spill(const std::string& folder) {
#ifdef O_TMPFILE
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  // Reached where O_TMPFILE is missing or the folder's filesystem refuses it. The file gets a name
  // just long enough to be opened; once unlinked, it lives until its descriptor is closed.
  std::string path = Glib::build_filename(folder, ".orvandel-dump-XXXXXX");
  int made = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0600);
  if (made < 0) throw_file_error(errno, "kept");
  g_unlink(path.c_str());
  return made;
}

// Loops because `pwrite` may store only part of the text. The explicit offset leaves the
// descriptor's own position alone, so a reader can append while `write` fetches earlier bytes from
// the same file.
void write_whole(int fd, const std::string& text, off_t at) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so it is reported as a full disk instead of being retried
    // for ever.
    if (wrote <= 0) throw_file_error(wrote < 0 ? errno : ENOSPC, "kept");
    done += static_cast<std::size_t>(wrote);
  }
}

// Expects the whole range to be in the file already; reaching its end early is therefore an I/O
// error, not a short result.
void read_whole(int fd, std::string& into, std::size_t size, off_t at) {
  into.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, into.data() + done, size - done, at + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw_file_error(got < 0 ? errno : EIO, "read back");
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

// One table expected or announced: the statements of its rows as they are read, in memory, then
// (once memory is short) in its file until the writing has taken all of that.
struct TableReaders::Reading {
  DumpTable table;
  std::size_t batch_bytes = 0;
  // Rows held here are older than those still in the file, so `write` empties this queue before it
  // turns to the file.
  std::deque<std::string> chunks;
  int file = -1;
  // Once set, later rows go to the file even if memory has room again, until the file is fully
  // taken; otherwise newer rows would overtake older ones.
  bool spilling = false;
  // Bytes written to the file, and taken from it by the writing.
  off_t file_size = 0;
  off_t file_taken = 0;
  bool claimed = false;
  bool done = false;
  bool dropped = false;
  std::exception_ptr error;

  // The queue, the reader and `write` share the reading, so the file stays open until the last of
  // them lets go, even after the reading is dropped.
  ~Reading() {
    if (file >= 0) ::close(file);
  }
};

struct TableReaders::Reader {
  Connection session;
  std::unique_ptr<vossa::transform::SessionSettings> settings;
  std::unique_ptr<vossa::transform::ReadSnapshot> snapshot;
  std::thread thread;
  // Closed under its reading (by its own thread).
  bool cut = false;

  // The session only read: closing it ends its snapshot, and its settings go with it.
  void close() {
    if (snapshot) snapshot->forget();
    if (settings) settings->forget();
    snapshot.reset();
    settings.reset();
    // The destructor closes each remaining reader again, including one that `hand` has already
    // cut; the flag keeps the session from being closed twice.
    if (!cut) session->close();
    cut = true;
  }
};

TableReaders::TableReaders(std::string spill_folder, Glib::RefPtr<Gio::Cancellable> cancellable)
    : m_spill_folder(std::move(spill_folder)), m_cancellable(std::move(cancellable)) {}

// Returns null if there is no main connection or no session could be opened, and settles for fewer
// sessions if a later one fails. Several sessions are kept only if the commits could be held back
// and each snapshot started; otherwise one reads alone.
std::unique_ptr<TableReaders> TableReaders::open(const Connection& main, int sessions, std::string spill_folder,
                                                 Glib::RefPtr<Gio::Cancellable> cancellable) {
  if (!main || sessions < 1) return nullptr;
  std::unique_ptr<TableReaders> readers(new TableReaders(std::move(spill_folder), std::move(cancellable)));
  auto& list = readers->m_readers;
  for (int i = 0; i < sessions; ++i) {
    try {
      auto reader = std::make_unique<Reader>();
      reader->session = main->open_copy();
      if (!reader->session) break;
      list.push_back(std::move(reader));
      list.back()->settings = std::make_unique<vossa::transform::SessionSettings>(
          list.back()->session, vossa::transform::SessionSettings::Side::SOURCE);
    } catch (const Glib::Error& error) {
      g_debug("the dump reads on fewer sessions: %s", error.what());
      break;
    }
  }
  if (list.empty()) return nullptr;

  bool held = false;
  if (list.size() > 1 && main->get_version().find("MariaDB") != std::string::npos) {
    try {
      main->execute_no_query(std::string(hold_commits) + "START");
      // Set between the two statements, so that a failing BLOCK_COMMIT still ends the stage that
      // START opened.
      held = true;
      main->execute_no_query(std::string(hold_commits) + "BLOCK_COMMIT");
    } catch (const Glib::Error& error) {
      g_debug("the dump reads on one session: %s", error.what());
      if (held) {
        try {
          main->execute_no_query("BACKUP STAGE END");
        } catch (const Glib::Error&) {
        }
      }
      held = false;
    }
  }
  auto keep_one = [&list] {
    while (list.size() > 1) {
      try {
        list.back()->close();
      } catch (const Glib::Error& error) {
        g_debug("closing a reading session: %s", error.what());
      }
      list.pop_back();
    }
  };
  // Without the commits held back, snapshots taken one after the other would not agree.
  if (!held) keep_one();
  bool agreed = true;
  for (auto& reader : list) {
    reader->snapshot = std::make_unique<vossa::transform::ReadSnapshot>(reader->session);
    agreed = agreed && reader->snapshot->get_started();
  }
  if (held) {
    try {
      main->execute_no_query("BACKUP STAGE END");
    } catch (const Glib::Error& error) {
      g_warning("could not end the backup stage: %s", error.what());
    }
  }
  if (!agreed) keep_one();

  if (readers->m_cancellable)
    readers->m_cancel_handler = g_cancellable_connect(
        readers->m_cancellable->gobj(), G_CALLBACK(helpers::SignalGuard::callback<&TableReaders::cancelled>()),
        readers.get(), nullptr);
  for (auto& reader : list) {
    // A plain pointer is copied into the thread: the loop's reference ends with each turn, while
    // the Reader stays at its address until the destructor has joined the thread.
    Reader* one = reader.get();
    reader->thread = std::thread(vossa::foundation::guarded([self = readers.get(), one] { self->read(*one); }));
  }
  return readers;
}

// The order matters: `stop` wakes the waiting threads, the cancel handler is detached, the threads
// are joined, and only then are the sessions they used closed.
TableReaders::~TableReaders() {
  stop();
  // Waits for a handler running on another thread.
  if (m_cancel_handler) g_cancellable_disconnect(m_cancellable->gobj(), m_cancel_handler);
  for (auto& reader : m_readers)
    if (reader->thread.joinable()) reader->thread.join();
  for (auto& reader : m_readers) {
    try {
      reader->close();
    } catch (const Glib::Error& error) {
      g_debug("closing a reading session: %s", error.what());
    }
  }
}

void TableReaders::cancelled(GCancellable*, gpointer self) { static_cast<TableReaders*>(self)->stop(); }

void TableReaders::stop() {
  std::lock_guard guard(m_lock);
  m_stop = true;
  m_changed.notify_all();
}

std::shared_ptr<TableReaders::Reading> TableReaders::make_reading(const DumpTable& table, std::size_t batch_bytes) {
  auto reading = std::make_shared<Reading>();
  reading->table = table;
  reading->batch_bytes = batch_bytes;
  ++m_unclaimed;
  return reading;
}

// Call with `m_lock` held. A claimed reading has already left `m_unclaimed`, so only an unclaimed
// one is counted out; its chunks return their bytes to the shared budget. The reader of a dropped
// table learns of it at its next `hand`.
void TableReaders::forget(Reading& reading) {
  reading.dropped = true;
  if (!reading.claimed) --m_unclaimed;
  for (const auto& chunk : reading.chunks) m_memory -= chunk.size();
  reading.chunks.clear();
}

// Queues tables likely to be written later, behind the expected ones but ahead of those announced
// before. With A expected and X announced, announcing P and Q gives A, P, Q, X.
void TableReaders::announce(const std::vector<DumpTable>& tables, std::size_t batch_bytes) {
  std::lock_guard guard(m_lock);
  auto at = m_readings.begin() + static_cast<std::ptrdiff_t>(m_expected);
  for (const auto& table : tables) at = m_readings.insert(at, make_reading(table, batch_bytes)) + 1;
  m_changed.notify_all();
}

// Fixes the next tables to be written. One already announced keeps its reading and moves up: in A,
// P, Q, X with only A expected, expecting Q gives A, Q, P, X and `m_expected` 2. Others are
// inserted at that place unread.
void TableReaders::expect(const std::vector<DumpTable>& tables, std::size_t batch_bytes) {
  std::lock_guard guard(m_lock);
  for (const auto& table : tables) {
    // Computed anew for each table, since an insertion invalidates the deque's iterators and
    // `m_expected` has grown.
    const auto first = m_readings.begin() + static_cast<std::ptrdiff_t>(m_expected);
    auto announced = std::find_if(first, m_readings.end(), [&](const std::shared_ptr<Reading>& reading) {
      return reading->table.schema == table.schema && reading->table.name == table.name;
    });
    if (announced != m_readings.end()) {
      // The tables announced before it keep their readings for their turn: a schema's tables are
      // written in the order of their references, not in the order they were announced.
      std::rotate(first, announced, announced + 1);
    } else {
      m_readings.insert(first, make_reading(table, batch_bytes));
    }
    ++m_expected;
  }
  m_changed.notify_all();
}

// Empties the whole queue, announced tables included.
void TableReaders::drop_expected() {
  std::lock_guard guard(m_lock);
  for (const auto& reading : m_readings) forget(*reading);
  m_readings.clear();
  m_expected = 0;
  m_changed.notify_all();
}

void TableReaders::read(Reader& reader) {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_stop || m_unclaimed > 0; });
    if (m_stop) return;
    // `m_unclaimed` above zero guarantees a match, so the result can be dereferenced unchecked.
    // Taking the first one reads expected tables before announced ones.
    auto reading = *std::find_if(m_readings.begin(), m_readings.end(), [](const auto& each) { return !each->claimed; });
    reading->claimed = true;
    --m_unclaimed;
    // The columns are filled into a copy, because this runs without the lock while `write` may be
    // comparing the shared table's name.
    DumpTable table = reading->table;
    lock.unlock();
    std::exception_ptr error;
    try {
      if (table.columns.empty()) mixin::IExploration::table_columns(*reader.session, table);
      mixin::IExploration::table_rows(*reader.session, table, reading->batch_bytes,
                                      [&](std::string& text) { hand(reader, *reading, text); });
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    // Set after a failure too, so that `write` stops waiting, passes on the rows already handed
    // over and then rethrows the error.
    reading->done = true;
    reading->error = error;
    m_changed.notify_all();
  }
}

// Runs on the reader's thread for each piece of text, keeping it in memory or in the file.
// Throwing from here is what ends the reading of a table early.
void TableReaders::hand(Reader& reader, Reading& reading, std::string& text) {
  off_t at = 0;
  bool stopped = false;
  {
    std::lock_guard guard(m_lock);
    stopped = m_stop;
  }
  if (stopped) {
    // Cuts the stream short, so that the rest of the table is not read first.
    reader.close();
    throw_cancelled();
  }
  {
    std::lock_guard guard(m_lock);
    if (reading.dropped) throw_cancelled();
    // All in the file is taken, and everything in memory came before it: memory may serve again.
    if (reading.spilling && reading.file_taken == reading.file_size) reading.spilling = false;
    // With 5 bytes of the budget left, a text of 6 goes to the file, and so do the texts after it
    // while `spilling` holds.
    if (!reading.spilling && m_memory + text.size() <= m_memory_bytes) {
      m_memory += text.size();
      reading.chunks.push_back(std::move(text));
      text.clear();
      if (!m_spares.empty()) {
        // Gives the caller a used buffer, already emptied by `write`, in exchange for the one just
        // queued.
        text = std::move(m_spares.back());
        m_spares.pop_back();
        m_spare_bytes -= text.capacity();
      }
      m_changed.notify_all();
      return;
    }
    reading.spilling = true;
    if (reading.file < 0) reading.file = open_spill(m_spill_folder);
    at = reading.file_size;
  }
  // Only this thread writes the file, and the writing reads only what was counted in.
  write_whole(reading.file, text, at);
  std::lock_guard guard(m_lock);
  reading.file_size += static_cast<off_t>(text.size());
  m_changed.notify_all();
}

// Blocks until the table is read to its end. The table must be the first expected one; the name
// check keeps another table's rows from being written in its place.
void TableReaders::write(const Glib::RefPtr<Gio::OutputStream>& stream, const DumpTable& table) {
  std::shared_ptr<Reading> reading;
  {
    std::lock_guard guard(m_lock);
    if (m_expected > 0) reading = m_readings.front();
  }
  if (!reading || reading->table.schema != table.schema || reading->table.name != table.name)
    throw Glib::Error(G_IO_ERROR, G_IO_ERROR_FAILED, "The rows of " + table.name + " were not read");
  std::string chunk;
  for (;;) {
    off_t from = 0;
    std::size_t size = 0;
    {
      std::unique_lock lock(m_lock);
      // Tested in order below: stop, memory, file, and only then the end, so `done` counts only
      // once nothing is left to take.
      m_changed.wait(lock, [&] {
        return m_stop || !reading->chunks.empty() || reading->file_taken < reading->file_size || reading->done;
      });
      if (m_stop) throw_cancelled();
      if (!reading->chunks.empty()) {
        chunk = std::move(reading->chunks.front());
        reading->chunks.pop_front();
        m_memory -= chunk.size();
      } else if (reading->file_taken < reading->file_size) {
        from = reading->file_taken;
        size = static_cast<std::size_t>(std::min<off_t>(reading->file_size - from, FILE_READ_BYTES));
      } else {
        // Removed before the error is rethrown, so the next expected table is at the front even
        // after a failure.
        m_readings.pop_front();
        --m_expected;
        if (reading->error) std::rethrow_exception(reading->error);
        return;
      }
    }
    if (size > 0) read_whole(reading->file, chunk, size, from);
    gsize written = 0;
    stream->write_all(chunk.data(), chunk.size(), written, m_cancellable);
    std::lock_guard guard(m_lock);
    if (size > 0) {
#ifdef FALLOC_FL_PUNCH_HOLE
      // What is written to the dump need not stay on the disk twice.
      fallocate(reading->file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, static_cast<off_t>(size));
#endif
      // Advanced only after the stream has accepted the bytes; until then `hand` keeps spilling,
      // so newer rows cannot slip into memory ahead of them.
      reading->file_taken += static_cast<off_t>(size);
      m_changed.notify_all();
    }
    // Buffers made anew would cost a page fault for every few kilobytes of rows.
    if (m_spare_bytes + chunk.capacity() <= m_memory_bytes) {
      // Clearing keeps the capacity, which is what the spares are counted by; they have their own
      // total, apart from the rows in `m_memory`.
      chunk.clear();
      m_spare_bytes += chunk.capacity();
      m_spares.push_back(std::move(chunk));
      chunk = std::string();
    }
  }
}

}  // namespace orvandel::interface::dumper
