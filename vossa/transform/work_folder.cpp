/*
 * Keeps one process-wide folder name behind a mutex and manages the script files written there.
 * Script names carry the writing process's id, and the sweep reads that id back to decide whether
 * a file still has a running owner. The space check asks the file system for its free bytes and
 * throws when a fixed reserve would be eaten into. Removal is best effort: a folder that cannot be
 * listed is passed over silently.
 */
#include "vossa/transform/work_folder.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

namespace orvandel::vossa::transform {

namespace {

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

// Read or assign only while lock() is held; callers get a copy, never this reference.
std::string& folder_set() {
  static std::string folder;
  return folder;
}

constexpr const char* SCRIPT_PREFIX = "data-sync-";
// Left free beside what is written, so that the rest of the system (and the settings this program
// saves) still find room.
constexpr std::uint64_t RESERVE_BYTES = 64u << 20;

// Rounds up, so 1 byte reads as 1 MB and 1048577 bytes as 2 MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

bool runs(long pid) {
  // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
  // belongs to another user. The pid must be positive, since kill() takes 0 and negative values as
  // process groups.
  return pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether a name is a generated script ("data-sync-<pid>-<time>.sql", an earlier version's
// "data-sync-<time>.sql") or a write's temporary beside one ("....sql.XXXXXX") that no running
// process owns.
bool stale(const std::string& name) {
  if (name.rfind(SCRIPT_PREFIX, 0) != 0) return false;
  const char* digits = name.c_str() + std::char_traits<char>::length(SCRIPT_PREFIX);
  char* end = nullptr;
  const long first = std::strtol(digits, &end, 10);
  if (end == digits) return false;
  // Stays 0 for a name with a single number, which therefore counts as stale without a process
  // check.
  long owner = 0;
  if (*end == '-') {
    owner = first;
    const char* time = end + 1;
    std::strtol(time, &end, 10);
    if (end == time) return false;
  }
  const std::string rest = end;
  // 11 is the five characters of ".sql." plus a six-character suffix.
  if (rest != ".sql" && !(rest.rfind(".sql.", 0) == 0 && rest.size() == 11)) return false;
  return owner <= 0 || !runs(owner);
}

}  // namespace

void WorkFolder::set(const std::string& folder) {
  std::lock_guard<std::mutex> hold(lock());
  folder_set() = folder;
}

std::string WorkFolder::get() {
  std::lock_guard<std::mutex> hold(lock());
  return folder_set().empty() ? Glib::get_user_cache_dir() : folder_set();
}

std::int64_t WorkFolder::free_bytes(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return -1;
  // Widened before multiplying, so that the product is computed in 64 bits.
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

void WorkFolder::require(const std::string& folder, std::uint64_t bytes, const std::string& what) {
  const std::int64_t free = free_bytes(folder);
  // An unknown amount (-1) passes. Otherwise 100 MB asked for needs 164 MB free.
  if (free < 0 || static_cast<std::uint64_t>(free) >= bytes + RESERVE_BYTES) return;
  throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_NOSPC,
                    what + " needs " + megabytes(bytes) + " more in " + folder + ", which has " +
                        megabytes(static_cast<std::uint64_t>(free)) + " free (" + megabytes(RESERVE_BYTES) +
                        " of it kept free): make room there and run again.");
}

std::string WorkFolder::script_path() {
  // stale() parses this layout, process id first, so the two must change together.
  return Glib::build_filename(
      get(), SCRIPT_PREFIX + std::to_string(getpid()) + "-" + std::to_string(g_get_real_time()) + ".sql");
}

void WorkFolder::remove_script(const std::string& path) {
  if (path.empty()) return;
  g_unlink(path.c_str());
  // A write killed half-way leaves its temporary, "<path>.XXXXXX", beside the script.
  const std::string folder = Glib::path_get_dirname(path);
  // The trailing dot and the exact length keep other scripts' files from matching.
  const std::string stem = Glib::path_get_basename(path) + ".";
  try {
    Glib::Dir dir(folder);
    for (const auto& name : dir)
      if (name.rfind(stem, 0) == 0 && name.size() == stem.size() + 6)
        g_unlink(Glib::build_filename(folder, name).c_str());
  } catch (const Glib::Error&) {
  }
}

void WorkFolder::sweep() {
  const std::string folder = get();
  try {
    Glib::Dir dir(folder);
    for (const auto& name : dir) {
      if (stale(name)) g_unlink(Glib::build_filename(folder, name).c_str());
    }
  } catch (const Glib::Error&) {
    // No folder yet: nothing to remove.
  }
}

}  // namespace orvandel::vossa::transform
