/*
 * Turns the JSON settings file into shared server objects in nested lists, and those lists back
 * into text. Loading gathers everything in local lists, moves them into the members together and
 * then rebuilds the uuid index that lookups use. Profiles at every level go through the same
 * reader and writer, which carry unrecognised members from load to save in a map keyed by uuid.
 * Changes to the lists made through the methods here emit the changed signal but do not touch the
 * disk; save does that, to the path load remembered.
 */
#include "interface/setting/server_setting.hpp"

#include <algorithm>

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "interface/setting/iso_date.hpp"
#include "interface/setting/organization.hpp"
#include "interface/setting/section_json.hpp"
#include "interface/setting/server_group.hpp"
#include "interface/setting/server_mate.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::setting {

using model::setting::Server;
using vossa::contracts::serialization::IJsonSerializer;

namespace {

// Lets unique_ptr own the nodes that parse and json_builder_get_root hand over, so they are
// released on a throw as well.
struct JsonNodeFree {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Null when the member is absent or is not a string, so a number or an object counts as missing.
// The text belongs to the node: copy it before the tree is freed.
const char* member_string(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return nullptr;
  return json_node_get_string(node);
}

// Calls `each` with every object element of the array member `name`; other elements are skipped.
template <class F> void each_object(JsonObject* object, const char* name, F each) {
  JsonNode* node = json_object_get_member(object, name);
  if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return;
  JsonArray* array = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    if (JSON_NODE_HOLDS_OBJECT(element)) each(json_node_get_object(element));
  }
}

// The caller passes its profile reader in, so that problems and unknown members of grouped
// profiles land in the same collections as those of top-level ones. A group without a name keeps
// an empty one, which target_list cannot address.
template <class ReadServer> std::shared_ptr<ServerGroup> read_group(JsonObject* object, ReadServer read_server) {
  auto group = ServerGroup::create();
  if (const char* name = member_string(object, "name")) group->set_name(name);
  each_object(object, "servers", [&](JsonObject* o) { group->get_servers().push_back(read_server(o)); });
  return group;
}

// Must list each member to_text writes at the root; one left out here would be kept as unknown and
// written a second time on save.
bool is_root_member(const char* name) {
  for (const char* known : {"servers", "groups", "organizations", "recents", "favorites"})
    if (g_strcmp0(name, known) == 0) return true;
  return false;
}

std::shared_ptr<ServerMate> read_mate(JsonObject* object) {
  auto mate = ServerMate::create();
  if (const char* uuid = member_string(object, "uuid")) mate->set_uuid(uuid);
  if (const char* provider = member_string(object, "provider")) mate->set_provider(provider);
  if (const char* title = member_string(object, "title")) mate->set_title(title);
  // Set in every case, because create stamped the entry with the present time, which must not pass
  // for the time in the file.
  mate->set_activated(IsoDate::parse_or_epoch(member_string(object, "activated")));
  return mate;
}

using Unknown = std::map<std::string, SectionJson::Members>;

// Kept members are looked up by the profile's present uuid, so changing the uuid after load leaves
// them behind. They go in before the object is closed.
void write_server(JsonBuilder* b, const Server& server, const Unknown& unknown) {
  json_builder_begin_object(b);
  IJsonSerializer::serialize_properties(b, server);
  if (auto kept = unknown.find(server.get_uuid()); kept != unknown.end()) SectionJson::write_members(b, kept->second);
  json_builder_end_object(b);
}

void write_group(JsonBuilder* b, const ServerGroup& group, const Unknown& unknown) {
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "name");
  json_builder_add_string_value(b, group.get_name().c_str());
  json_builder_set_member_name(b, "servers");
  json_builder_begin_array(b);
  for (const auto& server : group.get_servers()) write_server(b, *server, unknown);
  json_builder_end_array(b);
  json_builder_end_object(b);
}

// Keeps the list's order, and load appends in file order, so the arrangement survives a round trip
// without sorting.
void write_mates(JsonBuilder* b, const char* name, const ServerSetting::Mates& mates) {
  json_builder_set_member_name(b, name);
  json_builder_begin_array(b);
  for (const auto& mate : mates) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "uuid");
    json_builder_add_string_value(b, mate->get_uuid().c_str());
    json_builder_set_member_name(b, "provider");
    json_builder_add_string_value(b, mate->get_provider().c_str());
    json_builder_set_member_name(b, "title");
    json_builder_add_string_value(b, mate->get_title().c_str());
    json_builder_set_member_name(b, "activated");
    json_builder_add_string_value(b, IsoDate::format(mate->get_activated()).c_str());
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
}

// Compares pointers, not contents: another object with the same uuid does not match. Only the
// first match is erased, and an absent item changes nothing.
template <class T> void remove_object(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// A positive compare means a is later than b, which puts the latest entry first; entries of equal
// time keep their order.
void sort_newest_first(ServerSetting::Mates& mates) {
  std::stable_sort(mates.begin(), mates.end(),
                   [](const auto& a, const auto& b) { return a->get_activated().compare(b->get_activated()) > 0; });
}

}  // namespace

// Built on the first call and shared by later ones; the language makes that first initialisation
// thread-safe.
const model::core::ClassInfo& ServerSetting::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<ServerSetting>("OrvandelInterfaceSettingServerSetting").build();
  return info;
}

std::shared_ptr<ServerSetting> ServerSetting::create() { return std::make_shared<ServerSetting>(); }

// Only stores the limits; lists that are already longer are not trimmed here.
void ServerSetting::initialize(int favorite_limit, int recent_limit) {
  m_favorite_limit = favorite_limit;
  m_recent_limit = recent_limit;
}

void ServerSetting::load(const std::string& path) {
  // Comes before anything that can throw, so after a failed load a save goes to this path.
  m_file.set_path(path);
  // Throws for a missing file too, but parse marks the file as damaged only if it exists.
  std::unique_ptr<JsonNode, JsonNodeFree> root(m_file.parse());
  if (!root || !JSON_NODE_HOLDS_OBJECT(root.get())) {
    // The text parsed, so parse itself set no mark. Without this one the next save would overwrite
    // the file instead of keeping a dated copy of it.
    m_file.mark_damaged(_("Failed to load database setting file."));
    throw Glib::Error(g_quark_from_static_string("ServerSetting"), -2, _("Failed to load database setting file."));
  }
  JsonObject* object = json_node_get_object(root.get());
  // Filled apart from the members, so that a throw while reading leaves the old arrangement whole.
  Servers servers;
  Groups groups;
  Organizations organizations;
  Mates recents;
  Mates favorites;
  // A value that cannot be read stays at its default and is said once; members that name nothing
  // known go back into the file.
  std::vector<std::string> problems;
  Unknown unknown;
  // Taken for the root object; the profile reader below adds its own entries under each profile's
  // uuid.
  unknown[""] = SectionJson::unknown_members(object, is_root_member);
  auto read_server = [&](JsonObject* o) {
    auto server = Server::create();
    auto reading = SectionJson::read(o, *server, PROFILE_TEXT_LIMIT);
    std::string name = server->get_title().empty() ? server->get_uuid() : server->get_title();
    // Counts characters, not bytes, so the cut cannot split a UTF-8 sequence: a title of 75
    // characters becomes its first 60 and "...".
    if (g_utf8_strlen(name.c_str(), -1) > 60) name = Glib::ustring(name).substr(0, 60) + "...";
    for (const auto& problem : reading.problems) problems.push_back("\"" + name + "\" " + problem);
    // Has to follow the read, which is what gives the server its uuid from the file.
    if (!reading.unknown.empty()) unknown[server->get_uuid()] = std::move(reading.unknown);
    return server;
  };
  each_object(object, "servers", [&](JsonObject* o) { servers.push_back(read_server(o)); });
  each_object(object, "groups", [&](JsonObject* o) { groups.push_back(read_group(o, read_server)); });
  each_object(object, "organizations", [&](JsonObject* o) {
    auto organization = Organization::create();
    if (const char* name = member_string(o, "name")) organization->set_name(name);
    each_object(o, "groups", [&](JsonObject* g) { organization->get_groups().push_back(read_group(g, read_server)); });
    organizations.push_back(organization);
  });
  each_object(object, "recents", [&](JsonObject* o) { recents.push_back(read_mate(o)); });
  each_object(object, "favorites", [&](JsonObject* o) { favorites.push_back(read_mate(o)); });
  m_servers = std::move(servers);
  m_groups = std::move(groups);
  m_organizations = std::move(organizations);
  m_recents = std::move(recents);
  m_favorites = std::move(favorites);
  m_unknown = std::move(unknown);
  // Needs the new lists in place, since it reads the members.
  rebuild_index();
  if (!problems.empty()) m_file.mark_partly_read(SectionJson::describe(problems));
}

// When one uuid stands in several lists, the index points at one object while the others stay in
// their lists and are still saved.
void ServerSetting::rebuild_index() {
  // Later entries win: a top-level profile over a grouped one, a top-level group over an
  // organisation's.
  m_index.clear();
  for (const auto& organization : m_organizations)
    for (const auto& group : organization->get_groups())
      for (const auto& server : group->get_servers()) m_index[server->get_uuid()] = server;
  for (const auto& group : m_groups)
    for (const auto& server : group->get_servers()) m_index[server->get_uuid()] = server;
  for (const auto& server : m_servers) m_index[server->get_uuid()] = server;
}

// Although const, this changes the profiles: the lists hold shared pointers, so encryption acts on
// the live objects. It runs over all three levels before anything is written.
std::string ServerSetting::to_text() const {
  // A secret an older file held in the clear is stored encrypted from now on.
  auto encrypt = [](const std::shared_ptr<Server>& server) {
    vossa::helpers::PasswordHelper::encrypt_password(*server);
  };
  for (const auto& server : m_servers) encrypt(server);
  for (const auto& group : m_groups)
    for (const auto& server : group->get_servers()) encrypt(server);
  for (const auto& organization : m_organizations)
    for (const auto& group : organization->get_groups())
      for (const auto& server : group->get_servers()) encrypt(server);

  std::unique_ptr<JsonBuilder, GObjectUnref> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "servers");
  json_builder_begin_array(b);
  for (const auto& server : m_servers) write_server(b, *server, m_unknown);
  json_builder_end_array(b);
  json_builder_set_member_name(b, "groups");
  json_builder_begin_array(b);
  for (const auto& group : m_groups) write_group(b, *group, m_unknown);
  json_builder_end_array(b);
  json_builder_set_member_name(b, "organizations");
  json_builder_begin_array(b);
  for (const auto& organization : m_organizations) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "name");
    json_builder_add_string_value(b, organization->get_name().c_str());
    json_builder_set_member_name(b, "groups");
    json_builder_begin_array(b);
    for (const auto& group : organization->get_groups()) write_group(b, *group, m_unknown);
    json_builder_end_array(b);
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
  write_mates(b, "recents", m_recents);
  write_mates(b, "favorites", m_favorites);
  // Must come before the root object is closed, or the kept members would have no open object to
  // go into.
  if (auto kept = m_unknown.find(""); kept != m_unknown.end()) SectionJson::write_members(b, kept->second);
  json_builder_end_object(b);
  std::unique_ptr<JsonNode, JsonNodeFree> root(json_builder_get_root(b));
  return SettingFile::to_text(root.get());
}

// The text is finished before write_text touches the disk. If load marked the file, write_text
// first renames the old one to a dated copy.
void ServerSetting::save() { m_file.write_text(m_file.get_path(), to_text()); }

// Falls back rather than failing. An unknown organisation leads to the top-level groups, and an
// unknown group to the top-level profiles. Within a known organisation only its own groups are
// searched, and the first matching name wins.
ServerSetting::Servers& ServerSetting::target_list(const std::string& group_name, const std::string& org_name) {
  auto in_groups = [&](Groups& groups) -> Servers& {
    for (auto& group : groups)
      if (group->get_name() == group_name) return group->get_servers();
    return m_servers;
  };
  if (!org_name.empty()) {
    for (auto& organization : m_organizations) {
      if (organization->get_name() != org_name) continue;
      if (group_name.empty()) return m_servers;
      return in_groups(organization->get_groups());
    }
  }
  if (group_name.empty()) return m_servers;
  return in_groups(m_groups);
}

// The index takes the newest object for a uuid, whichever list it went into, until the next load
// rebuilds it.
void ServerSetting::append(const std::shared_ptr<Server>& server, const std::string& group_name,
                           const std::string& org_name) {
  g_return_if_fail(server != nullptr);
  target_list(group_name, org_name).push_back(server);
  m_index[server->get_uuid()] = server;
  m_signal_changed.emit();
}

// Pass the names the server is stored under, since only the one list they resolve to is searched.
void ServerSetting::remove(const std::shared_ptr<Server>& server, const std::string& group_name,
                           const std::string& org_name) {
  g_return_if_fail(server != nullptr);
  remove_object(target_list(group_name, org_name), server);
  m_index.erase(server->get_uuid());
  m_signal_changed.emit();
}

std::shared_ptr<Server> ServerSetting::find(const std::string& uuid) const {
  auto it = m_index.find(uuid);
  return it == m_index.end() ? nullptr : it->second;
}

// Walks the index, so a uuid that occurs in several lists yields one profile.
ServerSetting::Servers ServerSetting::unite_servers() const {
  Servers servers;
  for (const auto& [uuid, server] : m_index) servers.push_back(server);
  return servers;
}

// Records a snapshot, so renaming the profile later does not alter the entry. Using a profile
// twice gives two entries.
void ServerSetting::recent(const std::shared_ptr<Server>& server) {
  g_return_if_fail(server != nullptr);
  m_recents.push_back(ServerMate::create_with_data(server->get_uuid(), server->get_provider(), server->get_title()));
  sort_newest_first(m_recents);
  // Sorting first puts the oldest entry last, where it is dropped: with a limit of 6, the seventh
  // entry pushes out the oldest.
  if (static_cast<unsigned>(m_recent_limit) < m_recents.size()) m_recents.pop_back();
  m_signal_changed.emit();
}

// With a limit of 6, five favourites give false and six give true.
bool ServerSetting::is_full() const { return m_favorites.size() >= static_cast<unsigned>(m_favorite_limit); }

// Checks neither the limit nor duplicates; a caller that wants the limit kept asks is_full first.
void ServerSetting::favor(const std::shared_ptr<Server>& server) {
  g_return_if_fail(server != nullptr);
  m_favorites.push_back(ServerMate::create_with_data(server->get_uuid(), server->get_provider(), server->get_title()));
  m_signal_changed.emit();
}

// Needs the very object held in the favourites, as the match is by pointer.
void ServerSetting::unfavor(const std::shared_ptr<ServerMate>& mate) {
  g_return_if_fail(mate != nullptr);
  remove_object(m_favorites, mate);
  m_signal_changed.emit();
}

// Empties the favourites alone; recents, profiles and the index stay.
void ServerSetting::clear() {
  m_favorites.clear();
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::setting
