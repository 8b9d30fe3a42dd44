/*
 * Compares the resource folder with each entry of the default manager's search path and prepends
 * it only when it is absent, so repeated calls add no duplicates.
 */
#include "interface/editor/highlight_languages.hpp"

#include <cstring>

#include <gtksourceview/gtksource.h>

namespace orvandel::interface::editor {

void HighlightLanguages::ensure_search_path() {
  GtkSourceLanguageManager* manager = gtk_source_language_manager_get_default();
  const gchar* const* paths = gtk_source_language_manager_get_search_path(manager);
  for (const gchar* const* path = paths; path && *path; ++path)
    if (std::strcmp(*path, search_path) == 0) return;
  gtk_source_language_manager_prepend_search_path(manager, search_path);
}

}  // namespace orvandel::interface::editor
