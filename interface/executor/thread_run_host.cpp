#include "interface/executor/thread_run_host.hpp"

#include <utility>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <glib.h>

#include "interface/executor/script_reader.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::executor {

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

void ThreadRunHost::run() {
  auto* self = new std::shared_ptr<ThreadRunHost>(shared_from_this());
  GThread* thread = g_thread_new(
      "SQL execute",
      [](gpointer data) -> gpointer {
        std::unique_ptr<std::shared_ptr<ThreadRunHost>> host(static_cast<std::shared_ptr<ThreadRunHost>*>(data));
        (*host)->thread_func();
        return nullptr;
      },
      self);
  g_thread_unref(thread);
}

void ThreadRunHost::finish(const std::string& line) {
  std::lock_guard guard(*m_lock);
  m_data->elapsed = g_get_real_time() - m_start;
  if (!line.empty()) m_data->messages.push_back(line);
  m_data->finished = true;
}

void ThreadRunHost::thread_func() {
  m_start = g_get_real_time();
  std::unique_ptr<ScriptReader> reader;
  Glib::RefPtr<Gio::InputStream> stream;
  try {
    stream = m_file->read();
    if (m_encoding != "UTF-8")
      stream = Gio::ConverterInputStream::create(stream, Gio::CharsetConverter::create("UTF-8", m_encoding));
    reader = std::make_unique<ScriptReader>(stream);
  } catch (const Glib::Error& error) {
    finish(vossa::helpers::DateTimeHelper::datetime_with_ms_normal() + " " + error.what());
    return;
  }

  std::string statement;
  while (true) {
    bool reading = true;
    try {
      auto next = reader->next();
      if (!next) break;
      statement = std::move(*next);
      reading = false;
      m_connection->execute_no_query(statement, 1);
      std::lock_guard guard(*m_lock);
      ++m_data->total;
      ++m_data->processed;
      m_data->elapsed = g_get_real_time() - m_start;
    } catch (const Glib::Error& error) {
      const std::string now = vossa::helpers::DateTimeHelper::datetime_with_ms_normal();
      {
        std::lock_guard guard(*m_lock);
        ++m_data->total;
        ++m_data->processed;
        ++m_data->error;
        m_data->elapsed = g_get_real_time() - m_start;
        m_data->messages.push_back(now + " " + (reading ? std::string() : statement) + "\n===>" + error.what());
      }
      // A script that cannot be read any further ends the run whatever the switch says.
      if (reading) break;
      if (m_continue_on_error) continue;
      try {
        stream->close();
      } catch (const Glib::Error& close_error) {
        vossa::foundation::LoggingService::error(nullptr, "Failed to close connection: %s", close_error.what());
      }
      finish(now + " " + error.what());
      return;
    }
  }
  try {
    stream->close();
  } catch (const Glib::Error&) {
  }
  finish("");
}

}  // namespace orvandel::interface::executor
