/*
 * Turns date-times into the text the settings files hold and back, with an empty text and an unset
 * date standing for each other.
 */
#include "interface/setting/iso_date.hpp"

#include <memory>

namespace orvandel::interface::setting {

std::string IsoDate::format(const Glib::DateTime& value) {
  if (!value) return {};
  gchar* text = g_date_time_format_iso8601(const_cast<GDateTime*>(value.gobj()));
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

Glib::DateTime IsoDate::parse(const char* text) {
  if (!text) return {};
  std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)> utc(g_time_zone_new_utc(), g_time_zone_unref);
  GDateTime* parsed = g_date_time_new_from_iso8601(text, utc.get());
  // The wrapper takes over the one reference of the parsed date, so nothing here unrefs it.
  return parsed ? Glib::wrap(parsed) : Glib::DateTime();
}

Glib::DateTime IsoDate::parse_or_epoch(const char* text) {
  Glib::DateTime value = parse(text);
  return value ? value : Glib::DateTime::create_now_local(0);
}

}  // namespace orvandel::interface::setting
