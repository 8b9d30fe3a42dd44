#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <giomm/file.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::archives {

class FileCollector;

// The most entries, the largest entry and the largest sum of entries an archive may hold.
struct ArchiveLimits {
  std::uint64_t entries = 10000;
  std::uint64_t entry_size = 256ull << 20;
  std::uint64_t total_size = 1ull << 30;
};

// Ties an archive file (the opened file) to a working folder beside it (the unarchived location,
// ".~lock.orvandel." followed by the file's name): opening extracts the archive there, saving packs
// the folder back into the file as a ZIP archive, closing removes the folder.
//
// Archives come from untrusted places. Only ZIP archives are read, and only their regular files and
// folders, within limits of size and count; an entry that would leave the folder (an absolute path,
// ".."), a link or anything else refuses the whole archive. Nothing is written outside the target
// folder, and removing a folder never follows a link. A save writes a temporary file beside the
// archive and renames it over the archive, so the archive is either the old one or the new one.
//
// Failures throw Glib::Error of the file error domain.
class ArchiveBase {
public:
  using Limits = ArchiveLimits;

  explicit ArchiveBase(const Glib::RefPtr<Gio::File>& file);
  virtual ~ArchiveBase();
  ArchiveBase(const ArchiveBase&) = delete;
  ArchiveBase& operator=(const ArchiveBase&) = delete;

  // Creates the archive's folder and the working folder where missing.
  virtual void prepare();
  // Whether the working folder exists.
  virtual bool is_opened() const;
  // Copies a file and counts a reference to the copy.
  virtual void copy_file(const Glib::RefPtr<Gio::File>& old_file, const Glib::RefPtr<Gio::File>& new_file);

  // Extracts the opened file into the working folder. An empty file is an archive without entries.
  void open_archive();
  // Extracts the archive `file` into the existing empty folder `target`; on a failure the entries
  // written so far stay there.
  static void extract(const std::string& file, const std::string& target, const Limits& limits = {});
  // Removes the marked files, then packs the working folder into the opened file.
  void save_archive();
  // Removes the working folder (only a folder whose path holds ".~lock.orvandel."); nothing when
  // it does not exist.
  void clean();

  const Glib::RefPtr<Gio::File>& get_opened_file() const { return m_opened_file; }
  // Keeps the working folder and the file collector.
  void set_opened_file(const Glib::RefPtr<Gio::File>& file);
  const Glib::RefPtr<Gio::File>& get_unarchived_location() const { return m_unarchived_location; }
  const std::shared_ptr<FileCollector>& get_file_collector() const { return m_file_collector; }

  // The working folder's name for an archive file name.
  static std::string working_name(const std::string& basename) { return ".~lock.orvandel." + basename; }
  // Removes a file or a folder with everything below it; links are removed, never followed.
  static void remove_tree(const std::string& path);

private:
  Glib::RefPtr<Gio::File> m_opened_file;
  Glib::RefPtr<Gio::File> m_unarchived_location;
  std::shared_ptr<FileCollector> m_file_collector;
};

}  // namespace orvandel::interface::archives
