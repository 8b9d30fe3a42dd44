#include "interface/dumper/thread_run_host.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include <glib.h>
#include <glibmm/i18n.h>

#include "interface/dumper/dump_file_stream.hpp"
#include "interface/dumper/table_readers.hpp"
#include "interface/helpers/thread_helper.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/helpers/date_time_helper.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::interface::dumper {

using model::meta::DbObject;

namespace {

// Rows per INSERT as the client sends them in one packet by default.
constexpr std::size_t insert_bytes = 1 << 20;

// The database an object belongs to (a database names itself).
std::string database_of(const model::meta::MetaObject& object) {
  return object.character() == DbObject::DATABASE ? object.get_name() : object.get_database();
}

// Sessions worth opening to read the objects' rows: tables are read side by side.
int reading_sessions(const std::vector<std::shared_ptr<model::meta::MetaObject>>& objects) {
  int tables = 0;
  for (const auto& object : objects) {
    const auto kind = object->character();
    if (kind == DbObject::DATABASE || kind == DbObject::SCHEMA) return TableReaders::MOST_SESSIONS;
    if (kind == DbObject::TABLE) ++tables;
  }
  return std::min(tables, TableReaders::MOST_SESSIONS);
}

// `objects` with the views among them in an order where each comes after the views it reads (their
// places in the list kept), so that a reload finds every view a view reads.
ThreadRunHost::Objects in_load_order(vossa::contracts::database::IConnection& session, ThreadRunHost::Objects objects) {
  std::vector<std::size_t> places;
  std::vector<std::shared_ptr<model::meta::MetaView>> views;
  std::map<const model::meta::MetaView*, std::size_t> place_of;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->character() != DbObject::VIEW) continue;
    auto view = model::meta::MetaView::create_with_names(objects[i]->get_database(), objects[i]->get_schema(),
                                                         objects[i]->get_name());
    try {
      session.adapter()->fill_meta_object(*view, false, true);
    } catch (const Glib::Error& error) {
      // Its own dump reports it.
      g_debug("view %s not read for its order: %s", view->get_name().c_str(), error.what());
    }
    place_of[view.get()] = i;
    places.push_back(i);
    views.push_back(view);
  }
  if (views.size() < 2) return objects;
  const ThreadRunHost::Objects before = objects;
  auto ordered = model::meta::MetaView::in_dependency_order(views);
  for (std::size_t i = 0; i < places.size(); ++i) objects[places[i]] = before[place_of[ordered[i].get()]];
  return objects;
}

// Whether the DDL flags text ("DATABASE, SCHEMA, TABLE") holds `word`.
bool has_flag(const std::string& flags, std::string_view word) {
  std::size_t start = 0;
  while (start <= flags.size()) {
    std::size_t end = flags.find(',', start);
    if (end == std::string::npos) end = flags.size();
    std::string_view item(flags.data() + start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == word) return true;
    start = end + 1;
  }
  return false;
}

// The CREATE DATABASE of a database with its default character set and collation, which its
// tables, routines and parameters without their own take when they are created again.
std::string create_database(vossa::contracts::database::IConnection& session,
                            const vossa::contracts::database::IBuildable& builder, const std::string& name) {
  auto meta = model::meta::MetaDatabase::create_with_name(name);
  try {
    session.adapter()->fill_meta_object(*meta, false, true);
    auto statements = builder.create_statements(*meta, true);
    if (!statements.empty() && statements.front().starts_with("CREATE DATABASE ")) return statements.front();
  } catch (const Glib::Error& error) {
    g_message("the character set of database %s was not read: %s", name.c_str(), error.what());
  }
  return "CREATE DATABASE IF NOT EXISTS " + builder.quote_id_names({name}, "");
}

}  // namespace

std::shared_ptr<ThreadRunHost> ThreadRunHost::create(Progress progress, std::shared_ptr<std::recursive_mutex> lock,
                                                     Connection connection, Objects objects, std::string vendor,
                                                     Glib::RefPtr<Gio::File> file, std::string ddl) {
  g_return_val_if_fail(progress != nullptr, nullptr);
  g_return_val_if_fail(lock != nullptr, nullptr);
  g_return_val_if_fail(connection != nullptr, nullptr);
  g_return_val_if_fail(file, nullptr);
  std::shared_ptr<ThreadRunHost> host(new ThreadRunHost());
  host->m_progress = std::move(progress);
  host->m_lock = std::move(lock);
  host->m_connection = std::move(connection);
  host->m_objects = std::move(objects);
  host->m_vendor = std::move(vendor);
  host->m_file = std::move(file);
  host->m_ddl = std::move(ddl);
  return host;
}

std::vector<std::string> ThreadRunHost::named_databases(const Objects& objects, const std::string& ddl) {
  std::set<std::string> databases;
  bool whole = false;
  for (const auto& object : objects) {
    databases.insert(database_of(*object));
    whole = whole || object->character() == DbObject::DATABASE;
  }
  if (databases.size() > 1 || (databases.size() == 1 && whole && has_flag(ddl, "DATABASE")))
    return {databases.begin(), databases.end()};
  return {};
}

std::string ThreadRunHost::loading_note(const std::vector<std::string>& named) {
  // A name holds any character but NUL: a line break in it would end the comment.
  auto shown = [](const std::string& name) {
    std::string quoted = "`";
    for (char c : name)
      quoted += c == '`' ? std::string("``") : c == '\n' || c == '\r' ? std::string(" ") : std::string(1, c);
    return quoted + "`";
  };
  if (named.empty()) return "-- Loads into the database the loading client uses.\n\n";
  if (named.size() == 1)
    return "-- Creates the database " + shown(named.front()) +
           " where it is missing and fills it, whatever database the loading client uses.\n"
           "-- Dumped with \"DDL: Database\" off, the file loads into any database.\n\n";
  std::string list;
  for (const auto& name : named) list += (list.empty() ? "" : ", ") + shown(name);
  return "-- Creates the databases " + list +
         " where they are missing and fills them, whatever database the loading client uses.\n\n";
}

void ThreadRunHost::run() { helpers::run_on_thread("SQL Dump", shared_from_this(), &ThreadRunHost::thread_func); }

void ThreadRunHost::step(const std::string& failure) {
  std::lock_guard guard(*m_lock);
  ++m_progress->processed;
  m_progress->elapsed = g_get_real_time() - m_start;
  if (!failure.empty()) {
    ++m_progress->error;
    m_progress->messages.push_back(vossa::helpers::DateTimeHelper::datetime_with_ms_normal() + " " + failure);
  }
}

void ThreadRunHost::finish(const std::string& failure) {
  const std::string now = vossa::helpers::DateTimeHelper::datetime_with_ms_normal();
  std::lock_guard guard(*m_lock);
  m_progress->elapsed = g_get_real_time() - m_start;
  if (failure.empty()) {
    m_progress->messages.push_back(Glib::ustring::compose(_("%1 Dump work finished"), now));
  } else {
    ++m_progress->error;
    m_progress->messages.push_back(now + " " + failure);
  }
  m_progress->finished = true;
}

void ThreadRunHost::write_text(const Glib::RefPtr<Gio::OutputStream>& stream, const std::string& text) {
  gsize written = 0;
  stream->write_all(text, written, m_cancellable);
}

void ThreadRunHost::thread_func() {
  m_start = g_get_real_time();
  const bool existed = m_file->query_exists();
  Glib::RefPtr<Gio::FileOutputStream> file;
  Glib::RefPtr<DumpFileStream> stream;
  std::string failure;
  try {
    // The dump reads on a session of its own, so the snapshot and the session settings stay
    // private and the workspace is not kept waiting behind a long read.
    m_session = m_connection->open_copy();
    if (!m_session) throw Glib::Error(g_quark_from_static_string("default"), 0, "The connection is not open");
    // Replacing writes beside the old file and renames only on a whole close.
    file = m_file->replace(m_cancellable, "", false, Gio::File::CreateFlags::REPLACE_DESTINATION);
    // Only a replaced file is flushed to disk at its close.
    stream = DumpFileStream::create(file, existed);
    vossa::transform::SessionSettings settings(m_session, vossa::transform::SessionSettings::Side::SOURCE);
    // Read-ahead that waits past the memory it may take goes beside the dump, where there is room for it.
    auto folder = m_file->get_parent();
    auto readers =
        TableReaders::open(m_session, reading_sessions(m_objects),
                           folder && !folder->get_path().empty() ? folder->get_path() : g_get_tmp_dir(), m_cancellable);
    m_reading_sessions = readers ? readers->get_sessions() : 0;
    if (readers && m_reading_sessions > 1) {
      // Tables dumped as objects of their own are read ahead too, not only when the dump reaches each.
      std::vector<TableReaders::DumpTable> tables;
      for (const auto& object : m_objects)
        if (object->character() == DbObject::TABLE)
          tables.push_back({object->get_database(), object->get_schema(), object->get_name(), {}});
      readers->announce(tables, insert_bytes);
    }
    vossa::transform::ReadSnapshot snapshot(m_session);
    auto builder = m_session->builder()->for_script();
    std::set<std::string> databases;
    for (const auto& object : m_objects) databases.insert(database_of(*object));
    const bool database_ddl = has_flag(m_ddl, "DATABASE");
    write_text(stream, loading_note(named_databases(m_objects, m_ddl)));
    write_text(stream, dump_head());
    std::string current;
    for (const auto& object : in_load_order(*m_session, m_objects)) {
      if (m_cancellable->is_cancelled()) break;
      const std::string database = database_of(*object);
      // Several databases keep their names, and so does a database dumped whole with its own DDL,
      // which carries its default character set and collation; otherwise one database loads
      // wherever the user loads it.
      const bool named = databases.size() > 1 || (database_ddl && object->character() == DbObject::DATABASE);
      if (named && database != current) {
        write_text(stream, "\n" + create_database(*m_session, *builder, database) + ";\nUSE " +
                               builder->quote_id_names({database}, "") + ";\n\n");
        current = database;
      }
      try {
        object_dump(stream, object->character(), object->get_database(), object->get_schema(), object->get_name(), true,
                    m_cancellable, insert_bytes, readers.get());
        write_text(stream, "\n");
        step();
      } catch (const Glib::Error& error) {
        if (m_cancellable->is_cancelled()) break;
        step(object->fullname(true) + ": " + error.what());
      }
    }
    if (m_cancellable->is_cancelled()) throw Gio::Error(Gio::Error::CANCELLED, _("The dump was cancelled"));
    write_text(stream, dump_tail());
    stream->close(m_cancellable);
  } catch (const Glib::Error& error) {
    failure = error.what();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty() && file) {
    // A cancelled close drops what was written and keeps the old file; a file the dump created
    // goes, so that no half dump is taken for a whole one.
    auto abandon = Gio::Cancellable::create();
    abandon->cancel();
    if (stream) stream->abandon();
    try {
      file->close(abandon);
    } catch (const Glib::Error&) {
    }
    try {
      if (!existed) m_file->remove();
    } catch (const Glib::Error&) {
    }
  }
  if (m_session) {
    try {
      m_session->close();
    } catch (const Glib::Error&) {
    }
    m_session.reset();
  }
  finish(failure);
}

}  // namespace orvandel::interface::dumper
