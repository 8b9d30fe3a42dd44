#include "interface/setting/user_setting.hpp"

#include <memory>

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

struct JsonNodeFree {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Reads one section member: an object fills a new section; anything else leaves a new section at
// its initial values.
template <class S> std::shared_ptr<S> read_section(JsonObject* root, const char* name) {
  auto section = std::make_shared<S>();
  JsonNode* node = json_object_get_member(root, name);
  if (node && JSON_NODE_HOLDS_OBJECT(node)) SectionJson::read(json_node_get_object(node), *section);
  return section;
}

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
  m_file.set_path(path);
  std::unique_ptr<JsonNode, JsonNodeFree> root(m_file.parse());
  if (!root || !JSON_NODE_HOLDS_OBJECT(root.get())) {
    m_file.mark_damaged(_("Load user setting file failure"));
    throw Glib::Error(g_quark_from_static_string("UserSetting"), -2,
                      Glib::ustring::compose("%1", _("Load user setting file failure")));
  }
  JsonObject* object = json_node_get_object(root.get());

  auto assistant = AssistantSetting::create();
  if (JsonNode* node = json_object_get_member(object, "assistant"); node && JSON_NODE_HOLDS_OBJECT(node))
    assistant = AssistantSetting::read_json(json_node_get_object(node));
  auto network = read_section<NetworkSetting>(object, "network");
  vossa::helpers::PasswordHelper::decrypt_password(*network);

  set_assistant(assistant);
  set_general(read_section<GeneralSetting>(object, "general"));
  set_storage(read_section<StorageSetting>(object, "storage"));
  set_editor(read_section<EditorSetting>(object, "editor"));
  set_datagrid(read_section<DataGridSetting>(object, "datagrid"));
  set_network(network);
  set_logging(read_section<LoggingSetting>(object, "logging"));
  set_datatool(read_section<DataToolSetting>(object, "datatool"));
  set_extension(read_section<ExtensionSetting>(object, "extension"));
}

std::string UserSetting::to_text() const {
  std::unique_ptr<JsonBuilder, GObjectUnref> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_object(b);

  json_builder_set_member_name(b, "assistant");
  json_builder_begin_object(b);
  if (m_assistant) m_assistant->write_json(b);
  json_builder_end_object(b);

  auto section = [b](const char* name, const model::core::Object* object) {
    json_builder_set_member_name(b, name);
    json_builder_begin_object(b);
    if (object) SectionJson::write(b, *object);
    json_builder_end_object(b);
  };
  section("general", m_general.get());
  section("storage", m_storage.get());
  section("editor", m_editor.get());
  section("datagrid", m_datagrid.get());
  // The proxy password never reaches the file in the clear.
  std::shared_ptr<NetworkSetting> network;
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

  json_builder_end_object(b);
  std::unique_ptr<JsonNode, JsonNodeFree> root(json_builder_get_root(b));
  return SettingFile::to_text(root.get());
}

void UserSetting::save() { m_file.write_text(m_file.get_path(), to_text()); }

}  // namespace orvandel::interface::setting
