#pragma once

#include <functional>
#include <memory>
#include <string>

#include "interface/actions/core/actions_base.hpp"

namespace Gtk {
class Window;
}

namespace orvandel::interface::actions {

// The "tools" action group: the export, import, transfer and synchronisation wizards, the SQL dumper, the schema
// documents dialog, the model page and the connection's history. Each command takes its connection from the
// current workspace and its database, schema and object from the object selected in its tree, else
// from the page in front or the workspace (see work_context).
class ToolActions : public actions::core::ActionsBase {
public:
  ToolActions();

  // The context of the object selected in the workspace's tree; `selected` is false when no row is
  // selected or its item is no database object.
  struct Context {
    bool selected = false;
    std::string database;
    std::string schema;
    std::string name;
  };
  Context selected_context() const;
  // Where a tool works when the user named nothing else: the tree's selection, else the database of
  // the page in front (one the tree lists), else the database the workspace shows (the object
  // list's, else the profile's); `selected` false when none names one.
  Context work_context() const;
  // Runs `open` in the work context; when nothing names a database, first asks which of the
  // server's (read on the connection's worker) and runs it with the answer, or not at all.
  void with_work_context(std::function<void(const Context&)> open);

  void action_import();
  void action_export();
  void action_history();
  void action_document();
  void action_diagram();
  void action_dumper();
  void action_transfer();
  void action_sync_data();
  void action_sync_structure();

private:
  // The main window the commands' dialogs stand over, if any.
  Gtk::Window* parent_window() const;
  // The export and import wizards open the same way, on the object of `context`.
  template <class Wizard> void open_wizard(const Context& context);
};

}  // namespace orvandel::interface::actions
