#pragma once

#include <map>
#include <memory>
#include <string>

#include <giomm/file.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::archives {

// Counts references to the files of an archive's working folder and marks those nothing refers
// to any more, so that they are removed before the next save. Files are known by base name alone.
class FileCollector {
public:
  static std::shared_ptr<FileCollector> create(const Glib::RefPtr<Gio::File>& unarchived_location) {
    return std::make_shared<FileCollector>(unarchived_location);
  }
  explicit FileCollector(Glib::RefPtr<Gio::File> unarchived_location) : m_location(std::move(unarchived_location)) {}

  int file_references(const Glib::RefPtr<Gio::File>& file) const;
  // Unmarks the file and counts one reference more.
  void ref_file(const Glib::RefPtr<Gio::File>& file);
  // Counts one reference less; the last one marks the file for deletion.
  void unref_file(const Glib::RefPtr<Gio::File>& file);
  // Only files inside the working folder are marked.
  void mark_for_deletion(const Glib::RefPtr<Gio::File>& file);
  void unmark_for_deletion(const Glib::RefPtr<Gio::File>& file);
  bool is_marked(const Glib::RefPtr<Gio::File>& file) const;
  // Deletes every marked file (a failure is logged and the others go on), then forgets the marks.
  void delete_files_marked_for_deletion();

private:
  Glib::RefPtr<Gio::File> m_location;
  std::map<std::string, Glib::RefPtr<Gio::File>> m_marked;
  std::map<std::string, int> m_references;
};

}  // namespace orvandel::interface::archives
