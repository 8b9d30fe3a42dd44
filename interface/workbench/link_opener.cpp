/*
 * Checks the scheme of an address before handing it to the desktop's default application, so a
 * refused address does not reach the launcher.
 */
#include "interface/workbench/link_opener.hpp"

#include <gio/gio.h>

#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workbench {

bool LinkOpener::is_openable(const std::string& uri) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  // Text without a scheme, such as a bare file name, gives null here and is refused.
  if (!scheme) return false;
  bool ok = g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0 ||
            g_ascii_strcasecmp(scheme, "mailto") == 0;
  g_free(scheme);
  return ok;
}

bool LinkOpener::open(const std::string& uri) {
  if (!is_openable(uri)) {
    vossa::foundation::LoggingService::warning(nullptr, "open url failed: %s", "address refused");
    return false;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    vossa::foundation::LoggingService::warning(nullptr, "open url failed: %s", error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace orvandel::interface::workbench
