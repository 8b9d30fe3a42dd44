/*
 * Holds the icon names of database objects in a fixed table and turns a kind number into one of
 * them by plain indexing. The lookup checks the range first, so a number outside the table still
 * gives a usable icon name.
 */
#include "interface/app/app_icons.hpp"

namespace orvandel::interface::app {

// The position is the kind number: index 5 is the cast icon and index 39 the table icon. Inserting
// or removing an entry shifts the icons of the kinds after it, and the size is also fixed in the
// header.
const std::array<const char*, 47> AppIcons::DBOBJECTS = {
    "image-missing-symbolic",     "orvandel-object-aggregate",
    "orvandel-object-assembly",   "orvandel-object-backup",
    "orvandel-object-check",      "orvandel-object-cast",
    "orvandel-object-class",      "CLASSIFIER",
    "orvandel-object-column",     "orvandel-object-contraint",
    "orvandel-object-conversion", "orvandel-object-database",
    "orvandel-object-device",     "orvandel-object-domain",
    "orvandel-object-endpoint",   "orvandel-object-event",
    "orvandel-object-exclude",    "orvandel-object-external",
    "orvandel-object-foreign",    "orvandel-object-function",
    "orvandel-object-index",      "orvandel-object-job",
    "orvandel-object-language",   "orvandel-object-materialized",
    "orvandel-object-operator",   "orvandel-object-package",
    "orvandel-object-partition",  "orvandel-object-primary",
    "orvandel-object-procedure",  "orvandel-object-query",
    "orvandel-object-report",     "orvandel-object-role",
    "orvandel-object-routine",    "orvandel-object-rule",
    "orvandel-object-schema",     "orvandel-object-sequence",
    "orvandel-object-server",     "orvandel-object-statistics",
    "orvandel-object-synonym",    "orvandel-object-table",
    "orvandel-object-tablespace", "orvandel-object-trigger",
    "orvandel-object-type",       "orvandel-object-unique",
    "orvandel-object-user",       "orvandel-object-view",
    "orvandel-object-wrapper",
};

const char* AppIcons::for_kind(int kind) {
  // Both ends are tested before the cast to an unsigned index: -1 and 47 give entry 0, while 46 is
  // the last valid kind.
  if (kind < 0 || kind >= static_cast<int>(DBOBJECTS.size())) return DBOBJECTS[0];
  return DBOBJECTS[static_cast<std::size_t>(kind)];
}

}  // namespace orvandel::interface::app
