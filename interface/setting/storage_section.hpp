#pragma once

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "storage" page of the preferences: the user-data and logs folders, read at the next start,
// each with a folder button.
class StorageSection : public PreferencesSection {
public:
  StorageSection();

  // The folder button of a row: starts where the row points, else in the Documents folder's
  // "Orvandel" (the data row) or "Orvandel/Logs".
  void storage_path_clicked_handler(GtkWidget* row);

protected:
  void bind(UserSetting& settings) override;
};

}  // namespace orvandel::interface::setting
