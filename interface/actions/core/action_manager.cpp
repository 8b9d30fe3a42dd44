/*
 * Keeps action groups in a map by name and carries their accelerators between the application and
 * a JSON file shaped as group, action, list of keys. Registration has to come before loading,
 * because loading gives default keys only to the groups in the map at that time. Loading then
 * binds what the file names and keeps the parsed tree; saving reads the keys back from the
 * application and takes from that tree the groups and actions the map does not cover.
 */
#include "interface/actions/core/action_manager.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gio/gio.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <json-glib/json-glib.h>

#include "interface/actions/core/actions_base.hpp"
#include "interface/app/features.hpp"
#include "interface/app/o_application.hpp"
#include "interface/helpers/action_helper.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions::core {

using vossa::foundation::LoggingService;

namespace {

constexpr const char* builtin_shortcut = "/app/settings/shortcut.json";

// Null counts as empty text. For " F5 " first is 1 and last is 2, so substr(1, 2) gives "F5".
std::string trimmed(const char* text) {
  std::string value = text ? text : "";
  const char* blanks = " \t\r\n\v\f";
  auto first = value.find_first_not_of(blanks);
  // Text of blanks alone ends here: substr with npos as its start would throw.
  if (first == std::string::npos) return {};
  auto last = value.find_last_not_of(blanks);
  return value.substr(first, last - first + 1);
}

// The accelerators an action member names: one string, or an array of strings; anything else none.
std::vector<Glib::ustring> accelerators_of(JsonNode* node) {
  // Stays empty for null, a number, an object or blank text; the caller binds that empty list,
  // which leaves the action without keys. For ["<Control>c", 5, " "] the result is just
  // "<Control>c".
  std::vector<Glib::ustring> accels;
  if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) {
    auto text = trimmed(json_node_get_string(node));
    if (!text.empty()) accels.emplace_back(text);
  } else if (JSON_NODE_HOLDS_ARRAY(node)) {
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      // Numbers and other non-text elements name no accelerator.
      if (!JSON_NODE_HOLDS_VALUE(element) || json_node_get_value_type(element) != G_TYPE_STRING) continue;
      auto text = trimmed(json_node_get_string(element));
      if (!text.empty()) accels.emplace_back(text);
    }
  }
  return accels;
}

// Copies the built-in file line by line into a new file only the user can read.
void seed_shortcut_file(const std::string& path) {
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(builtin_shortcut, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    LoggingService::error(nullptr, "failed to handle shortcut data: %s", error->message);
    g_error_free(error);
    return;
  }
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  std::string content;
  std::size_t start = 0;
  // Line ends become a single "\n", the last line's included. For "a\r\nb" the first pass takes 0
  // to 2, drops the "\r" and moves start to 3; the second finds no "\n", ends at 4 and moves start
  // to 5, past the size, which stops the loop.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    content += line;
    content += '\n';
    start = end + 1;
  }
  // O_EXCL makes the open fail when the path exists by now, so a file that appeared after the
  // caller's check is not overwritten. The folder has to be there already: open creates no
  // directories.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    LoggingService::error(nullptr, "failed to handle shortcut file: %s", g_strerror(errno));
    return;
  }
  std::size_t written = 0;
  // write may take fewer bytes than asked, so each pass goes on from the count reached; after
  // EINTR the same piece is tried again.
  while (written < content.size()) {
    auto n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      LoggingService::error(nullptr, "failed to handle shortcut file: %s", g_strerror(errno));
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) LoggingService::error(nullptr, "close resource stream failed: %s", g_strerror(errno));
}

}  // namespace

// The actions a group names in the file, sorted so that two saves write the same text. The "app"
// group also carries the actions it puts on the application object ("quit" among them), so that
// their accelerators survive the next start.
std::vector<Glib::ustring> ActionManager::listed_actions(const ActionsBase& group) const {
  std::vector<Glib::ustring> names;
  for (const auto& action : group.get_group()->list_actions()) names.push_back(action);
  // "website", "notification" and "exit" are both in the group and on the application; the search
  // keeps each name once.
  if (group.get_name() == "app")
    for (const auto& action : m_app.list_actions())
      if (std::find(names.begin(), names.end(), action) == names.end()) names.push_back(action);
  std::sort(names.begin(), names.end());
  return names;
}

ActionManager::ActionManager(app::OApplication& application)
    : m_app(application), m_shortcut_file(Glib::build_filename(application.get_profile(), "Profile", "shortcut.json")) {
  // A page sets the state and sensitivity of the window's commands by their group's name.
  helpers::ActionHelper::set_group_lookup([this](const std::string& name) {
    // A page group is answered with null: the one in the map belongs to no page, so changing its
    // actions would reach no page's buttons.
    auto* group = find(name);
    return group && !group->get_per_page() ? group->get_group() : Glib::RefPtr<Gio::SimpleActionGroup>();
  });
}

// The lookup captures this manager, so it must not stay behind when the manager goes.
ActionManager::~ActionManager() { helpers::ActionHelper::set_group_lookup(nullptr); }

ActionsBase* ActionManager::find(const std::string& name) const {
  auto it = m_actions.find(name);
  return it == m_actions.end() ? nullptr : it->second.get();
}

void ActionManager::register_group(std::shared_ptr<ActionsBase> group) {
  g_return_if_fail(group != nullptr);
  // Checked before initialize(), so that a refused group does not insert itself in the window in
  // place of the first one.
  if (m_actions.count(group->get_name())) {
    LoggingService::warning(nullptr, "Action group exist: %s\n\t%s, %s", group->get_name().c_str(),
                            group->get_title().c_str(), group->get_description().c_str());
    return;
  }
  group->initialize(*this);
  m_actions.emplace(group->get_name(), std::move(group));
}

void ActionManager::register_builtin() {
  for (auto& group : app::Features::create_action_groups()) register_group(std::move(group));
}

void ActionManager::load_shortcut() {
  if (!Glib::file_test(m_shortcut_file, Glib::FileTest::EXISTS)) seed_shortcut_file(m_shortcut_file);

  m_file.set_path(m_shortcut_file);
  // Forgets the earlier tree before parsing, so that after a failed load a save does not merge
  // members of a file read before.
  m_loaded.reset();
  JsonNode* parsed = nullptr;
  try {
    parsed = m_file.parse();
  } catch (const Glib::Error& error) {
    // The user's file stays as it is until the next save keeps it beside (and the user is told).
    LoggingService::warning(nullptr, "Failed to load shortcut file: %s", error.what());
    return;
  }
  // Takes over the reference parse() returned. shared_ptr runs a custom deleter even for a null
  // pointer, hence the check inside it.
  std::shared_ptr<JsonNode> root(parsed, [](JsonNode* node) {
    if (node) json_node_unref(node);
  });
  if (!root || !JSON_NODE_HOLDS_OBJECT(root.get())) {
    LoggingService::warning(nullptr, "Load and get root object failed.");
    m_file.mark_damaged(_("its root is not an object"));
    return;
  }
  m_loaded = root;
  JsonObject* groups = json_node_get_object(root.get());
  // A file of an older version does not name the actions added since: they keep their defaults.
  for (const auto& [name, group] : m_actions) {
    // With the group missing or not an object, named is null and its defaults are all bound. An
    // action that is present keeps its default out even without keys: for {"g": {"save": []}} the
    // default of g.save is skipped here and the loop below binds the empty list, so a key the user
    // removed stays removed.
    JsonNode* member = json_object_get_member(groups, name.c_str());
    JsonObject* named = member && JSON_NODE_HOLDS_OBJECT(member) ? json_node_get_object(member) : nullptr;
    for (const auto& [action, accels] : group->get_default_accels())
      if (!named || !json_object_has_member(named, action.c_str()))
        m_app.set_accels_for_action(Glib::ustring(name) + "." + action, accels);
  }
  // The list is the caller's to free but its strings belong to the object, so only the list cells
  // are freed. This pass also binds the keys of groups that are not registered.
  GList* group_names = json_object_get_members(groups);
  for (GList* g = group_names; g; g = g->next) {
    auto* group_name = static_cast<const char*>(g->data);
    JsonNode* group_node = json_object_get_member(groups, group_name);
    if (!JSON_NODE_HOLDS_OBJECT(group_node)) continue;
    JsonObject* actions = json_node_get_object(group_node);
    GList* action_names = json_object_get_members(actions);
    for (GList* a = action_names; a; a = a->next) {
      auto* action_name = static_cast<const char*>(a->data);
      auto accels = accelerators_of(json_object_get_member(actions, action_name));
      m_app.set_accels_for_action(Glib::ustring(group_name) + "." + action_name, accels);
    }
    g_list_free(action_names);
  }
  g_list_free(group_names);
}

void ActionManager::save_shortcut() {
  // Groups and actions of the file that nothing registered now (another version's, an extension's)
  // are written back as they were.
  JsonObject* loaded = m_loaded ? json_node_get_object(m_loaded.get()) : nullptr;
  auto loaded_member = [](JsonObject* object, const char* name) -> JsonNode* {
    return object && json_object_has_member(object, name) ? json_object_get_member(object, name) : nullptr;
  };
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  for (const auto& [name, group] : m_actions) {
    json_builder_set_member_name(builder, name.c_str());
    json_builder_begin_object(builder);
    const auto listed = listed_actions(*group);
    // An action without keys is written as an empty array and not left out: the member's presence
    // is what stops the next load from restoring the default.
    for (const auto& action : listed) {
      json_builder_set_member_name(builder, action.c_str());
      json_builder_begin_array(builder);
      for (const auto& accel : m_app.get_accels_for_action(name + "." + action.raw()))
        json_builder_add_string_value(builder, accel.c_str());
      json_builder_end_array(builder);
    }
    JsonNode* old_group = loaded_member(loaded, name.c_str());
    if (old_group && JSON_NODE_HOLDS_OBJECT(old_group)) {
      JsonObjectIter iter;
      const char* action = nullptr;
      JsonNode* value = nullptr;
      json_object_iter_init_ordered(&iter, json_node_get_object(old_group));
      while (json_object_iter_next_ordered(&iter, &action, &value)) {
        if (std::find(listed.begin(), listed.end(), Glib::ustring(action)) != listed.end()) continue;
        json_builder_set_member_name(builder, action);
        // add_value takes ownership of the node, so it gets a copy and m_loaded remains whole for
        // the next save.
        json_builder_add_value(builder, json_node_copy(value));
      }
    }
    json_builder_end_object(builder);
  }
  if (loaded) {
    JsonObjectIter iter;
    const char* name = nullptr;
    JsonNode* value = nullptr;
    json_object_iter_init_ordered(&iter, loaded);
    while (json_object_iter_next_ordered(&iter, &name, &value)) {
      if (m_actions.count(name)) continue;
      json_builder_set_member_name(builder, name);
      json_builder_add_value(builder, json_node_copy(value));
    }
  }
  json_builder_end_object(builder);

  JsonGenerator* generator = json_generator_new();
  JsonNode* root = json_builder_get_root(builder);
  json_generator_set_root(generator, root);
  json_generator_set_pretty(generator, TRUE);
  json_generator_set_indent(generator, 4);
  json_generator_set_indent_char(generator, ' ');
  gsize length = 0;
  gchar* data = json_generator_to_data(generator, &length);
  std::string text(data ? data : "", data ? length : 0);
  g_free(data);
  // get_root hands over a reference and set_root copies the node, so this reference is released
  // here.
  json_node_unref(root);
  g_object_unref(generator);
  g_object_unref(builder);
  // A save may come without a load before it, and then the path is not set yet.
  if (m_file.get_path().empty()) m_file.set_path(m_shortcut_file);
  try {
    m_file.write_text(m_shortcut_file, text);
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to save shortcut file: %s", error.what());
  }
}

}  // namespace orvandel::interface::actions::core
