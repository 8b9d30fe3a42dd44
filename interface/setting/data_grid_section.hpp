#pragma once

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "datagrid" page of the preferences: submit mode, page size, font and colours of the data grid.
class DataGridSection : public PreferencesSection {
public:
  DataGridSection();

protected:
  void bind(UserSetting& settings) override;
};

}  // namespace orvandel::interface::setting
