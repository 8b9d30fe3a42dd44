#pragma once

#include <map>
#include <memory>
#include <string>

#include <sigc++/signal.h>

#include "interface/setting/section_json.hpp"
#include "interface/setting/setting_file.hpp"
#include "marnel/core/object.hpp"

namespace orvandel::model::setting {
class NetworkSetting;
}

namespace orvandel::interface::setting {

class AssistantSetting;
class DataGridSetting;
class DataToolSetting;
class EditorSetting;
class ExtensionSetting;
class GeneralSetting;
class LoggingSetting;
class StorageSetting;

// The one settings root of the process: nine sections and the file orvandel.json. Sections are
// replaced by each load, so code keeps a section only after start-up's load.
//
// The proxy password is held in plain text in memory and stored encrypted in the file.
class UserSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  UserSetting();
  static std::shared_ptr<UserSetting> create();

  // Remembers `path` (also when reading fails), reads the file and replaces all nine sections.
  // Throws the file's or parser's Glib::Error unchanged, or ("UserSetting", -2) for a root that is
  // not an object; the sections are then unchanged. Values that cannot be read stay at their
  // defaults and mark the file (see SettingFile); members that name no setting are written back.
  void load(const std::string& path);
  // Writes the whole tree to the remembered path. Throws Glib::Error.
  void save();
  // The text save writes.
  std::string to_text() const;

  const SettingFile& get_file() const { return m_file; }

  // Emitted only by the preferences dialog when it closes after a change.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

  ORVANDEL_PROPERTY(std::shared_ptr<AssistantSetting>, assistant)
  ORVANDEL_PROPERTY(std::shared_ptr<GeneralSetting>, general)
  ORVANDEL_PROPERTY(std::shared_ptr<StorageSetting>, storage)
  ORVANDEL_PROPERTY(std::shared_ptr<EditorSetting>, editor)
  ORVANDEL_PROPERTY(std::shared_ptr<DataGridSetting>, datagrid)
  ORVANDEL_PROPERTY(std::shared_ptr<orvandel::model::setting::NetworkSetting>, network)
  ORVANDEL_PROPERTY(std::shared_ptr<LoggingSetting>, logging)
  ORVANDEL_PROPERTY(std::shared_ptr<DataToolSetting>, datatool)
  ORVANDEL_PROPERTY(std::shared_ptr<ExtensionSetting>, extension)

private:
  SettingFile m_file;
  // Members of the file that name no setting, by section ("" for the root), written back on save.
  std::map<std::string, SectionJson::Members> m_unknown;
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::setting
