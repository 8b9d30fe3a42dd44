/*
 * Keeps two maps keyed by a file's base name: the number of references and the files waiting for
 * deletion. Taking a reference lifts the mark, dropping the last one asks for it, and a marked
 * file stays on disk until delete_files_marked_for_deletion() runs. Marks do not depend on counts,
 * so a file that was never counted can be marked as well.
 */
#include "interface/archives/file_collector.hpp"

#include <glibmm/error.h>

#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::archives {

using vossa::foundation::LoggingService;

int FileCollector::file_references(const Glib::RefPtr<Gio::File>& file) const {
  g_return_val_if_fail(file, 0);
  // Looked up with find() so that asking about an unknown file does not add an entry for it.
  auto found = m_references.find(file->get_basename());
  return found == m_references.end() ? 0 : found->second;
}

void FileCollector::ref_file(const Glib::RefPtr<Gio::File>& file) {
  g_return_if_fail(file);
  const std::string name = file->get_basename();
  if (m_marked.erase(name)) LoggingService::info(nullptr, "unmarked for deletion: %s", name.c_str());
  const int count = ++m_references[name];
  LoggingService::info(nullptr, "File ref %d %s", count, name.c_str());
}

void FileCollector::unref_file(const Glib::RefPtr<Gio::File>& file) {
  g_return_if_fail(file);
  const std::string name = file->get_basename();
  auto found = m_references.find(name);
  // A file that was not counted, or whose count is already 0, is left alone: the count cannot go
  // negative and no second mark is set.
  if (found == m_references.end() || found->second <= 0) return;
  const int count = --found->second;
  if (count == 0) mark_for_deletion(file);
  LoggingService::info(nullptr, "File unref %d %s", count, name.c_str());
}

void FileCollector::mark_for_deletion(const Glib::RefPtr<Gio::File>& file) {
  g_return_if_fail(file);
  const std::string path = file->get_path();
  if (!m_location || path.find(m_location->get_path()) == std::string::npos) return;
  const std::string name = file->get_basename();
  m_marked[name] = file;
  LoggingService::info(nullptr, "Marked for deletion: %s", name.c_str());
}

void FileCollector::unmark_for_deletion(const Glib::RefPtr<Gio::File>& file) {
  g_return_if_fail(file);
  const std::string name = file->get_basename();
  m_marked.erase(name);
  LoggingService::info(nullptr, "unmarked for deletion: %s", name.c_str());
}

bool FileCollector::is_marked(const Glib::RefPtr<Gio::File>& file) const {
  return file && m_marked.count(file->get_basename()) != 0;
}

void FileCollector::delete_files_marked_for_deletion() {
  for (const auto& [name, file] : m_marked) {
    try {
      file->remove();
    } catch (const Glib::Error& error) {
      LoggingService::warning(nullptr, "File could not be deleted %s", error.what());
    }
  }
  // The marks go even where a removal failed, so a later call does not try those files again.
  m_marked.clear();
}

}  // namespace orvandel::interface::archives
