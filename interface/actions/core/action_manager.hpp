#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/ustring.h>

#include "interface/setting/setting_file.hpp"

typedef struct _JsonNode JsonNode;

namespace orvandel::interface::app {
class OApplication;
}

namespace orvandel::interface::actions::core {

class ActionsBase;

// The registry of action groups by name, and the user's accelerator file "shortcut.json" in the
// Profile folder of the settings folder.
class ActionManager {
public:
  using Registry = std::map<std::string, std::shared_ptr<ActionsBase>>;

  explicit ActionManager(app::OApplication& application);
  ~ActionManager();

  // Initialises the group (inserting it into the main window) and keeps it; a name that is already
  // registered is refused with a warning.
  void register_group(std::shared_ptr<ActionsBase> group);
  // The built-in groups, in their fixed order.
  void register_builtin();
  // Seeds the file from the built-in one when missing, then binds its accelerators on the application.
  // A file that cannot be read is kept as it is (see SettingFile).
  void load_shortcut();
  // Writes every action of every registered group with the accelerators the application binds now,
  // and the groups and actions of the file that nothing registered, as they were.
  void save_shortcut();

  const Registry& get_actions() const { return m_actions; }
  ActionsBase* find(const std::string& name) const;
  app::OApplication& get_app() const { return m_app; }
  const std::string& get_shortcut_file() const { return m_shortcut_file; }
  const setting::SettingFile& get_file() const { return m_file; }

private:
  std::vector<Glib::ustring> listed_actions(const ActionsBase& group) const;

  app::OApplication& m_app;
  Registry m_actions;
  std::string m_shortcut_file;
  setting::SettingFile m_file;
  // The file as last read, for what it holds beyond the registered actions.
  std::shared_ptr<JsonNode> m_loaded;
};

}  // namespace orvandel::interface::actions::core
