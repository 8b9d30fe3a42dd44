/*
 * Posts a usage event as one JSON request and logs how it went. The short report gathers the
 * user's settings into a Config and hands it to the longer one, which builds the body and the
 * address and passes both to WebClient. The result arrives later in a callback that writes the log
 * and runs done. No state is kept between reports.
 */
#include "interface/business/subscribe_analytics.hpp"

#include <clocale>

#include <glibmm/i18n.h>
#include <glibmm/uriutils.h>
#include <json-glib/json-glib.h>

#include "interface/business/subscribe_updater.hpp"
#include "interface/business/web_client.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::business {

using vossa::foundation::LoggingService;

std::string SubscribeAnalytics::platform() {
  gchar* id = g_get_os_info(G_OS_INFO_KEY_ID);
  // The short id is preferred and the name is the fallback; with neither, the result is empty. The
  // text is allocated by GLib, so it is copied before it is freed.
  if (!id) id = g_get_os_info(G_OS_INFO_KEY_NAME);
  std::string value = id ? id : "";
  g_free(id);
  return value;
}

std::string SubscribeAnalytics::language() {
  // A null locale only queries the current setting and changes nothing. The codeset is then cut at
  // the dot: "de_DE.UTF-8" gives "de_DE", while "C" has no dot and stays whole.
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  std::string value = current ? current : "C";
  auto dot = value.find('.');
  return dot == std::string::npos ? value : value.substr(0, dot);
}

std::string SubscribeAnalytics::build_body(const std::string& client_id, const std::string& event_name,
                                           const std::string& page_url, const std::string& page_title) {
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "client_id");
  json_builder_add_string_value(builder, client_id.c_str());
  json_builder_set_member_name(builder, "events");
  json_builder_begin_array(builder);
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "name");
  json_builder_add_string_value(builder, event_name.c_str());
  json_builder_set_member_name(builder, "params");
  json_builder_begin_object(builder);
  const std::pair<const char*, std::string> params[] = {
      {"url", page_url}, {"title", page_title}, {"platform", platform()}, {"language", language()}};
  for (const auto& [name, value] : params) {
    json_builder_set_member_name(builder, name);
    json_builder_add_string_value(builder, value.c_str());
  }
  json_builder_end_object(builder);
  json_builder_end_object(builder);
  json_builder_end_array(builder);
  json_builder_end_object(builder);
  // The root is a reference of our own, released separately from the builder, and the text is
  // copied into body before it is freed.
  JsonNode* root = json_builder_get_root(builder);
  gchar* text = json_to_string(root, FALSE);
  std::string body = text;
  g_free(text);
  json_node_unref(root);
  g_object_unref(builder);
  return body;
}

// The endpoint goes in as it stands, so it must not already carry a query. The two values are
// percent-encoded: a space becomes %20.
std::string SubscribeAnalytics::build_url(const Config& config) {
  return config.endpoint + "?measurement_id=" + Glib::uri_escape_string(config.measurement_id, "", false) +
         "&api_secret=" + Glib::uri_escape_string(config.secret, "", false);
}

std::string SubscribeAnalytics::build_logged_url(const Config& config) {
  return config.endpoint + "?measurement_id=" + Glib::uri_escape_string(config.measurement_id, "", false) +
         "&api_secret=***";
}

void SubscribeAnalytics::report(const std::string& event_name, const std::string& page_url,
                                const std::string& page_title) {
  auto settings = helpers::ServiceHelper::setting();
  if (!settings) return;
  auto general = settings->get_general();
  Config config;
  config.enabled = general->get_usage_events();
  // Leaving here also avoids installation_id, which may create a file in the cache folder.
  if (!config.enabled) return;
  config.endpoint = general->get_measurement_url();
  config.measurement_id = general->get_measurement_id();
  config.secret = general->get_measurement_secret();
  config.client_id = SubscribeUpdater::get_singleton().installation_id();
  report(config, event_name, page_url, page_title);
}

// All three texts must be filled in. With an empty one, or with a disabled config, the call
// returns without running done.
void SubscribeAnalytics::report(const Config& config, const std::string& event_name, const std::string& page_url,
                                const std::string& page_title, std::function<void(bool)> done) {
  g_return_if_fail(!event_name.empty() && !page_url.empty() && !page_title.empty());
  if (!config.enabled) return;
  std::string body = build_body(config.client_id, event_name, page_url, page_title);
  LoggingService::warning(nullptr, "analytics(v4) url: %s => %s", build_logged_url(config).c_str(), body.c_str());
  // The lambda holds copies of the title and of done because the reply usually comes after this
  // method has returned.
  WebClient::post_json(build_url(config), body, [page_title, done](const WebClient::Reply& reply) {
    if (reply.ok()) {
      LoggingService::info(nullptr, "report analytics(v4) data: %s.", page_title.c_str());
    } else if (!reply.error.empty()) {
      // An error text means there is no HTTP status to show, so the code is logged as 0; the next
      // branch logs the real status.
      LoggingService::error(nullptr, "Failed to report analytics(v4) data: %d : %s", 0, reply.error.c_str());
    } else {
      LoggingService::error(nullptr, "Failed to report analytics(v4) data: %d : %s", static_cast<int>(reply.status),
                            _("Failed to send HTTP request."));
    }
    if (done) done(reply.ok());
  });
}

}  // namespace orvandel::interface::business
