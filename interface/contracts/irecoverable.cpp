/*
 * Puts content into a backup file that appears under its final name only once complete. The text
 * goes to a temporary file in the target folder, is flushed to disk, and is then moved to the
 * first free timestamped name. Failures travel as Glib::Error to the completing step, which logs
 * them and still runs the callback, with an empty path.
 */
#include "interface/contracts/irecoverable.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::contracts {

namespace {
[[noreturn]] void fail(int code, const std::string& what, const std::string& path) {
  throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(code), what + " '" + path + "': " + g_strerror(code));
}

// Moves `from` to `to` unless `to` exists: false when it does.
bool move_exclusive(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the existence check and the move one atomic step, so two writers cannot
  // both claim `to`.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail(errno, "Cannot move the backup to", to);
  // File systems without the exclusive rename still refuse a second link of one name.
  if (link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail(errno, "Cannot link the backup to", to);
  }
  g_unlink(from.c_str());
  return true;
}
}  // namespace

std::string IRecoverable::write_backup(const std::string& folder, const std::string& prefix,
                                       const std::string& extension, const std::string& content) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) fail(errno, "Cannot create the folder", folder);

  // The temporary file sits in `folder` itself because neither a rename nor a link works across
  // file systems.
  std::string temp = Glib::build_filename(folder, ".orvandel-backup-XXXXXX");
  int fd = g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) fail(errno, "Cannot create a temporary file in", folder);
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Saved first, since close and g_unlink may overwrite errno.
      int code = errno;
      close(fd);
      g_unlink(temp.c_str());
      fail(code, "Cannot write", temp);
    }
    // write may take fewer bytes than asked: with 10 left and 4 written, the next round sends the
    // remaining 6.
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    int code = errno;
    g_unlink(temp.c_str());
    fail(code, "Cannot write", temp);
  }

  const std::string stamp = vossa::helpers::DateTimeHelper::datetime_as_string("%m%d%H%M%S");
  try {
    // With prefix "q-", extension ".sql" and stamp 0314092653, the names tried are
    // q-0314092653.sql, then q-0314092653-2.sql, until one is free.
    for (int n = 1;; ++n) {
      std::string name = prefix + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + extension;
      std::string path = Glib::build_filename(folder, name);
      if (move_exclusive(temp, path)) return path;
    }
  } catch (...) {
    // A taken name only moves the loop on; an exception ends it, and the temporary file must not
    // stay behind.
    g_unlink(temp.c_str());
    throw;
  }
}

void IRecoverable::complete_backup(std::string path, const std::string& folder, const std::string& prefix,
                                   const std::string& content, vossa::foundation::AsyncCallback<std::string> callback) {
  if (path.empty()) {
    try {
      path = write_backup(folder, prefix, ".sql", content);
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to cache content: %s", error.what());
    }
  }
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop(
      [callback = std::move(callback), path] {
        callback(std::make_shared<vossa::foundation::AsyncResult<std::string>>(path));
      },
      G_PRIORITY_DEFAULT);
}

}  // namespace orvandel::interface::contracts
