#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::tests {

// A test on real widgets against the test server: a database of its own and an open connection.
class ServerGuiTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ensure_gtk()) << "No display: GUI tests need DISPLAY (scripts/test starts Xvfb).";
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(test_profile(account(), database(), "gui-test"), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    settle();
    ServerTest::TearDown();
  }

  static std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> result;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

  // Closes the message boxes left open; returns how many there were.
  static int close_message_boxes() {
    int count = 0;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = g_list_model_get_n_items(toplevels); i-- > 0;) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
      if (g_type_name(G_OBJECT_TYPE(window)) == std::string("AdwMessageDialog")) {
        ++count;
        gtk_window_destroy(window);
      }
      g_object_unref(window);
    }
    return count;
  }

  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
};

}  // namespace orvandel::tests
