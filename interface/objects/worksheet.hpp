#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::objects {

// The base of every document page of a workspace: a libpanel PanelWidget in the dock grid that
// answers IWorksheet. It keeps the page's connection (without a reference: the connection
// manager owns it) and object coordinates, derives the status-bar message from them, and uses the
// dock widget's "modified" flag as its dirty state.
//
// A subclass names its own GType (Glib::ObjectBase("OrvandelQueryView")), overrides initialize
// (calling this one first), load_async and save_async (ending with the flag cleared; save emits
// "changed"), and calls make_dirty_and_event when the user changes the content.
//
// The page owns its lifetime: every asynchronous call it starts passes get_cancellable(), which
// close() (called by the workspace when the page leaves it) and the destructor cancel, so a closed
// page gets no callback.
class Worksheet : public helpers::PanelWidgetBase, public contracts::ide::IWorksheet {
public:
  ~Worksheet() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // Clears the modified flag and completes; emits nothing.
  void load_async(vossa::foundation::AsyncCallback<void> callback) override;
  void load_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  // Clears the modified flag, emits "changed" and completes.
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;

  Connection get_connection() const override { return m_connection.lock(); }
  const std::string& get_database() const override { return m_database; }
  // Stores and announces a different value; the same value changes nothing.
  void set_database(const std::string& database) override;
  const std::string& get_schema() const override { return m_schema; }
  void set_schema(const std::string& schema) override;
  const std::string& get_object() const override { return m_object; }
  // Always stores, retitles the dock widget and announces.
  void set_object(const std::string& object) override;
  const std::string& get_extend() const override { return m_extend; }
  void set_extend(const std::string& extend) override;
  const std::string& get_message() const override { return m_message; }
  // The dock widget's "modified" flag.
  bool get_dirty() const override;
  // Whether saving the page now would write to the server (a data page's pending rows, an
  // editor's unsaved object): a save on the way out does that only when the user says so.
  virtual bool get_server_edits() const { return false; }

  // Marks the page modified and emits "changed".
  void make_dirty_and_event();

  // The widget that takes the keyboard when the page comes forward (the editor, the grid, the
  // canvas), so that the page's keys act at once; null: the page's first widget that takes it.
  virtual Gtk::Widget* get_default_focus() { return nullptr; }
  // Gives the keyboard to the page, unless it is inside the page already; false when nothing in
  // the page takes it.
  bool take_focus();

  // Cancelled when the page closes: pass it to every asynchronous call made for the page.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const override { return m_cancellable; }
  // Ends the page's work; the workspace calls it when the page leaves the dock. An override
  // stops what the page runs outside the cancellable and calls this one.
  virtual void close();
  bool is_closed() const { return m_cancellable->is_cancelled(); }
  // Whether the page may close now without losing work: a clean page agrees; a dirty one leaves
  // the question to the workspace, which asks once for all of its pages.
  virtual void agree_to_close_async(vossa::foundation::AsyncCallback<bool> callback);
  bool agree_to_close_finish(const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result);

  contracts::ide::IWorkspace* get_workspace() const override { return m_workspace; }
  void set_workspace(contracts::ide::IWorkspace* workspace) override { m_workspace = workspace; }

  sigc::signal<void()>& signal_changed() override { return m_signal_changed; }
  sigc::signal<void(const char*)>& signal_property_changed() override { return m_signal_property_changed; }
  sigc::signal<void(const contracts::ide::SavedObject&)>& signal_saved() override { return m_signal_saved; }

  // Pages built and not yet destroyed in this process: a page that outlives its closing (a
  // callback or signal still holding it) keeps this above what the open pages account for.
  static int live_count() { return s_live.load(std::memory_order_relaxed); }

protected:
  Worksheet();
  // Sets the dock widget's "modified" flag.
  void set_modified(bool modified);

  std::string m_object;
  std::string m_message;
  std::weak_ptr<vossa::contracts::database::IConnection> m_connection;

private:
  static std::atomic<int> s_live;

  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  std::string m_database;
  std::string m_schema;
  std::string m_extend;
  contracts::ide::IWorkspace* m_workspace = nullptr;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void(const contracts::ide::SavedObject&)> m_signal_saved;
  sigc::signal<void(const char*)> m_signal_property_changed;
};

}  // namespace orvandel::interface::objects
