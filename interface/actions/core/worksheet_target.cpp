/*
 * Finds what a command should work on, from the application down to the page in front, and which
 * database and schema to use there. The three current_ functions build on one another, each
 * calling the one before and passing its null on. work_place starts from a workspace already found
 * and tries its sources in a fixed order, taking the first that names a database.
 */
#include "interface/actions/core/worksheet_target.hpp"

#include <gtkmm/treelistrow.h>

#include "interface/contracts/ide/iapplication.hpp"
#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::actions::core {

contracts::ide::IWorkbench* current_workbench(contracts::ide::IApplication* application) {
  return application ? application->get_workbench2() : nullptr;
}

contracts::ide::IWorkspace* current_workspace(contracts::ide::IApplication* application) {
  auto* workbench = current_workbench(application);
  return workbench ? workbench->get_workspace() : nullptr;
}

contracts::ide::IWorksheet* current_worksheet(contracts::ide::IApplication* application) {
  auto* workspace = current_workspace(application);
  return workspace ? workspace->get_worksheet() : nullptr;
}

// Both fields start empty and are filled by at most one branch, so database and schema never come
// from two different sources.
WorkPlace work_place(contracts::ide::IWorkspace& workspace) {
  WorkPlace place;
  contracts::ide::IRepository::Row row;
  auto* tree = workspace.get_repository();
  // The call fills row only when a node is selected; without a tree or a selection object is null,
  // and selected below becomes empty.
  auto object = tree && tree->tree_list_selected(row) ? contracts::MetaItem::object_of(row) : nullptr;
  // A database's own node names it by its name.
  const std::string selected = object && object->character() == orvandel::model::meta::DbObject::DATABASE
                                   ? object->get_name()
                               : object ? object->get_database()
                                        : std::string();
  // A selected object that names no database also falls through to the object list. When selected
  // has text, object cannot be null, so the branch uses it unchecked.
  if (!selected.empty()) {
    place.database = selected;
    // A database node names no schema: on MySQL the schema is the database itself.
    place.schema = object->get_schema().empty() ? place.database : object->get_schema();
  } else if (auto* explorer = workspace.get_explorer(); explorer && !explorer->get_database().empty()) {
    // The schema is copied as it is and may be empty, unlike above.
    place.database = explorer->get_database();
    place.schema = explorer->get_schema();
  } else if (auto connection = workspace.get_connection(); connection && connection->get_server()) {
    // Only the database is known here; schema stays empty.
    place.database = connection->get_server()->get_initial();
  }
  return place;
}

}  // namespace orvandel::interface::actions::core
