/*
 * Holds the shell's options in one process-wide state: maps from key to value for integers,
 * booleans and texts, plus an icon size and a network setting. The maps serve as defaults, as the
 * list of keys to look for when loading, and as the list of keys to write when saving. Load has to
 * run before save, since it sets the path. Getters and setters work on memory alone, so a changed
 * option reaches the file at the next save.
 */
#include "interface/app/shell_settings.hpp"
#include <glibmm/error.h>

#include <map>

#include <json-glib/json-glib.h>

#include "marnel/setting/network_setting.hpp"

// Until the settings records exist, the shell keeps its options here and reads and writes them in
// the sections of orvandel.json that it uses.
namespace orvandel::interface::app {

namespace {

struct State {
  std::string path;
  // The defaults, in force until a file gives another value. A new option needs its entry here, in
  // the map of its type, to be loaded and saved, and a line in section_of if it belongs outside
  // "general". The values are 64 bits wide, as JSON-GLib's integers are.
  std::map<std::string, gint64> ints{{"window-width", 0}, {"window-height", 0}, {"window-state", 0},
                                     {"user-locale", 0},  {"color-scheme", 0},  {"starter-page", 0},
                                     {"recent", 6},       {"favorite", 6},      {"file-size-max", 0},
                                     {"logger-level", 0}};
  std::map<std::string, bool> bools{{"check-updates-on-startup", false}, {"usage-events", false}};
  std::map<std::string, std::string> texts{{"broadcasting", ""},
                                           {"background-titlebar", ""},
                                           {"background-welcome", ""},
                                           {"background-connections", ""},
                                           {"user-data", ""},
                                           {"user-logs", ""},
                                           {"update-url", "https://updates.orvandel.org"},
                                           {"measurement-url", "https://www.google-analytics.com/mp/collect"},
                                           {"measurement-id", "G-7TK9WB5XRM"},
                                           {"measurement-secret", "Zk1gLn8nLh4qRr2kTa0kJd"}};
  double icon_size = 96.0;
  // Not touched by load or save; each caller of get_network shares this one object.
  std::shared_ptr<model::setting::NetworkSetting> network = std::make_shared<model::setting::NetworkSetting>();
};

State& state() {
  static State s;
  return s;
}

// Decides where a key lives in the file, for reading and writing alike: "user-logs" goes to
// "storage", "logger-level" to "logging", and a key not named here, such as "recent", to
// "general". Moving a key to another section makes load miss the values saved under the old one.
const char* section_of(const std::string& key) {
  if (key == "user-data" || key == "user-logs") return "storage";
  if (key == "file-size-max" || key == "logger-level") return "logging";
  return "general";
}

}  // namespace

void ShellSettings::load(const std::string& path) {
  auto& s = state();
  // Kept even if the parse below fails, so a later save writes the current options to this path.
  s.path = path;
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!json_parser_load_from_file(parser, path.c_str(), &error)) {
    g_object_unref(parser);
    throw Glib::Error(error);
  }
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
    g_object_unref(parser);
    throw Glib::Error(g_quark_from_static_string("UserSetting"), -2, "Load user setting file failure");
  }
  JsonObject* object = json_node_get_object(root);
  // Finds a key's node in its section. The result is null when the section or key is absent or the
  // member is an array, an object or a JSON null, and the option then keeps its value.
  auto member = [&](const std::string& key) -> JsonNode* {
    JsonObject* section = json_object_get_object_member(object, section_of(key));
    if (!section || !json_object_has_member(section, key.c_str())) return nullptr;
    JsonNode* node = json_object_get_member(section, key.c_str());
    return JSON_NODE_HOLDS_VALUE(node) ? node : nullptr;
  };
  // A value of another type is passed over, not converted: "recent": "9" is a string, so recent
  // stays at 6. The same holds for the booleans and texts below.
  for (auto& [key, value] : s.ints)
    if (auto* node = member(key); node && json_node_get_value_type(node) == G_TYPE_INT64) value = json_node_get_int(node);
  for (auto& [key, value] : s.bools)
    if (auto* node = member(key); node && json_node_get_value_type(node) == G_TYPE_BOOLEAN) value = json_node_get_boolean(node);
  for (auto& [key, value] : s.texts)
    if (auto* node = member(key); node && json_node_get_value_type(node) == G_TYPE_STRING) value = json_node_get_string(node);
  // No type test here, because a whole number such as 96 is parsed as an integer and
  // json_node_get_double turns it into 96.0. The key's spelling must match the one in save.
  if (auto* node = member("connecton-icon-size")) s.icon_size = json_node_get_double(node);
  // Frees the tree that the nodes point into; the texts were copied into strings before this.
  g_object_unref(parser);
}

void ShellSettings::save() {
  auto& s = state();
  // The tree starts empty, so the written file holds the options of this state and nothing carried
  // over from the file that was loaded.
  JsonObject* root = json_object_new();
  // Creates a section when its first key arrives. The root owns the new object, and the returned
  // pointer is borrowed.
  auto section = [&](const std::string& key) {
    const char* name = section_of(key);
    if (!json_object_has_member(root, name)) json_object_set_object_member(root, name, json_object_new());
    return json_object_get_object_member(root, name);
  };
  for (const auto& [key, value] : s.ints) json_object_set_int_member(section(key), key.c_str(), value);
  for (const auto& [key, value] : s.bools) json_object_set_boolean_member(section(key), key.c_str(), value);
  for (const auto& [key, value] : s.texts) json_object_set_string_member(section(key), key.c_str(), value.c_str());
  json_object_set_double_member(section("connecton-icon-size"), "connecton-icon-size", s.icon_size);
  // The node takes its own reference to root, so both the node and root are released below.
  JsonNode* node = json_node_init_object(json_node_alloc(), root);
  JsonGenerator* generator = json_generator_new();
  json_generator_set_root(generator, node);
  json_generator_set_pretty(generator, TRUE);
  json_generator_set_indent(generator, 2);
  GError* error = nullptr;
  bool ok = json_generator_to_file(generator, s.path.c_str(), &error);
  g_object_unref(generator);
  json_node_unref(node);
  json_object_unref(root);
  if (!ok) throw Glib::Error(error);
}

// The getters narrow the stored 64-bit values to the type the caller uses. Their keys must be
// spelled as in the maps of State, since operator[] adds an entry for a key it does not find.
int ShellSettings::get_window_width() { return static_cast<int>(state().ints["window-width"]); }
void ShellSettings::set_window_width(int value) { state().ints["window-width"] = value; }
int ShellSettings::get_window_height() { return static_cast<int>(state().ints["window-height"]); }
void ShellSettings::set_window_height(int value) { state().ints["window-height"] = value; }
int ShellSettings::get_window_state() { return static_cast<int>(state().ints["window-state"]); }
void ShellSettings::set_window_state(int value) { state().ints["window-state"] = value; }
unsigned ShellSettings::get_user_locale() { return static_cast<unsigned>(state().ints["user-locale"]); }
unsigned ShellSettings::get_color_scheme() { return static_cast<unsigned>(state().ints["color-scheme"]); }

Glib::DateTime ShellSettings::get_broadcasting() {
  const auto& text = state().texts["broadcasting"];
  // An empty text means that no time is stored; it gives an invalid DateTime, as does a text that
  // cannot be parsed.
  if (text.empty()) return {};
  GTimeZone* utc = g_time_zone_new_utc();
  // The zone counts just for a text without an offset of its own, which is then read as UTC.
  GDateTime* parsed = g_date_time_new_from_iso8601(text.c_str(), utc);
  g_time_zone_unref(utc);
  return parsed ? Glib::wrap(parsed) : Glib::DateTime();
}

void ShellSettings::set_broadcasting(const Glib::DateTime& value) {
  // An invalid DateTime is stored as an empty text, which get_broadcasting turns back into an
  // invalid one.
  state().texts["broadcasting"] = value ? value.format_iso8601().raw() : std::string();
}

// The view completes the key: "welcome" reads "background-welcome". The defaults have entries for
// "titlebar", "welcome" and "connections".
std::string ShellSettings::get_background(const std::string& view) { return state().texts["background-" + view]; }
unsigned ShellSettings::get_starter_page() { return static_cast<unsigned>(state().ints["starter-page"]); }
double ShellSettings::get_connecton_icon_size() { return state().icon_size; }
unsigned ShellSettings::get_recent() { return static_cast<unsigned>(state().ints["recent"]); }
unsigned ShellSettings::get_favorite() { return static_cast<unsigned>(state().ints["favorite"]); }
bool ShellSettings::get_check_updates_on_startup() { return state().bools["check-updates-on-startup"]; }
std::string ShellSettings::get_user_data() { return state().texts["user-data"]; }
void ShellSettings::set_user_data(const std::string& value) { state().texts["user-data"] = value; }
std::string ShellSettings::get_user_logs() { return state().texts["user-logs"]; }
void ShellSettings::set_user_logs(const std::string& value) { state().texts["user-logs"] = value; }
unsigned ShellSettings::get_file_size_max() { return static_cast<unsigned>(state().ints["file-size-max"]); }
int ShellSettings::get_logger_level() { return static_cast<int>(state().ints["logger-level"]); }
std::shared_ptr<model::setting::NetworkSetting> ShellSettings::get_network() { return state().network; }
std::string ShellSettings::get_update_url() { return state().texts["update-url"]; }
bool ShellSettings::get_usage_events() { return state().bools["usage-events"]; }
std::string ShellSettings::get_measurement_id() { return state().texts["measurement-id"]; }
std::string ShellSettings::get_measurement_secret() { return state().texts["measurement-secret"]; }
std::string ShellSettings::get_measurement_url() { return state().texts["measurement-url"]; }

}  // namespace orvandel::interface::app
