#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glibmm/variant.h>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::workspace {
class Workspace;
}

namespace orvandel::interface::actions::core {

// The "workspace" action group: new query and search pages, the page menu's commands and the
// status bar's editor settings, each acting on the workspace of the main window's selected tab.
class WorkspaceActions : public actions::core::ActionsBase {
public:
  using WorkspaceSource = std::function<workspace::Workspace*()>;

  WorkspaceActions();

  // Where the actions find their workspace; by default the main window's selected one.
  void set_workspace_source(WorkspaceSource source) { m_source = std::move(source); }
  workspace::Workspace* current_workspace() const;
  // Opens a file in a page ("workspace.open" after its file dialog): a model page for ".ydm", a
  // query page for anything else.
  void open_file(const std::string& path);

private:
  // Opens a page of a registered type over the database and schema of the object list in front.
  void open_page(const char* type_name, const std::string& title, const char* icon, bool reuse);
  void action_open();

  void action_execute();
  static bool type_needs_parameter(const std::string& name);
  // Changes one editor setting; the action's new state, none when the parameter is refused.
  static std::optional<Glib::VariantBase> apply_editor_setting(editor::CodeView& view, const std::string& name,
                                                               const Glib::VariantBase& parameter);

  WorkspaceSource m_source;
};

}  // namespace orvandel::interface::actions::core
