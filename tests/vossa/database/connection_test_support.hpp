#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "marnel/setting/server.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace orvandel::tests {

// The logging service started into a scratch folder for one test, with a server uuid of its own
// whose lines the test can read back.
class ServerLog {
public:
  ServerLog() {
    using namespace vossa;
    foundation::Services::initialize();
    foundation::Services::register_type<contracts::log::ILogManager, supports::log::LogManager>();
    foundation::LoggingService::initialize("Orvandel MySQL AI", contracts::log::LogLevel::DEBUG, m_folder.path(),
                                           1048576);
    gchar* random = g_uuid_string_random();
    m_uuid = std::string("connection-") + random;
    g_free(random);
  }
  ~ServerLog() {
    vossa::foundation::LoggingService::shutdown();
    Glib::Dir dir(g_get_tmp_dir());
    const std::string prefix = "Orvandel-" + m_uuid + "-";
    std::vector<std::string> paths;
    for (const std::string name : dir)
      if (name.rfind(prefix, 0) == 0) paths.push_back(Glib::build_filename(g_get_tmp_dir(), name));
    for (const auto& path : paths) g_remove(path.c_str());
  }
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  const std::string& uuid() const { return m_uuid; }
  // The messages of the server's lines, without their time.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& line :
         split_lines(vossa::foundation::LoggingService::get_manager()->open(m_uuid)->recent(1 << 20))) {
      const auto blank = line.find(' ');
      result.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return result;
  }

private:
  ScratchFolder m_folder;
  std::string m_uuid;
};

// A profile of the test server's account, opening `database`.
inline std::shared_ptr<model::setting::Server> test_profile(const ServerAccount& account, const std::string& database,
                                                            const std::string& uuid) {
  auto server = model::setting::Server::create();
  server->set_uuid(uuid);
  server->set_provider("MySQL");
  server->set_title("test server");
  server->set_driver("mysql");
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(account.port));
  server->set_username(account.user);
  server->set_password(account.password);
  server->set_initial(database);
  return server;
}

// A test on the server with a connection of its own on the test's database, its lines logged under
// its own uuid.
class ConnectionServerTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(test_profile(account(), database(), m_log.uuid()), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  ServerLog m_log;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
};

}  // namespace orvandel::tests
