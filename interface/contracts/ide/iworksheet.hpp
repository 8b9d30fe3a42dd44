#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "vossa/foundation/async.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts::ide {

class IWorkspace;

// A database object a page stored on the server: its database, its name and its kind ("table",
// "view", "database", ...). A database names itself.
struct SavedObject {
  std::string database;
  std::string name;
  std::string kind;
};

// One document page of a workspace (SQL worksheet, object list, object editor, data model, ...).
// Every page derives from objects::Worksheet, which answers this contract.
class IWorksheet {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  virtual ~IWorksheet() = default;

  // Binds the page to its connection and object; an empty text means none.
  virtual void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                          const std::string& object, const std::string& extend) = 0;
  // Fills the page from the server or a file.
  virtual void load_async(vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void load_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;
  // Stores the page (SQL file, object definition, model file, ...).
  virtual void save_async(vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;

  // The page's connection; null when it has none or the connection manager has let it go (the
  // page holds no reference of its own).
  virtual Connection get_connection() const = 0;
  virtual const std::string& get_database() const = 0;
  virtual void set_database(const std::string& database) = 0;
  virtual const std::string& get_schema() const = 0;
  virtual void set_schema(const std::string& schema) = 0;
  // The name of the database object shown; empty for pages bound to none.
  virtual const std::string& get_object() const = 0;
  virtual void set_object(const std::string& object) = 0;
  // A page-specific extra value (object kind, file path, ...).
  virtual const std::string& get_extend() const = 0;
  virtual void set_extend(const std::string& extend) = 0;
  // One line describing the page, for the status bar.
  virtual const std::string& get_message() const = 0;
  // Whether the page holds unsaved changes.
  virtual bool get_dirty() const = 0;
  // Cancelled when the page closes: work started for the page (filling it, reading for it) passes
  // it along, so that a closed page gets no callback.
  virtual const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const = 0;

  // The workspace that docks the page; null before it does.
  virtual IWorkspace* get_workspace() const = 0;
  // Called by the workspace when it docks the page.
  virtual void set_workspace(IWorkspace* workspace) = 0;

  // Emitted when the page becomes dirty and after it was saved.
  virtual sigc::signal<void()>& signal_changed() = 0;
  // Emitted with the name of a coordinate ("database", "schema", "object", "extend") that a
  // setter changed.
  virtual sigc::signal<void(const char*)>& signal_property_changed() = 0;
  // Emitted after the page changed an object on the server (an object editor's save); the
  // workspace shows the change in its object tree.
  virtual sigc::signal<void(const SavedObject&)>& signal_saved() = 0;
};

}  // namespace orvandel::interface::contracts::ide
