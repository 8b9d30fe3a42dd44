#pragma once

#include <memory>
#include <string>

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
class Worksheet : public helpers::PanelWidgetBase, public contracts::ide::IWorksheet {
public:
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

  // Marks the page modified and emits "changed".
  void make_dirty_and_event();

  sigc::signal<void()>& signal_changed() override { return m_signal_changed; }
  sigc::signal<void(const char*)>& signal_property_changed() override { return m_signal_property_changed; }

protected:
  Worksheet();
  // Sets the dock widget's "modified" flag.
  void set_modified(bool modified);

  std::string m_object;
  std::string m_message;
  std::weak_ptr<vossa::contracts::database::IConnection> m_connection;

private:
  std::string m_database;
  std::string m_schema;
  std::string m_extend;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void(const char*)> m_signal_property_changed;
};

}  // namespace orvandel::interface::objects
