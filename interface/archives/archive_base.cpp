/*
 * Lets a zip archive be edited as a folder: the archive is unpacked into a working folder beside
 * it, files change there, and saving packs the folder again and swaps the result in. Prepare has
 * to run before open_archive, because extraction expects its target folder to exist. Files marked
 * in the collector are deleted at the start of a save, and clean removes the working folder at the
 * end. Failures are thrown as Glib::Error. Extraction works relative to open folder descriptors
 * and checks each entry's name, type and size before writing it.
 */
#include "interface/archives/archive_base.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "interface/archives/file_collector.hpp"

namespace orvandel::interface::archives {

namespace {

[[noreturn]] void fail(const std::string& message) { throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, message); }

[[noreturn]] void fail_errno(int code, const std::string& what) {
  throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(code), what + ": " + g_strerror(code));
}

// libarchive returns null when it has recorded no message, and a std::string must not be built
// from null.
std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : m_fd(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (m_fd >= 0) close(m_fd);
    m_fd = other.release();
    return *this;
  }
  int get() const { return m_fd; }
  // Hands the descriptor to the caller, who must close it; the destructor then finds -1 and does
  // nothing.
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

private:
  int m_fd;
};

// As unique_ptr deleters, these two free the libarchive handle also when an exception leaves the
// function.
struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// The components of an entry's path, or an empty list when the path would leave the target folder.
std::vector<std::string> components_of(const std::string& path) {
  // "a/./b//c.txt" gives a, b, c.txt, while "a/../b" and "/a" give an empty list. A backslash
  // separates like a slash. A path with no real component, such as ".", also comes out empty, and
  // extract refuses it.
  std::vector<std::string> parts;
  if (path.empty() || path.front() == '/' || path.front() == '\\') return {};
  std::string part;
  auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!flush()) return {};
    } else {
      part += c;
    }
  }
  // The last component has no separator after it, so it is checked and added here.
  if (!flush()) return {};
  return parts;
}

// Opens (creating when missing) the folders of `parts` below `root`, never through a link.
Fd open_folders(int root, const std::vector<std::string>& parts, std::size_t count, const std::string& archive_path) {
  // Works on a duplicate, so root stays open for the next entry. With count 0, as for a file at
  // the top level, the duplicate itself is returned.
  Fd current(dup(root));
  for (std::size_t i = 0; i < count; ++i) {
    // An existing name is accepted at this point; the openat below then fails if it is a link or
    // not a folder.
    if (mkdirat(current.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
      fail_errno(errno, "Error reading " + archive_path + ": cannot create " + parts[i]);
    Fd next(openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) fail_errno(errno, "Error reading " + archive_path + ": cannot enter " + parts[i]);
    current = std::move(next);
  }
  return current;
}

void write_all(int fd, const char* data, std::size_t size, off_t offset, const std::string& what) {
  // pwrite may take less than asked. If it takes 4 of 10 bytes at offset 100, the next round
  // writes 6 bytes at offset 104. An interrupted call is repeated, and a result of 0 counts as an
  // I/O error, as the loop would otherwise not end.
  while (size > 0) {
    ssize_t written = pwrite(fd, data, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail_errno(written < 0 ? errno : EIO, "Cannot write " + what);
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
}

// Adds the regular files below `folder` (relative to `root`), in name order; links and special
// files are left out.
void add_folder(archive* a, const std::string& root, const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) fail_errno(errno, "Cannot read " + folder);
  // The names are read completely and the folder closed before descending, so deep trees do not
  // pile up open descriptors. readdir promises no order, hence the sort.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string path = Glib::build_filename(folder, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) fail_errno(errno, "Cannot read " + path);
    if (S_ISDIR(st.st_mode)) {
      // A folder gets no entry of its own; it lives on in the paths of its files, and open_folders
      // creates it again when unpacking. An empty folder therefore leaves no trace in the archive.
      add_folder(a, root, path);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) fail_errno(errno, "Cannot read " + path);
    // Asks the opened file again, so that type and size come from the file being read and not from
    // whatever had the name at the lstat. The size goes into the header before the data.
    if (fstat(fd.get(), &st) != 0) fail_errno(errno, "Cannot read " + path);
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    // Cuts root and the slash after it: with root "/d/w", "/d/w/a/b.txt" becomes "a/b.txt". Root
    // must therefore have no trailing slash.
    archive_entry_set_pathname(entry.get(), path.substr(root.size() + 1).c_str());
    archive_entry_set_size(entry.get(), st.st_size);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK)
      fail("Error writing '" + path + "': " + archive_error(a) + " (" + std::to_string(archive_errno(a)) + ")");
    char buffer[65536];
    while (true) {
      ssize_t count = read(fd.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) fail_errno(errno, "Cannot read " + path);
      if (count == 0) break;
      if (archive_write_data(a, buffer, static_cast<std::size_t>(count)) < 0)
        fail("Error writing '" + path + "': " + archive_error(a) + " (" + std::to_string(archive_errno(a)) + ")");
    }
  }
}

}  // namespace

// The working folder is a sibling of the archive, its name derived from the archive's by
// working_name. A null file logs a critical message and leaves the members unset.
ArchiveBase::ArchiveBase(const Glib::RefPtr<Gio::File>& file) {
  g_return_if_fail(file);
  m_opened_file = file->dup();
  auto parent = m_opened_file->get_parent();
  const std::string folder = parent ? parent->get_path() : std::string("/");
  m_unarchived_location = Gio::File::create_for_path(Glib::build_filename(folder, working_name(file->get_basename())));
  m_file_collector = FileCollector::create(m_unarchived_location);
}

ArchiveBase::~ArchiveBase() = default;

void ArchiveBase::set_opened_file(const Glib::RefPtr<Gio::File>& file) {
  if (file && m_opened_file && file->equal(m_opened_file)) return;
  // Changes just the archive that open_archive and save_archive use; the working folder and the
  // collector stay those of the constructor.
  m_opened_file = file;
}

void ArchiveBase::prepare() {
  auto parent = m_opened_file->get_parent();
  if (parent && g_mkdir_with_parents(parent->get_path().c_str(), 0755) != 0)
    fail_errno(errno, "Cannot create " + parent->get_path());
  const std::string location = m_unarchived_location->get_path();
  // The working folder is created for the user alone. A folder that already exists is no error and
  // keeps its mode.
  if (g_mkdir_with_parents(location.c_str(), 0700) != 0) fail_errno(errno, "Cannot create " + location);
}

// Judges by the disk, not by a flag: whatever lies at the working path counts, even if another
// object put it there.
bool ArchiveBase::is_opened() const {
  struct stat st;
  return lstat(m_unarchived_location->get_path().c_str(), &st) == 0;
}

void ArchiveBase::copy_file(const Glib::RefPtr<Gio::File>& old_file, const Glib::RefPtr<Gio::File>& new_file) {
  g_return_if_fail(old_file && new_file);
  // The copy comes first, so when it throws, the collector hears nothing of the new file.
  old_file->copy(new_file);
  m_file_collector->ref_file(new_file);
}

void ArchiveBase::open_archive() { extract(m_opened_file->get_path(), m_unarchived_location->get_path()); }

// Unpacks entry by entry and stops with an error at the first one it refuses. Entries written
// before that stay in the target folder.
void ArchiveBase::extract(const std::string& file, const std::string& target, const Limits& limits) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0)
    fail("Error opening " + file + ": " + g_strerror(errno) + " (" + std::to_string(errno) + ")");
  // A file of zero bytes counts as an archive without entries: nothing is unpacked, and the target
  // is not even opened.
  if (st.st_size == 0) return;
  std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_filename(reader.get(), file.c_str(), 10240) != ARCHIVE_OK)
    fail("Error opening " + file + ": " + archive_error(reader.get()) + " (" +
         std::to_string(archive_errno(reader.get())) + ")");
  Fd root(open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() < 0) fail_errno(errno, "Cannot enter " + target);

  auto refuse = [&](const std::string& why) { fail("Error reading " + file + ": " + why); };
  std::uint64_t entries = 0, total = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // libarchive's codes fall with severity, so values below ARCHIVE_WARN are failures, while a
    // header with a mere warning is still used.
    if (status < ARCHIVE_WARN)
      fail("Error reading " + archive_error(reader.get()) + " (" + std::to_string(archive_errno(reader.get())) + ")");
    // Counts before comparing: with a limit of 3, the third entry passes and the fourth is
    // refused.
    if (++entries > limits.entries) refuse("it holds more than " + std::to_string(limits.entries) + " entries");
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    const auto parts = components_of(name);
    if (parts.empty()) refuse("the entry \"" + name + "\" leaves the folder");
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
      refuse("the entry \"" + name + "\" is a link");
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
      open_folders(root.get(), parts, parts.size(), file);
      continue;
    }
    if (type != AE_IFREG) refuse("the entry \"" + name + "\" is not a file or a folder");
    // An early check on the size the header declares. The header may lack one, so the loop below
    // also measures the blocks themselves.
    if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.entry_size)
      refuse("the entry \"" + name + "\" is too large");
    // The last component is the file's own name, so just those before it are opened as folders. If
    // two entries share a path, the later one truncates and replaces the earlier.
    Fd folder = open_folders(root.get(), parts, parts.size() - 1, file);
    Fd out(openat(folder.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) fail_errno(errno, "Error reading " + file + ": cannot write " + name);
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
      const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
      if (read == ARCHIVE_EOF) break;
      if (read < ARCHIVE_WARN)
        fail("Error reading " + archive_error(reader.get()) + " (" + std::to_string(archive_errno(reader.get())) + ")");
      // A warning here is a checksum that does not match: the entry's bytes are not the ones written.
      if (read != ARCHIVE_OK) refuse("the file is damaged: " + archive_error(reader.get()));
      // Tested before the write, so no byte lands beyond the limit: with a limit of 100, a block
      // of 20 bytes at offset 90 ends at 110 and is refused.
      if (offset < 0 || static_cast<std::uint64_t>(offset) + size > limits.entry_size)
        refuse("the entry \"" + name + "\" is too large");
      // Adds up the unpacked bytes of all entries, so many small entries also meet a bound.
      total += size;
      if (total > limits.total_size) refuse("its entries are too large");
      write_all(out.get(), static_cast<const char*>(block), size, static_cast<off_t>(offset), name);
    }
  }
}

void ArchiveBase::save_archive() {
  // Must come before packing, or the files marked for deletion would go into the new archive.
  m_file_collector->delete_files_marked_for_deletion();
  const std::string path = m_opened_file->get_path();
  const std::string root = m_unarchived_location->get_path();
  // Beside the archive, so that the final rename stays within one file system and replaces it in
  // one step. g_mkstemp_full fills in the X's in place, after which temp holds the real name.
  std::string temp = path + ".XXXXXX.tmp";
  Fd fd(g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, 0644));
  if (fd.get() < 0) fail_errno(errno, "Cannot create a temporary file beside " + path);
  // The temporary file goes away whatever fails before it takes the archive's place.
  struct Remove {
    std::string path;
    bool keep = false;
    ~Remove() {
      if (!keep) g_unlink(path.c_str());
    }
  } remove{temp};
  struct stat st;
  // The new file takes over the permissions of the archive it replaces; without an earlier archive
  // it keeps those it was created with.
  if (stat(path.c_str(), &st) == 0) fchmod(fd.get(), st.st_mode & 07777);
  {
    std::unique_ptr<archive, WriteDeleter> writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    if (archive_write_open_fd(writer.get(), fd.get()) != ARCHIVE_OK)
      fail("Error writing " + archive_error(writer.get()) + " (" + std::to_string(archive_errno(writer.get())) + ")");
    add_folder(writer.get(), root, root);
    // Closing writes the zip's central directory. It is called explicitly because the deleter
    // discards the result of its own close.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
      fail("Error writing " + archive_error(writer.get()) + " (" + std::to_string(archive_errno(writer.get())) + ")");
  }
  // The data must be on disk before the rename, or a crash could leave the archive's name on
  // incomplete content.
  if (fsync(fd.get()) != 0) fail_errno(errno, "Cannot write " + temp);
  // Released first, so the destructor does not close the same number again; a failed close still
  // stops the replacement.
  if (close(fd.release()) != 0) fail_errno(errno, "Cannot write " + temp);
  if (g_rename(temp.c_str(), path.c_str()) != 0) fail_errno(errno, "Cannot replace " + path);
  // After the rename the temporary name no longer exists, so there is nothing left for the guard
  // to remove.
  remove.keep = true;
}

void ArchiveBase::clean() {
  if (!is_opened()) return;
  const std::string location = m_unarchived_location->get_path();
  // Deletes just a location whose path carries this mark; another one is left alone without an
  // error.
  if (location.find(".~lock.orvandel.") == std::string::npos) return;
  remove_tree(location);
}

namespace {
// A nonzero result stops nftw, which passes it on, so remove_tree receives the errno of the entry
// that failed.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path) == 0 ? 0 : errno; }
}  // namespace

void ArchiveBase::remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    // A path that does not exist counts as removed, so a repeated call does no harm.
    if (errno == ENOENT) return;
    fail_errno(errno, "Cannot remove " + path);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (g_unlink(path.c_str()) != 0) fail_errno(errno, "Cannot remove " + path);
    return;
  }
  // Depth first, on the entries themselves: a link is removed, not entered.
  const int code = nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  // A positive code comes from remove_entry; -1 is nftw's own failure, whose reason is in errno.
  if (code != 0) fail_errno(code > 0 ? code : errno, "Cannot remove " + path);
}

}  // namespace orvandel::interface::archives
