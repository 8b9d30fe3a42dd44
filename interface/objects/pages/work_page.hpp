#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include <giomm/cancellable.h>

#include "interface/contracts/imeta_loader.hpp"
#include "interface/helpers/foreign_widget.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class StringList;
class Window;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects {

// The base of every tab page inside an object editor: an AdwBin that keeps its own dirty flag and
// announces changes with "changed", which the editor forwards to its worksheet. As a meta loader
// it fills its lists and combos from its own connection; SQL fills stop when the page goes.
//
// The editor drives its pages in this order: initialize_async (then connects "changed"), load
// with the meta object after its own load, save of the page being left and activate of the page
// entered on a tab switch, and save of every page before it builds the DDL.
class WorkPage : public helpers::AdwBinBase, public contracts::IMetaLoader {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using MetaObjectPtr = std::shared_ptr<orvandel::model::meta::MetaObject>;

  // Binds the page to the editor's connection (without a reference) and coordinates, clean; the
  // callback runs from the main loop. A subclass calls this first and binds its widgets without
  // waiting for the callback.
  virtual void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                vossa::foundation::AsyncCallback<void> callback);
  virtual void initialize_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
  // Fills the widgets from `object`; the base only marks the page clean.
  virtual void load(const MetaObjectPtr& object);
  // Writes the widgets back into `object`; the base only marks the page clean.
  virtual void save(const MetaObjectPtr& object);
  // Refreshes the page from the object being edited when the user switches to it.
  virtual void activate(const MetaObjectPtr& object_editing);
  // May report false while a mandatory input is empty.
  virtual bool get_dirty() const { return m_dirty; }

  Connection get_connection() const override { return m_connection.lock(); }
  Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const override { return m_cancellable; }
  const std::string& get_database() const { return m_database; }
  const std::string& get_schema() const { return m_schema; }

  // Marks the page dirty and emits "changed".
  void make_dirty_and_event();
  // Presents a dialog made with new over the page's window; it is deleted once hidden.
  void present_owned(Gtk::Window* dialog);

  // One choice list that a page fills from a query: the texts of `column` of the rows `sql` gives,
  // after an empty entry with `with_empty`.
  struct ListFill {
    Glib::RefPtr<Gtk::StringList> list;
    std::string sql;
    unsigned column = 0;
    bool with_empty = true;
  };
  // Fills the lists one after another on the connection's worker; the first failure shows "Failed
  // to load meta data" with the server's message and ends the run. `done` runs at the end either way.
  void fill_lists_async(std::vector<ListFill> fills, std::function<void()> done);
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

protected:
  WorkPage();
  ~WorkPage() override;

  bool m_dirty = false;
  std::string m_database;
  std::string m_schema;
  std::weak_ptr<vossa::contracts::database::IConnection> m_connection;

private:
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::objects
