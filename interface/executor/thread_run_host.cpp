#include "interface/executor/thread_run_host.hpp"

#include <algorithm>
#include <utility>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <giomm/fileinputstream.h>
#include <glib.h>
#include <glibmm/i18n.h>

#include "interface/executor/script_reader.hpp"
#include "interface/helpers/thread_helper.hpp"
#include "marnel/core/regular_file.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/date_time_helper.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::executor {

using vossa::supports::database::SqlText;

namespace {

// Marks a statement as handed to the connection for as long as it lives.
class InStatement {
public:
  explicit InStatement(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
  ~InStatement() { m_flag = false; }
  InStatement(const InStatement&) = delete;
  InStatement& operator=(const InStatement&) = delete;

private:
  std::atomic<bool>& m_flag;
};

}  // namespace

std::shared_ptr<ThreadRunHost> ThreadRunHost::create(Progress data, std::shared_ptr<std::recursive_mutex> lock,
                                                     Connection connection, Glib::RefPtr<Gio::File> file,
                                                     std::string encoding, bool continue_on_error) {
  std::shared_ptr<ThreadRunHost> host(new ThreadRunHost());
  host->m_data = std::move(data);
  host->m_lock = std::move(lock);
  host->m_connection = std::move(connection);
  host->m_file = std::move(file);
  host->m_encoding = std::move(encoding);
  host->m_continue_on_error = continue_on_error;
  return host;
}

void ThreadRunHost::run() { helpers::run_on_thread("SQL execute", shared_from_this(), &ThreadRunHost::thread_func); }

void ThreadRunHost::finish(const std::string& line) {
  std::lock_guard guard(*m_lock);
  m_data->elapsed = g_get_real_time() - m_start;
  if (!line.empty()) m_data->messages.push_back(line);
  m_data->finished = true;
}

void ThreadRunHost::stop() {
  // The flags are set and read in opposite order by the two threads: either the run sees the stop
  // before it hands its next statement over, or this sees that statement and stops it.
  m_stopped = true;
  if (m_in_statement) m_connection->kill_query_from(m_thread);
}

void ThreadRunHost::thread_func() {
  m_thread = std::this_thread::get_id();
  m_start = g_get_real_time();
  std::unique_ptr<ScriptReader> reader;
  Glib::RefPtr<Gio::FileInputStream> file_stream;
  Glib::RefPtr<Gio::InputStream> stream;
  const bool converted = m_encoding != "UTF-8";
  try {
    model::core::RegularFile::check(m_file->get_path());
    stream = file_stream = m_file->read();
    const auto size = file_stream->query_info(G_FILE_ATTRIBUTE_STANDARD_SIZE)->get_size();
    {
      std::lock_guard guard(*m_lock);
      m_data->bytes_total = static_cast<std::uint64_t>(std::max<goffset>(size, 0));
    }
    if (converted)
      stream = Gio::ConverterInputStream::create(stream, Gio::CharsetConverter::create("UTF-8", m_encoding));
    reader = std::make_unique<ScriptReader>(stream);
  } catch (const Glib::Error& error) {
    finish(vossa::helpers::DateTimeHelper::datetime_with_ms_normal() + " " + error.what());
    return;
  }
  // Converted text has other offsets than the file: there the bytes read so far stand for the work.
  auto bytes_done = [&]() -> std::uint64_t {
    if (!converted) return reader->position();
    const goffset read = file_stream->tell();
    return read > 0 ? static_cast<std::uint64_t>(read) : 0;
  };

  auto close_stream = [&] {
    try {
      stream->close();
    } catch (const Glib::Error& close_error) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to close connection: %s", close_error.what());
    }
  };
  std::string statement;
  bool complete = false;
  while (true) {
    if (m_stopped) {
      close_stream();
      finish(vossa::helpers::DateTimeHelper::datetime_with_ms_normal() + " " + _("Stopped by the user"));
      return;
    }
    bool reading = true;
    try {
      auto next = reader->next();
      if (!next) {
        complete = true;
        break;
      }
      statement = std::move(*next);
      reading = false;
      {
        InStatement running(m_in_statement);
        if (m_stopped) continue;
        m_connection->execute_no_query(statement, 1);
      }
      std::lock_guard guard(*m_lock);
      ++m_data->total;
      ++m_data->processed;
      m_data->elapsed = g_get_real_time() - m_start;
      m_data->bytes_done = std::min(bytes_done(), m_data->bytes_total);
    } catch (const Glib::Error& error) {
      const std::string now = vossa::helpers::DateTimeHelper::datetime_with_ms_normal();
      {
        std::lock_guard guard(*m_lock);
        ++m_data->total;
        ++m_data->processed;
        ++m_data->error;
        m_data->elapsed = g_get_real_time() - m_start;
        if (!reading) m_data->bytes_done = std::min(bytes_done(), m_data->bytes_total);
        // The log shows statements with their secrets masked.
        m_data->messages.push_back(now + " " + (reading ? std::string() : SqlText::mask_secrets(statement)) + "\n===>" +
                                   SqlText::mask_error(error.what(), statement));
      }
      // A script that cannot be read any further ends the run whatever the switch says.
      if (reading) break;
      if (m_continue_on_error || m_stopped) continue;
      close_stream();
      finish(now + " " + SqlText::mask_error(error.what(), statement));
      return;
    }
  }
  if (complete) {
    // The whole file is done, whatever its size was when the run started.
    std::lock_guard guard(*m_lock);
    m_data->bytes_done = m_data->bytes_total;
  }
  close_stream();
  finish("");
}

}  // namespace orvandel::interface::executor
