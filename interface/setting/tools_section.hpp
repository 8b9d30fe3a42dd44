#pragma once

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "tools" page of the preferences: the external editor, with a button that picks a program.
class ToolsSection : public PreferencesSection {
public:
  ToolsSection();

  void external_editor_clicked_handler();

protected:
  void bind(UserSetting& settings) override;
};

}  // namespace orvandel::interface::setting
