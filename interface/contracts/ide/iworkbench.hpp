#pragma once

#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace orvandel::interface::contracts::ide {

class IWorkspace;

// The main window: one tab per open workspace. Every result is borrowed.
class IWorkbench {
public:
  virtual ~IWorkbench() = default;

  // Every open workspace, in the order of opening.
  virtual std::vector<IWorkspace*> get_workspaces() = 0;
  // Whether the main window may close.
  virtual bool try_close() = 0;
  // The main window itself.
  virtual Gtk::Window* get_window() = 0;
  // The connections page (the navigation page listing the saved servers).
  virtual Gtk::Widget* get_starter() = 0;
  // The AdwTabView holding one tab page per workspace.
  virtual Gtk::Widget* get_tabs() = 0;
  // The workspace of the selected tab; null when no workspace is open.
  virtual IWorkspace* get_workspace() = 0;
};

}  // namespace orvandel::interface::contracts::ide
