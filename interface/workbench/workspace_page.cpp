/*
 * Shows a status page for one open connection and hands that connection back to the connection
 * manager when the page is destroyed. The title and the description are read from the server once,
 * in the constructor, so a later change to the server does not reach the page.
 */
#include "interface/workbench/workspace_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/business/connection_manager.hpp"
#include "marnel/setting/server.hpp"

namespace orvandel::interface::workbench {

WorkspacePage::WorkspacePage(std::shared_ptr<vossa::contracts::database::IConnection> connection,
                             std::shared_ptr<model::setting::Server> server)
    : Gtk::Box(Gtk::Orientation::VERTICAL), m_connection(std::move(connection)), m_server(std::move(server)) {
  GtkWidget* status = adw_status_page_new();
  adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), "network-server-symbolic");
  // A page without a server is allowed: title and description then stay empty.
  std::string title = m_server ? m_server->get_title() : std::string();
  adw_status_page_set_title(ADW_STATUS_PAGE(status), title.c_str());
  std::string detail;
  if (m_server)
    detail = Glib::ustring::compose(_("Connected to %1@%2:%3"), m_server->get_username(), m_server->get_host(),
                                    m_server->get_port());
  adw_status_page_set_description(ADW_STATUS_PAGE(status), detail.c_str());
  gtk_widget_set_vexpand(status, TRUE);
  append(*Glib::wrap(status));
}

// The page's hold on the shared connection ends with its tab.
WorkspacePage::~WorkspacePage() {
  if (m_connection) business::ConnectionManager::get_singleton().release(m_connection);
}

// The result is a reference, so the empty answer needs a static string that outlives the call.
const std::string& WorkspacePage::get_uuid() const {
  static const std::string none;
  return m_server ? m_server->get_uuid() : none;
}

void WorkspacePage::save(std::function<void()> done) {
  m_dirty = false;
  if (done) done();
}

// `done` may be empty; otherwise it runs before this method returns.
void WorkspacePage::save_layout(std::function<void()> done) {
  if (done) done();
}

}  // namespace orvandel::interface::workbench
