#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include "interface/contracts/ide/istarter.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::workbench {

// One row of the connections page: the "New connection" entry, an organisation, a group or a
// saved server profile, with the rows below it.
class ConnectionItem : public Glib::Object {
public:
  using Kind = contracts::ide::IStarter::Kind;

  static Glib::RefPtr<ConnectionItem> create(Kind kind, std::string name,
                                             std::shared_ptr<orvandel::model::setting::Server> server = nullptr,
                                             const void* record = nullptr);

  Kind get_kind() const { return m_kind; }
  const std::string& get_name() const { return m_name; }
  const std::shared_ptr<orvandel::model::setting::Server>& get_server() const { return m_server; }
  // The organisation or group record the row shows.
  const void* get_record() const { return m_record; }
  std::vector<Glib::RefPtr<ConnectionItem>>& get_children() { return m_children; }
  // "orvandel-server-" and the lower-cased provider; the organisation and group icons otherwise.
  std::string get_icon_name() const;

protected:
  ConnectionItem(Kind kind, std::string name, std::shared_ptr<orvandel::model::setting::Server> server,
                 const void* record);

private:
  Kind m_kind;
  std::string m_name;
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  const void* m_record;
  std::vector<Glib::RefPtr<ConnectionItem>> m_children;
};

}  // namespace orvandel::interface::workbench
