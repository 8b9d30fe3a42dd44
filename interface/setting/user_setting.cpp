/*
 * Moves the settings tree between memory and its JSON file. load parses the file, reads the
 * sections into fresh objects and puts those in place of the old ones; to_text turns the present
 * sections back into JSON, and save writes that text to the path load remembered. Members that
 * match no setting wait in m_unknown between the two, so a save does not lose them. The proxy
 * password is decrypted on the way in and encrypted, on a copy, on the way out.
 */
#include "interface/setting/user_setting.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/data_tool_setting.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/extension_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/section_json.hpp"
#include "interface/setting/storage_setting.hpp"
#include "marnel/setting/network_setting.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::setting {

using model::setting::NetworkSetting;

namespace {

// Lets unique_ptr release the node tree, also when load or to_text is left by an exception.
struct JsonNodeFree {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// The root members that load treats as known. A section missing here would also be kept as
// unknown, and its old value from the file would be written again after the current one.
constexpr const char* SECTIONS[] = {"assistant", "general", "storage",  "editor",   "datagrid",
                                    "network",   "logging", "datatool", "extension"};

}  // namespace

const model::core::ClassInfo& UserSetting::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<UserSetting>("OrvandelInterfaceSettingUserSetting")
          .property("assistant", &UserSetting::get_assistant, &UserSetting::set_assistant)
          .property("general", &UserSetting::get_general, &UserSetting::set_general)
          .property("storage", &UserSetting::get_storage, &UserSetting::set_storage)
          .property("editor", &UserSetting::get_editor, &UserSetting::set_editor)
          .property("datagrid", &UserSetting::get_datagrid, &UserSetting::set_datagrid)
          .property("network", &UserSetting::get_network, &UserSetting::set_network)
          .property("logging", &UserSetting::get_logging, &UserSetting::set_logging)
          .property("datatool", &UserSetting::get_datatool, &UserSetting::set_datatool)
          .property("extension", &UserSetting::get_extension, &UserSetting::set_extension)
          .build();
  return info;
}

// Sections exist with their defaults from the start, so the getters have objects to return before
// a load and after one that fails early.
UserSetting::UserSetting()
    : m_assistant(AssistantSetting::create()),
      m_general(GeneralSetting::create()),
      m_storage(StorageSetting::create()),
      m_editor(EditorSetting::create()),
      m_datagrid(DataGridSetting::create()),
      m_network(NetworkSetting::create()),
      m_logging(LoggingSetting::create()),
      m_datatool(DataToolSetting::create()),
      m_extension(ExtensionSetting::create()) {}

std::shared_ptr<UserSetting> UserSetting::create() { return std::make_shared<UserSetting>(); }

void UserSetting::load(const std::string& path) {
  // Set before anything can throw, so that a save after a failed load still has its target.
  m_file.set_path(path);
  // Numbers are kept as text, so that an unknown member holding 1.50 goes back as 1.50.
  std::unique_ptr<JsonNode, JsonNodeFree> root(m_file.parse(true));
  if (!root || !JSON_NODE_HOLDS_OBJECT(root.get())) {
    // parse marks only text that is not JSON. A file holding just [] parses well but has the wrong
    // root, so it is marked here, before the throw.
    m_file.mark_damaged(_("Load user setting file failure"));
    throw Glib::Error(g_quark_from_static_string("UserSetting"), -2,
                      Glib::ustring::compose("%1", _("Load user setting file failure")));
  }
  JsonObject* object = json_node_get_object(root.get());

  // What cannot be read is left at its default and said once; what is unknown goes back on save.
  std::vector<std::string> problems;
  std::map<std::string, SectionJson::Members> unknown;
  unknown[""] = SectionJson::unknown_members(object, [](const char* name) {
    return std::find_if(std::begin(SECTIONS), std::end(SECTIONS),
                        [name](const char* section) { return g_strcmp0(name, section) == 0; }) != std::end(SECTIONS);
  });
  // A missing or null section gives nullptr without a word. Another wrong type is reported:
  // "general": 5 adds "general: " and the message, and the section keeps its defaults.
  auto section_object = [&](const char* name) -> JsonObject* {
    JsonNode* node = json_object_get_member(object, name);
    if (node && JSON_NODE_HOLDS_OBJECT(node)) return json_node_get_object(node);
    if (node && !JSON_NODE_HOLDS_NULL(node)) problems.push_back(std::string(name) + ": " + _("not of its type"));
    return nullptr;
  };
  // Gives back the fresh object even when the file lacks the section, so values from an earlier
  // load do not survive in it. Problems get the section's name in front, to tell equal member
  // names apart.
  auto read_section = [&](auto made, const char* name) {
    if (JsonObject* members = section_object(name)) {
      auto reading = SectionJson::read(members, *made);
      for (const auto& problem : reading.problems) problems.push_back(std::string(name) + "." + problem);
      unknown[name] = std::move(reading.unknown);
    }
    return made;
  };

  auto assistant = AssistantSetting::create();
  if (JsonObject* members = section_object("assistant")) {
    // The section keeps what it does not know itself, down to its models.
    std::vector<std::string> found;
    assistant = AssistantSetting::read_json(members, &found);
    for (const auto& problem : found) problems.push_back("assistant." + problem);
  }
  auto network = read_section(NetworkSetting::create(), "network");
  // Done before set_network, so the section that enters the tree already holds the plain text.
  vossa::helpers::PasswordHelper::decrypt_password(*network);

  set_assistant(assistant);
  set_general(read_section(GeneralSetting::create(), "general"));
  set_storage(read_section(StorageSetting::create(), "storage"));
  set_editor(read_section(EditorSetting::create(), "editor"));
  set_datagrid(read_section(DataGridSetting::create(), "datagrid"));
  set_network(network);
  set_logging(read_section(LoggingSetting::create(), "logging"));
  set_datatool(read_section(DataToolSetting::create(), "datatool"));
  set_extension(read_section(ExtensionSetting::create(), "extension"));
  // Replaced whole, so members kept from an earlier load cannot reach the next save.
  m_unknown = std::move(unknown);
  // The load still succeeds; the mark makes the next save keep a copy of the file, with the values
  // that could not be read.
  if (!problems.empty()) m_file.mark_partly_read(SectionJson::describe(problems));
}

std::string UserSetting::to_text() const {
  std::unique_ptr<JsonBuilder, GObjectUnref> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_object(b);

  json_builder_set_member_name(b, "assistant");
  json_builder_begin_object(b);
  if (m_assistant) m_assistant->write_json(b);
  json_builder_end_object(b);

  // Writes one section as an object: its own properties first, then the unknown members kept under
  // the same name. A null section still gives an object, so the file's shape does not change.
  auto section = [this, b](const char* name, const model::core::Object* object) {
    json_builder_set_member_name(b, name);
    json_builder_begin_object(b);
    if (object) SectionJson::write(b, *object);
    if (auto kept = m_unknown.find(name); kept != m_unknown.end()) SectionJson::write_members(b, kept->second);
    json_builder_end_object(b);
  };
  section("general", m_general.get());
  section("storage", m_storage.get());
  section("editor", m_editor.get());
  section("datagrid", m_datagrid.get());
  // The proxy password never reaches the file in the clear.
  std::shared_ptr<NetworkSetting> network;
  // Encrypting m_network itself would leave the encrypted password in the running program, so a
  // copy is made. It is filled property by property: a field that is not a writable property of
  // the class stays at its default in the file.
  if (m_network) {
    network = NetworkSetting::create();
    for (const auto* property : NetworkSetting::class_info().properties())
      if (property->writable()) property->set(*network, property->get(*m_network));
    vossa::helpers::PasswordHelper::encrypt_password(*network);
  }
  section("network", network.get());
  section("logging", m_logging.get());
  section("datatool", m_datatool.get());
  section("extension", m_extension.get());
  // The root's own unknown members go in last, beside the sections, while the root object is still
  // open.
  if (auto kept = m_unknown.find(""); kept != m_unknown.end()) SectionJson::write_members(b, kept->second);

  json_builder_end_object(b);
  // The builder hands over a reference to the root, which is released here apart from the builder.
  std::unique_ptr<JsonNode, JsonNodeFree> root(json_builder_get_root(b));
  return SettingFile::to_text(root.get());
}

// The text is complete before write_text begins, so an exception while building it leaves the file
// untouched.
void UserSetting::save() { m_file.write_text(m_file.get_path(), to_text()); }

}  // namespace orvandel::interface::setting
