#include "interface/business/subscribe_analytics.hpp"

#include <clocale>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/business/web_client.hpp"
#include "tests/interface/business/web_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace orvandel::interface::business::subscribe_analytics_test {
namespace {

using vossa::foundation::LoggingService;
using vossa::foundation::Services;

TEST(Analytics, BodyIsOneCompactEventWithThePageAndPlatform) {
  std::string body = SubscribeAnalytics::build_body("client-1", "app_startup", "/timeline", "timeline");
  std::string expected = R"({"client_id":"client-1","events":[{"name":"app_startup","params":{"url":"/timeline",)"
                         R"("title":"timeline","platform":")" +
                         SubscribeAnalytics::platform() + R"(","language":")" + SubscribeAnalytics::language() +
                         R"("}}]})";
  EXPECT_EQ(body, expected);
  EXPECT_FALSE(SubscribeAnalytics::platform().empty());
  // "C.UTF-8" is cut before its codeset.
  EXPECT_EQ(SubscribeAnalytics::language().find('.'), std::string::npos);
}

TEST(Analytics, ProxyAddressCarriesCredentialsOnlyWhenBothAreGiven) {
  EXPECT_EQ(WebClient::proxy_url(true, 0, "proxy", 3128, "ann", ""), "http://proxy:3128/");
  EXPECT_EQ(WebClient::proxy_url(true, 1, "proxy", 1080, "ann", "p@ss"), "socks://ann:p%40ss@proxy:1080/");
  EXPECT_EQ(WebClient::proxy_url(false, 0, "proxy", 3128, "", ""), "");
}

class AnalyticsReport : public ::testing::Test {
protected:
  void SetUp() override {
    m_logs = m_folder.path();
    Services::initialize();
    Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
    LoggingService::initialize("Analytics", vossa::contracts::log::LogLevel::DEBUG, m_logs, 1048576);
  }
  void TearDown() override { LoggingService::shutdown(); }

  std::string logged() {
    std::string all;
    Glib::Dir dir(m_logs);
    for (const auto& name : dir) all += Glib::file_get_contents(Glib::build_filename(m_logs, name));
    return all;
  }

  bool send(const SubscribeAnalytics::Config& config) {
    bool done = false, accepted = false;
    SubscribeAnalytics::report(config, "app_message", "/message", "message", [&](bool ok) {
      accepted = ok;
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }));
    return accepted;
  }

  tests::LocalWebServer m_web;
  tests::TempFolder m_folder{"orvandel-analytics"};
  std::string m_logs;
};

TEST_F(AnalyticsReport, PostsTheEventAndNoLogLineCarriesTheSecret) {
  m_web.answer("/mp/collect", 204, "");
  SubscribeAnalytics::Config config{true, m_web.base_url() + "/mp/collect", "G-TEST000001", "s3cr3t_value_Zk", "id-7"};
  EXPECT_TRUE(send(config));
  ASSERT_EQ(m_web.requests().size(), 1u);
  const auto& request = m_web.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.query, "measurement_id=G-TEST000001&api_secret=s3cr3t_value_Zk");
  EXPECT_EQ(request.content_type, "application/json");
  EXPECT_EQ(request.body, SubscribeAnalytics::build_body("id-7", "app_message", "/message", "message"));

  m_web.answer("/mp/collect", 400, "");
  EXPECT_FALSE(send(config));
  LoggingService::shutdown();
  std::string log = logged();
  EXPECT_NE(log.find("api_secret=***"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to report analytics(v4) data: 400"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cr3t_value_Zk"), std::string::npos) << log;
}

TEST_F(AnalyticsReport, NothingIsSentWhenTheUserHasNotTurnedEventsOn) {
  SubscribeAnalytics::Config config{false, m_web.base_url() + "/mp/collect", "G-TEST000001", "secret", "id"};
  SubscribeAnalytics::report(config, "app_startup", "/timeline", "timeline");
  // The application's own settings start with usage events off.
  SubscribeAnalytics::report("app_startup", "/timeline", "timeline");
  tests::settle();
  // Time for a report to reach the server, which none must.
  tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(m_web.requests().empty());
}

}  // namespace
}  // namespace orvandel::interface::business::subscribe_analytics_test
