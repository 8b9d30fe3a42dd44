/*
 * Builds the rows of the connections page and picks an icon name for each: a fixed one for an
 * organisation or group, otherwise one made from the server's provider.
 */
#include "interface/workbench/connection_item.hpp"

#include <glib.h>

#include "marnel/setting/server.hpp"

namespace orvandel::interface::workbench {

ConnectionItem::ConnectionItem(Kind kind, std::string name, std::shared_ptr<model::setting::Server> server,
                               const void* record)
    : m_kind(kind), m_name(std::move(name)), m_server(std::move(server)), m_record(record) {}

Glib::RefPtr<ConnectionItem> ConnectionItem::create(Kind kind, std::string name,
                                                    std::shared_ptr<model::setting::Server> server,
                                                    const void* record) {
  // The new object's first reference passes to the RefPtr without another being added.
  return Glib::make_refptr_for_instance(new ConnectionItem(kind, std::move(name), std::move(server), record));
}

std::string ConnectionItem::get_icon_name() const {
  switch (m_kind) {
    case Kind::Organization: return "orvandel-object-organization";
    case Kind::Group: return "orvandel-object-group";
    default: break;
  }
  // A provider of "MySQL" gives "orvandel-server-mysql"; with no server the name ends at the dash.
  std::string provider = m_server ? m_server->get_provider() : std::string();
  gchar* lower = g_ascii_strdown(provider.c_str(), -1);
  std::string icon = std::string("orvandel-server-") + lower;
  g_free(lower);
  return icon;
}

}  // namespace orvandel::interface::workbench
