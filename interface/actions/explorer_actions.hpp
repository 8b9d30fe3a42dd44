#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/actions/core/actions_base.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "marnel/meta/db_object.hpp"

namespace orvandel::interface::dialogs {
class InputDialog;
}

namespace orvandel::interface::objects {
class ExplorerView;
}

namespace orvandel::interface::actions {

// The "explorer" action group: the commands of the workspace's object explorer (open, edit,
// append, query, source, rename, delete, truncate, dump, copy names, selection, refresh, a named
// command) and one action per object kind that switches the explorer to that kind.
//
// Object operations run on the connection's worker and act on the objects selected when the
// command was given, by name, whatever the list shows by the time they run.
class ExplorerActions : public actions::core::ActionsBase {
public:
  using DbObject = orvandel::model::meta::DbObject;
  // The page types the group opens, by type name ("QueryView", "TableView", "ContentView", ...).
  using PageTypes = std::function<std::optional<contracts::ide::PageType>(const std::string& name)>;
  // Puts SQL into a query page the group opened.
  using SqlSetter = std::function<void(contracts::ide::IWorksheet& page, const std::string& sql)>;

  ExplorerActions();
  ~ExplorerActions() override;

  // Replace the workspace's page registry and the executable page's editor (tests use stand-in
  // pages); null goes back to those.
  static void set_page_types(PageTypes lookup);
  static void set_sql_setter(SqlSetter setter);

  // Writes one file "<name>.sql" per object into `folder` (replacing files of the same name) on
  // the connection's worker, then calls `done` on the main loop with the failures' messages.
  static void dump_to_folder(objects::ExplorerView& explorer, const std::string& folder,
                             const std::vector<std::string>& names, bool with_data,
                             std::function<void(std::vector<std::string> failures)> done);
  // The file name a dump of `name` gets: one path component, never hidden, never "..".
  static std::string dump_file_name(const std::string& name);

  // The rename dialog shown last; null before the first rename.
  dialogs::InputDialog* get_rename_dialog() const { return m_rename_dialog.get(); }

private:
  objects::ExplorerView* explorer() const;
  contracts::ide::IWorksheet* open_page(const std::string& type, const std::string& title, const std::string& icon,
                                        const std::string& database, const std::string& schema,
                                        const std::string& object, const std::string& extend) const;
  void switch_kind(DbObject kind, const std::string& icon, const std::string& extend);
  void add_kind(const std::string& name, DbObject kind, const std::string& icon);

  void object_append();
  void object_append_routine(bool function);
  void object_copy_names(bool full);
  void object_delete();
  void object_dump(bool with_data);
  void object_edit();
  void object_open();
  void object_query();
  void object_refresh();
  void object_rename();
  void object_select(int how);
  void object_source();
  void object_truncate();

  std::unique_ptr<dialogs::InputDialog> m_rename_dialog;
};

}  // namespace orvandel::interface::actions
