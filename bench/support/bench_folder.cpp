/*
 * Makes, measures and deletes a benchmark's temporary folder, which is registered with the process
 * cleanup as soon as it exists.
 */
#include "bench/support/bench_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_process.hpp"

namespace orvandel::bench {

std::string make_bench_folder(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/orvandel-bench-" + name + "-XXXXXX";
  // g_mkdtemp() replaces the XXXXXX in place, so folder holds the real name from here on.
  if (!g_mkdtemp(folder.data())) fail("cannot make a folder " + folder + ": " + g_strerror(errno));
  remove_on_failure(folder);
  g_setenv("TMPDIR", folder.c_str(), TRUE);
  return folder;
}

std::int64_t folder_bytes(const std::string& folder, const std::string& prefix) {
  std::int64_t total = 0;
  Glib::Dir dir(folder);
  for (const std::string name : dir) {
    GStatBuf info;
    // rfind() at position 0 tests for a prefix; an entry that g_stat() cannot read adds nothing.
    if (name.rfind(prefix, 0) == 0 && g_stat(Glib::build_filename(folder, name).c_str(), &info) == 0)
      total += info.st_size;
  }
  return total;
}

void remove_folder(const std::string& folder) {
  std::vector<std::string> names;
  {
    // The names are collected first, so the folder is not changed while it is being read.
    Glib::Dir dir(folder);
    for (const std::string name : dir) names.push_back(name);
  }
  for (const auto& name : names) {
    const std::string path = Glib::build_filename(folder, name);
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) remove_folder(path);
    else g_remove(path.c_str());
  }
  g_rmdir(folder.c_str());
}

}  // namespace orvandel::bench
