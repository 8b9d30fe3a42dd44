#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::executor {

// The file dialogs of SQL scripts (the worksheet's Load, Save and Save As, the script runner).
class SqlFileChooser {
public:
  SqlFileChooser() = delete;

  // Opens a modal file dialog over `parent`'s window with the application's file filters (the
  // first as default); `done` receives the chosen path, or "" when the dialog was dismissed.
  static void choose(Gtk::Widget& parent, bool save, const std::string& title, const std::string& folder,
                     const std::string& name, std::function<void(const std::string&)> done);
  // The parent folder of the oldest item of the recent-files list; `fallback` when it is empty.
  static std::string initial_folder(const std::string& fallback);
  // Adds the file to the recent-files list.
  static void add_recent(const std::string& path);
};

}  // namespace orvandel::interface::executor
