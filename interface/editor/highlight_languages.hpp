#pragma once

namespace orvandel::interface::editor {

// Our own highlight languages ("stdsql", "mysql") live in the resource bundle; the default
// language manager finds them only when told before it first reads its folders.
class HighlightLanguages {
public:
  HighlightLanguages() = delete;

  // Puts the bundle's folder first in the default manager's search path; safe to call again.
  static void ensure_search_path();
  static constexpr const char* search_path = "resource:///app/languages";
};

}  // namespace orvandel::interface::editor
