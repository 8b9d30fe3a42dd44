#include "tests/support/temp_folder.hpp"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

namespace orvandel::tests {

TempFolder::TempFolder(const std::string& prefix) {
  char* folder = g_dir_make_tmp((prefix + "-XXXXXX").c_str(), nullptr);
  if (folder) m_path = folder;
  g_free(folder);
}

TempFolder::~TempFolder() {
  if (m_path.empty()) return;
  try {
    Glib::Dir dir(m_path);
    for (const auto& name : dir) g_remove(Glib::build_filename(m_path, name).c_str());
  } catch (const Glib::Error&) {
  }
  g_rmdir(m_path.c_str());
}

std::string TempFolder::file(const std::string& name) const { return Glib::build_filename(m_path, name); }

}  // namespace orvandel::tests
