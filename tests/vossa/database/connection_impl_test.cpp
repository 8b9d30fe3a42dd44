#include "vossa/supports/database/connection_impl.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/setting/network_setting.hpp"
#include "qandro/contracts/iprovider.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iformattable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace connection_impl_test {
namespace {

using orvandel::model::data::TableModel;
using orvandel::model::data::ValuePtr;
using orvandel::model::setting::NetworkSetting;
using orvandel::providers::contracts::IDataReader;
using orvandel::providers::contracts::StatementResult;
using orvandel::tests::iterate_until;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::contracts::database::IConnection;
using orvandel::vossa::contracts::database::IFormattable;
using orvandel::vossa::supports::database::ConnectionImpl;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

// A provider that answers at once, counts how many of its calls run at the same time, and fails
// with a chosen error when asked to.
class FakeProvider : public orvandel::providers::contracts::IProvider {
public:
  void open(const orvandel::model::setting::Server&, const std::string& text) override {
    enter();
    m_text = text;
    m_open = true;
  }
  bool get_is_opened() const override { return m_open; }
  void close() override { m_open = false; }
  int transaction() override { return enter(), 1; }
  void commit() override { enter(); }
  void rollback() override { enter(); }
  std::int64_t execute_affect(const std::string&, int) override { return enter(), 1; }
  Glib::RefPtr<TableModel> execute_model(const std::string&, int) override { return enter(), TableModel::create(); }
  ValuePtr execute_scalar(const std::string& sql, int) override {
    enter();
    return std::make_shared<orvandel::model::data::ValueString>(sql);
  }
  std::shared_ptr<IDataReader> execute_reader(const std::string&) override { return enter(), nullptr; }
  std::vector<StatementResult> execute_statements(const std::string&, int) override {
    enter();
    return {};
  }
  std::string escape_string(std::string_view text) const override { return "<" + std::string(text) + ">"; }
  unsigned long get_thread_id() const override { return m_open ? 1 : 0; }
  void cancel() override {}

  std::function<void()> failure;
  std::atomic<int> most{0};
  std::string m_text;

private:
  struct Inside {
    explicit Inside(std::atomic<int>& count) : count(count) { ++count; }
    ~Inside() { --count; }
    std::atomic<int>& count;
  };
  void enter() {
    Inside inside(m_inside);
    most = std::max(most.load(), m_inside.load());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (failure) failure();
  }

  std::atomic<bool> m_open{false};
  std::atomic<int> m_inside{0};
};

class RecordingFormatter : public IFormattable {
public:
  void option(const std::string& name, const std::string& value) override { options.emplace_back(name, value); }
  std::string beautify(const std::string& statements) const override { return statements; }
  std::string minify(const std::string& statements) const override { return statements; }
  std::vector<std::pair<std::string, std::string>> options;
};

class FakeConnection : public ConnectionImpl {
public:
  static std::shared_ptr<FakeConnection> create() {
    auto provider = std::make_shared<FakeProvider>();
    auto connection = std::shared_ptr<FakeConnection>(new FakeConnection(provider));
    connection->m_fake = provider;
    return connection;
  }
  FakeProvider& fake() { return *m_fake; }
  int formatters_made = 0;

protected:
  using ConnectionImpl::ConnectionImpl;
  std::shared_ptr<IFormattable> create_formatter() override {
    ++formatters_made;
    return std::make_shared<RecordingFormatter>();
  }

private:
  std::shared_ptr<FakeProvider> m_fake;
};

// Counts the critical messages of the core library while it lives.
class CriticalCount {
public:
  CriticalCount() {
    m_handler = g_log_set_handler(
        "vossa", G_LOG_LEVEL_CRITICAL,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
          static_cast<CriticalCount*>(data)->messages.push_back(message);
        },
        this);
  }
  ~CriticalCount() { g_log_remove_handler("vossa", m_handler); }
  std::vector<std::string> messages;

private:
  guint m_handler;
};

class ConnectionImplTest : public testing::Test {
protected:
  void open() {
    m_connection->open(orvandel::tests::test_profile({"db", 3306, "u", "p"}, "shop", m_log.uuid()), nullptr);
  }

  ServerLog m_log;
  std::shared_ptr<FakeConnection> m_connection = FakeConnection::create();
};

TEST_F(ConnectionImplTest, MakesTheFormatterOnceWithItsTwoOptions) {
  auto first = m_connection->formatter();
  EXPECT_EQ(m_connection->formatter(), first);
  EXPECT_EQ(m_connection->formatters_made, 1);
  const auto& options = std::dynamic_pointer_cast<RecordingFormatter>(first)->options;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LINE_START",
       "SELECT,FROM,WHERE,SET,ORDER BY,GROUP BY,LIMIT,DROP,VALUES,UPDATE,HAVING,ADD,AFTER,ALTER TABLE,DELETE "
       "FROM,UNION ALL,UNION,EXCEPT,INTERSECT"},
      {"LINE_BREAK", "LEFT OUTER JOIN,RIGHT OUTER JOIN,LEFT JOIN,RIGHT JOIN,OUTER JOIN,INNER JOIN,JOIN,XOR,OR,AND"},
  };
  EXPECT_EQ(options, expected);
  // The real connection's formatter is the shared one, made once too.
  auto mysql = MySQLConnection::create();
  EXPECT_EQ(mysql->formatter(), mysql->formatter());
  EXPECT_EQ(mysql->formatter()->minify("SELECT   1"), "SELECT 1");
}

TEST_F(ConnectionImplTest, ProviderCallsNeverOverlap) {
  open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < 40; ++i) {
        m_connection->execute_no_query("DO 1");
        m_connection->execute_as_scalar("SELECT 1");
        m_connection->execute_as_model("SELECT 1");
        m_connection->execute("DO 1");
        m_connection->transaction();
        m_connection->commit();
      }
    });
  int done = 0;
  for (int i = 0; i < 20; ++i)
    m_connection->execute_as_model_async("SELECT 1", [&](const auto& result) {
      m_connection->execute_as_model_finish(result);
      ++done;
    });
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(iterate_until([&] { return done == 20; }));
  EXPECT_EQ(m_connection->fake().most.load(), 1);
}

TEST_F(ConnectionImplTest, AFailureIsNeverReportedAsASuccess) {
  open();
  const GQuark domain = g_quark_from_static_string("default");
  struct Case {
    const char* name;
    std::function<void()> failure;
    GQuark sync_domain;
    int code;
    bool same_message;
  };
  const std::vector<Case> cases = {
      {"server error", [&] { throw Glib::Error(domain, 1146, "no such table"); }, domain, 1146, true},
      {"code 0", [&] { throw Glib::Error(domain, 0, "no code"); }, domain, -1, true},
      {"empty message", [&] { throw Glib::Error(domain, 2013, ""); }, domain, 2013, false},
      {"other domain", [] { throw Glib::Error(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "io"); }, G_IO_ERROR,
       G_IO_ERROR_NOT_FOUND, true},
      {"not a Glib::Error", [] { throw std::runtime_error("out of memory"); }, domain, -1, true},
  };
  for (const auto& c : cases) {
    m_connection->fake().failure = c.failure;
    std::string original;
    try {
      c.failure();
    } catch (const std::exception& error) {
      original = error.what();
    }
    try {
      m_connection->execute_as_scalar("SELECT 1");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.domain(), c.sync_domain) << c.name;
      EXPECT_EQ(error.code(), c.code) << c.name;
      EXPECT_STRNE(error.what(), "") << c.name;
      if (c.same_message) {
        EXPECT_EQ(std::string(error.what()), original) << c.name;
      }
    }
    std::shared_ptr<orvandel::vossa::foundation::AsyncResult<ValuePtr>> result;
    m_connection->execute_as_scalar_async("SELECT 1", [&](const auto& r) { result = r; });
    ASSERT_TRUE(iterate_until([&] { return result != nullptr; }));
    try {
      m_connection->execute_as_scalar_finish(result);
      ADD_FAILURE() << c.name << ": no asynchronous error";
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.domain(), domain) << c.name;
      EXPECT_EQ(error.code(), c.code) << c.name;
      EXPECT_STRNE(error.what(), "") << c.name;
    }
  }
}

TEST_F(ConnectionImplTest, StatusSignalsAndTheLockFollowTheConnectionsLife) {
  std::vector<std::string> notified;
  m_connection->signal_notify().connect([&](const std::string& name) { notified.push_back(name); });
  int opened = 0, closed = 0;
  m_connection->signal_opened().connect([&](IConnection&) { ++opened; });
  m_connection->signal_closed().connect([&](IConnection& connection) {
    ++closed;
    // A handler runs under the lock and may use the connection again from its thread.
    connection.execute_no_query("DO 1");
  });

  EXPECT_EQ(m_connection->get_status(), DBStatus::Unknown);
  m_connection->set_status(DBStatus::Opened);
  m_connection->set_status(DBStatus::Opened);
  EXPECT_EQ(notified, std::vector<std::string>{"status"});
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(m_connection->get_provider()->get_is_opened());

  {
    CriticalCount criticals;
    m_connection->close();
    EXPECT_EQ(m_connection->transaction(), 0);
    ASSERT_EQ(criticals.messages.size(), 2u);
    EXPECT_NE(criticals.messages[0].find("m_connection.is_opened"), std::string::npos);
  }
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Opened);

  open();
  EXPECT_EQ(opened, 1);
  m_connection->close();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Closed);
  {
    CriticalCount criticals;
    m_connection->close();
    EXPECT_EQ(criticals.messages.size(), 1u);
  }
  EXPECT_EQ(closed, 1);
}

TEST_F(ConnectionImplTest, LogsEveryStatementWithItsSecretsMasked) {
  open();
  // Without a statement of its dialect the connection opens with the generic text.
  EXPECT_EQ(m_connection->fake().m_text, "DRIVER={mysql};SERVER=db;DATABASE=shop;PORT=3306;UID=u;PWD=p;");
  m_connection->execute_no_query("CREATE USER 'u'@'%' IDENTIFIED BY 'it''s secret'");
  m_connection->execute_as_scalar("SELECT 1");
  const auto lines = m_log.messages();
  const std::vector<std::string> expected = {"SQL: CREATE USER 'u'@'%' IDENTIFIED BY '***'", "affected rows: 1",
                                             "SQL: SELECT 1", "affected rows: 1"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), expected);
  for (const auto& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(ConnectionImplTest, EscapesThroughTheProviderWhateverHoldsTheLock) {
  // The provider keeps the session's mode itself: open or not, busy or not, it escapes.
  EXPECT_EQ(m_connection->escape_string("it's"), "<it's>");
  open();
  EXPECT_EQ(m_connection->escape_string("it's"), "<it's>");
  std::string appended = "x";
  m_connection->append_escaped(appended, "it's");
  EXPECT_EQ(appended, "x<it's>");
  // A provider call holds the lock on one thread while another thread escapes.
  std::string escaped;
  m_connection->fake().failure = [&] {
    std::thread other([&] { escaped = m_connection->escape_string("a\\b"); });
    other.join();
  };
  m_connection->transaction();
  m_connection->fake().failure = nullptr;
  EXPECT_EQ(escaped, "<a\\b>");
  m_connection->close();
  EXPECT_EQ(m_connection->escape_string("a\\b"), "<a\\b>");
}

TEST_F(ConnectionImplTest, TheHttpSessionGoesThroughTheProxyWithEscapedCredentials) {
  auto network = NetworkSetting::create();
  EXPECT_EQ(ConnectionImpl::build_proxy_url(*network), "");
  network->set_proxy_using(true);
  network->set_proxy_host("proxy.lan");
  network->set_proxy_port(3128);
  EXPECT_EQ(ConnectionImpl::build_proxy_url(*network), "http://proxy.lan:3128/");
  network->set_proxy_username("ann");
  EXPECT_EQ(ConnectionImpl::build_proxy_url(*network), "http://proxy.lan:3128/");
  network->set_proxy_password("p@ss:w/rd");
  network->set_proxy_type(1);
  network->set_proxy_username("ann@corp");
  EXPECT_EQ(ConnectionImpl::build_proxy_url(*network), "socks://ann%40corp:p%40ss%3Aw%2Frd@proxy.lan:3128/");
  network->set_proxy_host("fd00::1");
  EXPECT_EQ(ConnectionImpl::build_proxy_url(*network), "socks://ann%40corp:p%40ss%3Aw%2Frd@[fd00::1]:3128/");

  m_connection->open(orvandel::tests::test_profile({"db", 3306, "u", "p"}, "", m_log.uuid()), network);
  SoupSession* session = m_connection->session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(m_connection->session(), session);
  GProxyResolver* resolver = nullptr;
  g_object_get(session, "proxy-resolver", &resolver, nullptr);
  ASSERT_NE(resolver, nullptr);
  gchar** proxies = g_proxy_resolver_lookup(resolver, "https://example.com/", nullptr, nullptr);
  ASSERT_NE(proxies, nullptr);
  // The resolver tries the SOCKS versions from 5 down.
  EXPECT_STREQ(proxies[0], "socks5://ann%40corp:p%40ss%3Aw%2Frd@[fd00::1]:3128/");
  g_strfreev(proxies);
  g_object_unref(resolver);
}

TEST(MySQLConnection, ReadsTheVersionNumbers) {
  struct Case {
    std::string text;
    bool read;
    unsigned major, minor;
  };
  const std::vector<Case> cases = {
      {"8.0.36", true, 8, 0}, {"5.7.44-log", true, 5, 7}, {"10.11.6-MariaDB-0+deb12u1", true, 10, 11},
      {"9", true, 9, 0},      {"beta", false, 77, 78},
  };
  for (const auto& c : cases) {
    unsigned major = 77, minor = 78;
    EXPECT_EQ(MySQLConnection::parse_version(c.text, major, minor), c.read) << c.text;
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
  }
}

}  // namespace
}  // namespace connection_impl_test
