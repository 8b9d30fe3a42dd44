#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::workbench {

// The tab content of one open connection until the full workspace takes its place: it holds the
// shared connection and says what it is connected to.
class WorkspacePage : public Gtk::Box {
public:
  WorkspacePage(std::shared_ptr<vossa::contracts::database::IConnection> connection,
                std::shared_ptr<model::setting::Server> server);
  ~WorkspacePage() override;

  const std::shared_ptr<vossa::contracts::database::IConnection>& get_connection() const { return m_connection; }
  const std::shared_ptr<model::setting::Server>& get_server() const { return m_server; }
  const std::string& get_uuid() const;

  // Unsaved work: the window asks before it closes.
  bool get_dirty() const { return m_dirty; }
  void set_dirty(bool dirty) { m_dirty = dirty; }
  // Saves the unsaved work, then calls `done`.
  void save(std::function<void()> done);
  // Writes the layout record, then calls `done`.
  void save_layout(std::function<void()> done);

private:
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::shared_ptr<model::setting::Server> m_server;
  bool m_dirty = false;
};

}  // namespace orvandel::interface::workbench
