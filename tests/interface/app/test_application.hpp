#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glibmm/main.h>

#include "interface/app/o_application.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::tests {

// The whole process works in a home folder of its own, set before anything reads the environment.
inline const TempFolder test_home_folder("orvandel-home");
inline const std::string test_home = [] {
  const std::string& home = test_home_folder.path();
  g_setenv("HOME", home.c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), TRUE);
  return home;
}();

// An application that runs in the test and hands the running window to the test body.
class TestApplication : public interface::app::OApplication {
public:
  explicit TestApplication(std::function<void(TestApplication&)> body) : m_body(std::move(body)) {
    set_flags(Gio::Application::Flags::NON_UNIQUE);
  }
  static Glib::RefPtr<TestApplication> create(std::function<void(TestApplication&)> body) {
    return Glib::make_refptr_for_instance(new TestApplication(std::move(body)));
  }

protected:
  void on_activate() override {
    OApplication::on_activate();
    // Runs after activation returns, inside the application's own main loop.
    Glib::signal_idle().connect_once([this] {
      hold();
      m_body(*this);
      // A failed check must not leave the application running.
      if (auto* window = get_workbench(); window && window->get_visible()) window->hide();
      release();
    });
  }

private:
  std::function<void(TestApplication&)> m_body;
};

// A profile of the test server among the saved ones, its password stored encrypted.
inline std::shared_ptr<model::setting::Server> saved_profile(const std::string& title, const ServerAccount& account) {
  auto server = model::setting::Server::create_with_provider("MySQL");
  server->set_title(title);
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(account.port));
  server->set_username(account.user);
  server->set_password(account.password);
  vossa::helpers::PasswordHelper::encrypt_password(*server);
  interface::helpers::ServiceHelper::servers()->append(server, "", "");
  return server;
}

}  // namespace orvandel::tests
