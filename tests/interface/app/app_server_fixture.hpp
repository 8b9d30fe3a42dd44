#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "interface/repository/repository_pane.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace orvandel::tests {

// The running application on the test server and a database of the test's own, made in SetUp with
// what database_sql() puts in it and dropped in TearDown; the application keeps its files in a
// scratch folder.
class AppServerTest : public GuiTest {
protected:
  // `prefix` ("ot_keys") and the process id name the database.
  explicit AppServerTest(const std::string& prefix) : m_db(prefix + "_" + std::to_string(getpid())) {}

  // The statements run in the new database.
  virtual std::string database_sql() const { return ""; }

  void SetUp() override {
    GuiTest::SetUp();
    auto account = test_server_account();
    ASSERT_TRUE(account) << no_server_message;
    m_account = *account;
    ASSERT_TRUE(run_client(m_account, "",
                           "DROP DATABASE IF EXISTS `" + m_db + "`; CREATE DATABASE `" + m_db + "`; USE `" + m_db +
                               "`; " + database_sql())
                    .ok);
    m_install = std::make_unique<TempFolder>("orvandel-install");
  }
  void TearDown() override {
    if (!m_account.host.empty()) run_client(m_account, "", "DROP DATABASE IF EXISTS `" + m_db + "`");
    GuiTest::TearDown();
  }

  int run(std::function<void(TestApplication&)> body) {
    auto application = TestApplication::create(std::move(body));
    application->set_app_home(m_install->path());
    return application->run(0, nullptr);
  }

  // The workspace of the test's database, opened from a saved profile titled `title` in the running
  // application, the window `width` by `height`, its tree settled and the window holding the
  // display's keyboard; null when it did not get there.
  interface::workspace::Workspace* open_workspace(interface::workbench::Workbench& window, const std::string& title,
                                                  int width, int height) {
    auto server = saved_profile(title, m_account);
    server->set_initial(m_db);
    bool opened = false;
    window.get_starter()->open_server(server, false, [&] { opened = true; });
    if (!iterate_until([&] { return opened && window.get_workspace(); }, std::chrono::seconds(20))) return nullptr;
    window.set_default_size(width, height);
    auto* workspace = window.get_open_workspaces().back();
    auto& pane = workspace->get_repository_pane();
    if (!iterate_until([&] { return pane.tree_list_locate(nullptr, m_db, false) && !pane.is_loading(); },
                       std::chrono::seconds(20)))
      return nullptr;
    return focus_window(GTK_WIDGET(window.gobj())) ? workspace : nullptr;
  }

  ServerAccount m_account;
  const std::string m_db;
  std::unique_ptr<TempFolder> m_install;
};

}  // namespace orvandel::tests
