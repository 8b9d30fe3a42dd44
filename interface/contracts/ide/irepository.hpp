#pragma once

#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "vossa/foundation/async.hpp"

namespace Gtk {
class TreeListRow;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts::ide {

class IWorkspace;
struct SavedObject;

// The object tree pane of a workspace. A null row stands for the top of the tree.
class IRepository {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Row = Glib::RefPtr<Gtk::TreeListRow>;

  virtual ~IRepository() = default;

  // Builds the tree for the connection (databases as top rows) and makes the server profile's
  // initial database the current one when the tree has it.
  virtual void initialize_async(IWorkspace& workspace, const Connection& connection,
                                vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void initialize_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;
  // The first child of `row` whose object name equals `name` ignoring ASCII case, selected when
  // `select` is true; null when none is.
  virtual Row tree_list_locate(const Row& row, const std::string& name, bool select) = 0;
  // Drops the cached children of the nearest database, schema or table at or above `row`.
  virtual void tree_list_refresh(const Row& row) = 0;
  // Reads the saved object's database node again (the databases, when the tree has no such node
  // yet: a new database), whichever row is selected.
  virtual void refresh_object(const SavedObject& saved) = 0;
  // Asks for a new name and renames the row's object on the server, the row and its worksheets.
  virtual void tree_list_rename(const Row& row) = 0;
  // Drops the row's object on the server, closes its worksheet and refreshes the parent row.
  virtual void tree_list_delete(const Row& row) = 0;
  // True and the first selected row when the tree has a selection; else false and null.
  virtual bool tree_list_selected(Row& row) = 0;
  virtual Connection get_connection() = 0;
};

}  // namespace orvandel::interface::contracts::ide
