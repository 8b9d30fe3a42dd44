/*
 * Keeps the server profiles and the uuid lists of recents and favorites in one process-wide state,
 * read from and written to a JSON file. A load fills the state and fixes the path that a later
 * save writes to, so load has to come first. The other methods change memory alone, and their
 * changes reach the disk at the next save. Recents and favorites are stored as uuids and turned
 * into server objects through find at each request.
 */
#include "interface/app/shell_profiles.hpp"

#include <algorithm>

#include <glibmm/error.h>
#include <json-glib/json-glib.h>

#include "marnel/setting/server.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"

// Until the server settings records exist, the shell keeps the profiles it shows here.
namespace orvandel::interface::app {

namespace {

using vossa::contracts::serialization::IJsonSerializer;

struct State {
  std::string path;
  ShellProfiles::Servers servers;
  std::vector<std::string> recents;
  std::vector<std::string> favorites;
  sigc::signal<void()> changed;
};

// Built at the first call and shared by all methods of the class; access to it takes no lock.
State& state() {
  static State s;
  return s;
}

// Collects the "uuid" of each object in the named array, in file order. A missing member or one
// that is no array gives an empty list, and elements without a uuid are skipped.
std::vector<std::string> uuids_of(JsonObject* root, const char* name) {
  std::vector<std::string> uuids;
  if (!json_object_has_member(root, name)) return uuids;
  JsonNode* node = json_object_get_member(root, name);
  if (!JSON_NODE_HOLDS_ARRAY(node)) return uuids;
  JsonArray* array = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    if (JSON_NODE_HOLDS_OBJECT(element)) {
      const char* uuid = json_object_get_string_member_with_default(json_node_get_object(element), "uuid", nullptr);
      if (uuid) uuids.emplace_back(uuid);
    }
  }
  return uuids;
}

}  // namespace

void ShellProfiles::load(const std::string& path) {
  auto& s = state();
  // Stored before the parse, so even after a load that throws, save writes to this path.
  s.path = path;
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!json_parser_load_from_file(parser, path.c_str(), &error)) {
    g_object_unref(parser);
    // Glib::Error takes over the GError, which is why it is not freed here; the parser must be
    // released before the throw.
    throw Glib::Error(error);
  }
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
    g_object_unref(parser);
    throw Glib::Error(g_quark_from_static_string("ServerSetting"), -2, "Failed to load database setting file.");
  }
  JsonObject* object = json_node_get_object(root);
  // Cleared once the root has proved to be an object: a file that cannot be parsed leaves the
  // earlier profiles in place.
  s.servers.clear();
  if (json_object_has_member(object, "servers")) {
    JsonNode* node = json_object_get_member(object, "servers");
    if (JSON_NODE_HOLDS_ARRAY(node)) {
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
        auto server = model::setting::Server::create();
        IJsonSerializer::deserialize_properties(json_node_get_object(element), *server);
        s.servers.push_back(server);
      }
    }
  }
  s.recents = uuids_of(object, "recents");
  s.favorites = uuids_of(object, "favorites");
  // The parser owns the whole node tree, so it goes last, after the servers and uuids have been
  // copied out.
  g_object_unref(parser);
}

void ShellProfiles::save() {
  auto& s = state();
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "servers");
  json_builder_begin_array(builder);
  for (const auto& server : s.servers) {
    json_builder_begin_object(builder);
    IJsonSerializer::serialize_properties(builder, *server);
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  // Both lists share one layout. Load reads back the uuid alone; provider and title are taken from
  // the profile at each save, and are empty when no profile has that uuid.
  for (auto [name, list] : {std::pair{"recents", &s.recents}, std::pair{"favorites", &s.favorites}}) {
    json_builder_set_member_name(builder, name);
    json_builder_begin_array(builder);
    for (const auto& uuid : *list) {
      auto server = find(uuid);
      json_builder_begin_object(builder);
      json_builder_set_member_name(builder, "uuid");
      json_builder_add_string_value(builder, uuid.c_str());
      json_builder_set_member_name(builder, "provider");
      json_builder_add_string_value(builder, server ? server->get_provider().c_str() : "");
      json_builder_set_member_name(builder, "title");
      json_builder_add_string_value(builder, server ? server->get_title().c_str() : "");
      json_builder_end_object(builder);
    }
    json_builder_end_array(builder);
  }
  json_builder_end_object(builder);
  JsonNode* root = json_builder_get_root(builder);
  gchar* text = json_to_string(root, TRUE);
  json_node_unref(root);
  g_object_unref(builder);
  // The consistent flag writes a temporary file and renames it over the old one, so a failed save
  // does not leave a half-written file.
  GError* error = nullptr;
  // The file holds encrypted passwords: only the user may read it.
  bool ok = g_file_set_contents_full(s.path.c_str(), text, -1, G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error);
  g_free(text);
  if (!ok) throw Glib::Error(error);
}

const std::string& ShellProfiles::get_path() { return state().path; }
const ShellProfiles::Servers& ShellProfiles::get_servers() { return state().servers; }

// Keeps the stored order and leaves out uuids whose profile is gone, so the result can be shorter
// than the stored list.
ShellProfiles::Servers ShellProfiles::get_recents() {
  Servers list;
  for (const auto& uuid : state().recents)
    if (auto server = find(uuid)) list.push_back(server);
  return list;
}

ShellProfiles::Servers ShellProfiles::get_favorites() {
  Servers list;
  for (const auto& uuid : state().favorites)
    if (auto server = find(uuid)) list.push_back(server);
  return list;
}

// Compares without regard to ASCII case and returns the first match, or null when there is none.
std::shared_ptr<model::setting::Server> ShellProfiles::find(const std::string& uuid) {
  for (const auto& server : state().servers)
    if (g_ascii_strcasecmp(server->get_uuid().c_str(), uuid.c_str()) == 0) return server;
  return nullptr;
}

void ShellProfiles::append(std::shared_ptr<model::setting::Server> server) { state().servers.push_back(std::move(server)); }

// Leaves the uuid in recents and favorites, where the getters pass over it, and emits no signal.
void ShellProfiles::remove(const std::string& uuid) {
  std::erase_if(state().servers, [&](const auto& server) { return server->get_uuid() == uuid; });
}

void ShellProfiles::recent(const model::setting::Server& server, unsigned limit) {
  auto& recents = state().recents;
  // Erasing before inserting keeps each uuid once. With limit 3 and a, b, c stored, opening c
  // gives c, a, b; opening d instead gives d, a, b, as c falls off the end.
  std::erase(recents, server.get_uuid());
  recents.insert(recents.begin(), server.get_uuid());
  if (recents.size() > limit) recents.resize(limit);
  state().changed.emit();
}

// favor does not check the limit itself, so a caller that wants it kept has to ask here first.
bool ShellProfiles::is_full(unsigned limit) { return state().favorites.size() >= limit; }

void ShellProfiles::favor(const model::setting::Server& server) {
  auto& favorites = state().favorites;
  // A profile that is already a favorite keeps its place, yet the signal is emitted all the same.
  if (std::find(favorites.begin(), favorites.end(), server.get_uuid()) == favorites.end())
    favorites.push_back(server.get_uuid());
  state().changed.emit();
}

void ShellProfiles::unfavor(const std::string& uuid) { std::erase(state().favorites, uuid); }
void ShellProfiles::clear_favorites() { state().favorites.clear(); }

sigc::signal<void()>& ShellProfiles::signal_changed() { return state().changed; }

}  // namespace orvandel::interface::app
