#pragma once

#include <memory>
#include <string>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::model::meta {
class MetaObject;
}
namespace Gtk {
class Widget;
}
namespace orvandel::interface::contracts::ide {
class IWorksheet;
class IWorkspace;
}  // namespace orvandel::interface::contracts::ide
namespace orvandel::interface::panes {
class FilePane;
}

namespace orvandel::interface::actions {

// The "repository" action group: the commands of the object tree's menus and of the two file
// panes, acting on the selection of the current workspace's tree or visible file pane. Pages are
// opened through the page registry; a command whose page type is not registered logs a warning.
class RepositoryActions : public actions::core::ActionsBase {
public:
  RepositoryActions();

private:
  std::shared_ptr<orvandel::model::meta::MetaObject> selected_object(bool& classifier) const;
  contracts::ide::IWorksheet* open_page(const char* type_name, const std::string& title, const std::string& icon,
                                        const std::string& database, const std::string& schema,
                                        const std::string& object);
  void action_editor(bool append);
  void action_open();
  void action_query();
  void action_source();
  void action_executor();
  void action_dump(bool with_data);
  void action_truncate();
  void action_delete();
  void action_detach();
  void action_copy_name(bool full);
  panes::FilePane* visible_file_pane() const;
  void action_file_delete();
  void action_file_open();
  void action_file_location();
  // Where questions and failures show: the main window, else the workspace itself.
  Gtk::Widget* message_parent(contracts::ide::IWorkspace& workspace) const;
};

}  // namespace orvandel::interface::actions
