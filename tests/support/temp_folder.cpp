#include "tests/support/temp_folder.hpp"

#include <glib.h>
#include <glibmm/miscutils.h>

#include <filesystem>
#include <system_error>

namespace orvandel::tests {

TempFolder::TempFolder(const std::string& prefix) {
  char* folder = g_dir_make_tmp((prefix + "-XXXXXX").c_str(), nullptr);
  if (folder) m_path = folder;
  g_free(folder);
}

TempFolder::~TempFolder() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::file(const std::string& name) const { return Glib::build_filename(m_path, name); }

}  // namespace orvandel::tests
