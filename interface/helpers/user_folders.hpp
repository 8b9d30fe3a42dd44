#pragma once

#include <string>

namespace orvandel::interface::helpers {

// Where the application keeps what, each under "Pellwick/Orvandel MySQL AI" of its base folder:
// settings in the configuration home, state (one folder per connection, logs) in the data home,
// caches in the cache home, and only the user's own files (scripts, models) under Documents. No
// folder is ever made straight in the home folder.
class UserFolders {
public:
  UserFolders() = delete;

  static constexpr const char* VENDOR = "Pellwick";
  static constexpr const char* TITLE = "Orvandel MySQL AI";

  // `base`/Pellwick/Orvandel MySQL AI.
  static std::string under(const std::string& base);
  static std::string settings();
  static std::string data();
  static std::string cache();
  // Under the user's Documents folder; empty when the desktop names none.
  static std::string documents();
  // The folder of a connection's own files of `kind` ("Script", "Model") under documents(); empty
  // without a Documents folder.
  static std::string connection_files(const std::string& provider, const std::string& title, const std::string& kind);
  // Where the file panes list and the file dialogs start for a connection's files of `kind`: the
  // folder above, or `kind` in the connection's own folder when there is no Documents folder.
  static std::string files_of(const std::string& provider, const std::string& title, const std::string& kind,
                              const std::string& connection_folder);
  // Where a file dialog for a connection's files of `kind` starts: the folder under Documents, or
  // without a Documents folder the home folder that stands in for it. The connection's own folder
  // is the program's state, hidden from the user.
  static std::string dialog_folder(const std::string& provider, const std::string& title, const std::string& kind);
  // A folder name made from a profile's provider or title: one path component, never "..", never
  // hidden.
  static std::string component(const std::string& text);
};

}  // namespace orvandel::interface::helpers
