/*
 * Works out the application's folders as path strings; nothing here creates them on disk. The base
 * folders come from GLib, and each path for a connection is built on documents(). An empty string
 * stands for a missing Documents folder and is handed up to files_of and dialog_folder, which each
 * choose their own fallback.
 */
#include "interface/helpers/user_folders.hpp"

#include <glib.h>
#include <glibmm/miscutils.h>

namespace orvandel::interface::helpers {

std::string UserFolders::under(const std::string& base) { return Glib::build_filename(base, VENDOR, TITLE); }

std::string UserFolders::settings() { return under(g_get_user_config_dir()); }

std::string UserFolders::data() { return under(g_get_user_data_dir()); }

std::string UserFolders::cache() { return under(g_get_user_cache_dir()); }

std::string UserFolders::documents() {
  // GLib returns null when the desktop has no such folder configured.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return documents && *documents ? under(documents) : std::string();
}

std::string UserFolders::connection_files(const std::string& provider, const std::string& title,
                                          const std::string& kind) {
  const std::string root = documents();
  return root.empty() ? root : Glib::build_filename(root, component(provider), component(title), kind);
}

std::string UserFolders::files_of(const std::string& provider, const std::string& title, const std::string& kind,
                                  const std::string& connection_folder) {
  std::string files = connection_files(provider, title, kind);
  // For kind "Script" and a connection folder "/d/c" this gives "/d/c/Script"; with both folders
  // missing the result stays empty.
  if (files.empty() && !connection_folder.empty()) files = Glib::build_filename(connection_folder, kind);
  return files;
}

std::string UserFolders::dialog_folder(const std::string& provider, const std::string& title, const std::string& kind) {
  std::string files = connection_files(provider, title, kind);
  return files.empty() ? Glib::get_home_dir() : files;
}

std::string UserFolders::component(const std::string& text) {
  std::string name;
  // Separators are replaced before the leading dots are cut: "../prod" becomes ".._prod" and then
  // "_prod". A name of dots alone ends up empty and becomes "_", so the path never loses a level.
  for (char c : text) name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  return name.empty() ? "_" : name;
}

}  // namespace orvandel::interface::helpers
