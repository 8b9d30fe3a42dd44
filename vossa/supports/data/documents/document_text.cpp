/*
 * Looks up texts in the application's gettext domain, fills their "%s" places and turns a column's
 * metadata into nine display strings. Nothing is escaped here: callers escape arguments before
 * translate_format() and cells after column_cells().
 */
#include "vossa/supports/data/documents/document_text.hpp"

#include <glib/gi18n.h>

#include "marnel/meta/meta_column.hpp"
#include "orvandel/config.hpp"

namespace orvandel::vossa::supports::data::documents::detail {

std::string translate(const char* text) { return g_dgettext(config::gettext_domain, text); }

std::string translate_format(const char* format, std::initializer_list<std::string> arguments) {
  // Only "%s" is filled; a translation is trusted to keep its conversions, as gettext callers do.
  const std::string pattern = translate(format);
  std::string text;
  auto argument = arguments.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Arguments are appended without being scanned again, so a "%s" inside a name stays as it is.
    // "%s.%s" with "a" and "b" gives "a.b"; a "%s" without an argument left vanishes, and a lone
    // "%" is copied.
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (argument != arguments.end()) text += *argument++;
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
    }
    text += pattern[i];
  }
  return text;
}

// The order must match the column headings in the HTML and Markdown sections. The sixth cell
// answers "may be null", hence "No" for a not-null column.
std::array<std::string, 9> column_cells(const model::meta::MetaColumn& column) {
  return {std::to_string(column.get_ordinal()),
          column.get_name(),
          column.get_raw_type(),
          std::to_string(column.get_length()),
          std::to_string(static_cast<unsigned>(column.get_scale())),
          column.get_not_null() ? translate(N_("No")) : translate(N_("Yes")),
          column.get_is_primary_key() ? translate(N_("Yes")) : std::string(),
          column.get_default_value(),
          column.get_comment()};
}

}  // namespace orvandel::vossa::supports::data::documents::detail
