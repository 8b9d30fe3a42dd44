#pragma once

#include <string>

#include <glibmm/datetime.h>

namespace orvandel::interface::setting {

// Dates in the settings files: ISO 8601 as g_date_time_format_iso8601 writes them; a text without
// a zone is read as UTC.
class IsoDate {
public:
  IsoDate() = delete;

  // The text, or empty for an unset date.
  static std::string format(const Glib::DateTime& value);
  // The date, or an unset one when the text is none or no ISO 8601 date-time.
  static Glib::DateTime parse(const char* text);
  // The same, falling back to the Unix epoch in local time.
  static Glib::DateTime parse_or_epoch(const char* text);
};

}  // namespace orvandel::interface::setting
