/*
 * One stat call decides whether a path passes or is refused by an exception.
 */
#include "vossa/helpers/regular_file.hpp"

#include <sys/stat.h>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

namespace orvandel::vossa::helpers {

void RegularFile::check(const std::string& path) {
  GStatBuf st;
  if (g_stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  gchar* shown = g_filename_display_name(path.c_str());
  // The path may hold any bytes; its display name is valid UTF-8, which the translated message
  // needs.
  const Glib::ustring message = Glib::ustring::compose(_("%1 is not a regular file and is not read."), shown);
  g_free(shown);
  throw Glib::Error(G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, message);
}

}  // namespace orvandel::vossa::helpers
