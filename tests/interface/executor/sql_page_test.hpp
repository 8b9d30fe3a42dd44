#pragma once

#include <memory>
#include <string>

#include "interface/app/o_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::tests {

// A GUI test of the SQL pages against a database of its own on the test server, with an open
// connection to it, the services the application registers at start-up, and screenshots.
class SqlPageTest : public GuiTest {
protected:
  // The test's database; ServerTest makes and drops it.
  class Database : public ServerTest {
  public:
    using ServerTest::account;
    using ServerTest::database;
    using ServerTest::SetUp;
    using ServerTest::sql;
    using ServerTest::TearDown;
    void TestBody() override {}
  };

  void SetUp() override {
    GuiTest::SetUp();
    static const bool services = (interface::app::OApplication::register_service_classes(), true);
    (void)services;
    m_db.SetUp();
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(test_profile(m_db.account(), m_db.database(), "query-gui-test"), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    m_db.TearDown();
    GuiTest::TearDown();
  }

  Database m_db;
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
};

}  // namespace orvandel::tests
