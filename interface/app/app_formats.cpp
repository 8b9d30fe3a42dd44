/*
 * Builds the format lists from literals and translates the labels at each call, so the language
 * has to be set before a caller asks for them. The map sorts by key, so the order written here is
 * not the order a caller iterates in. The same insert label has the key `insert` in plains() but
 * `sql` in exports().
 */
#include "interface/app/app_formats.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::app {

AppFormats::Map AppFormats::plains() {
  return {
      {"csv", _("Comma separated values")},
      {"tsv", _("Tab separated values")},
      {"json", _("JavaScript Object Notation")},
      {"xml", _("W3C XML Format")},
      {"yaml", _("YAML Format")},
      {"html", _("W3C HTML Format")},
      {"markdown", _("Markdown Format")},
      {"pretty", _("Pretty Print Text")},
      {"insert", _("SQL Insert Statements")},
      {"values", _("SQL Insert with Values")},
      {"update", _("SQL Update Statements")},
      {"where", _("SQL Where Clause")},
  };
}

AppFormats::Map AppFormats::exports() {
  return {
      {"csv", _("Comma separated values")},
      {"tsv", _("Tab separated values")},
      {"json", _("JavaScript Object Notation")},
      {"xml", _("W3C XML Format")},
      {"html", _("W3C HTML Format")},
      {"markdown", _("Markdown Format")},
      {"sql", _("SQL Insert Statements")},
  };
}

// Offers neither `html`, `markdown` nor `sql`, which exports() does.
AppFormats::Map AppFormats::imports() {
  return {
      {"csv", _("Comma separated values")},
      {"tsv", _("Tab separated values")},
      {"json", _("JavaScript Object Notation")},
      {"xml", _("W3C XML Format")},
  };
}

}  // namespace orvandel::interface::app
