// An exception other than the connection's own errors, thrown on the completion thread while it reads
// the catalogue, is shown in the error box as one that leaves a handler on the main loop, and the
// program goes on: the thread ends, the next action runs.
#include <stdexcept>
#include <string>
#include <vector>

#include <adwaita.h>
#include <glibmm/main.h>

#include "interface/intellisense/collector_thread.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::intellisense::collector_failure_gui_test {
namespace {

// A connection that says it is open on a MariaDB server and fails every catalogue read with a
// standard exception, as a fault of the program (not of the server) would.
class FailingConnection : public vossa::supports::database::mysql::MySQLConnection {
public:
  static std::shared_ptr<FailingConnection> make() {
    auto connection = std::shared_ptr<FailingConnection>(new FailingConnection());
    connection->m_server = model::setting::Server::create_with_provider("MySQL");
    connection->m_server->set_uuid("collector-failure");
    return connection;
  }
  std::shared_ptr<model::setting::Server> get_server() const override { return m_server; }
  vossa::contracts::database::DBStatus get_status() const override {
    return vossa::contracts::database::DBStatus::Opened;
  }
  std::string get_version() const override { return "10.11.6-MariaDB"; }
  Rows execute_as_model(const std::string&, int = 0) override { throw std::out_of_range("vector::_M_range_check"); }

private:
  std::shared_ptr<model::setting::Server> m_server;
};

class CollectorFailure : public tests::GuiTest {};

TEST_F(CollectorFailure, AStandardExceptionOnTheCompletionThreadIsShownAndTheProgramGoesOn) {
  std::vector<std::string> criticals;
  const guint handler = g_log_set_handler(
      "zerith", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(message);
      },
      &criticals);
  auto connection = FailingConnection::make();
  auto& threads = CollectorThread::get_singleton();
  threads.start(connection, "", 0);
  GtkWidget* box = nullptr;
  const bool shown = tests::iterate_until([&] { return (box = tests::shown_message_box()) != nullptr; });
  g_log_remove_handler("zerith", handler);
  ASSERT_TRUE(shown);
  EXPECT_EQ(criticals, std::vector<std::string>{"a signal handler failed: vector::_M_range_check"});
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(box)), "The last action could not be completed");
  EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(box)), "vector::_M_range_check");
  gtk_window_destroy(GTK_WINDOW(box));

  // The thread has ended; stopping it joins at once and clears the dictionary, and the main loop
  // still runs what comes next.
  threads.stop("collector-failure", true);
  EXPECT_FALSE(threads.is_running("collector-failure"));
  EXPECT_FALSE(DataHostManager::get_singleton().get_datahost("collector-failure"));
  bool ran = false;
  Glib::signal_idle().connect_once([&] { ran = true; });
  EXPECT_TRUE(tests::iterate_until([&] { return ran; }));
}

}  // namespace
}  // namespace orvandel::interface::intellisense::collector_failure_gui_test
