/*
 * Exercises the MySQL provider when things go wrong around it: a session that changes its escaping
 * rules, a close while another thread reads, a server that stays silent and a connection killed
 * from outside. The fixture supplies the account and database, and each test opens a provider of
 * its own from a connection text. Failures must arrive as a Glib::Error within bounded time, and
 * get_is_opened must then tell the truth.
 */
#include "qandro/supports/mysql_provider.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "marnel/setting/server.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "tests/support/server_fixture.hpp"
#include "vossa/supports/database/connection_string.hpp"

namespace mysql_provider_faults_server_test {
namespace {

using orvandel::model::setting::Server;
using orvandel::providers::supports::MySQLProvider;
using orvandel::vossa::supports::database::ConnectionString;
using Clock = std::chrono::steady_clock;

class ProviderFaults : public orvandel::tests::ServerTest {
protected:
  std::string text() const {
    auto server = Server::create();
    server->set_driver("mysql");
    server->set_host(account().host);
    server->set_port(static_cast<std::uint16_t>(account().port));
    server->set_username(account().user);
    server->set_password(account().password);
    server->set_initial(database());
    return ConnectionString::build_mysql(*server);
  }
  std::shared_ptr<MySQLProvider> open() const {
    auto provider = MySQLProvider::create();
    // The server profile is blank here, so host, account and database all have to come from the
    // connection text.
    provider->open(*Server::create(), text());
    return provider;
  }
};

// A TCP listener on 127.0.0.1 that accepts connections and never says a word.
class SilentListener {
public:
  SilentListener() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed struct, so the system picks a free one and getsockname
    // below reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // accept is never called: the kernel completes the handshakes of the backlog itself, so a
    // client connects and then waits for a greeting that does not come.
    listen(m_fd, 8);
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~SilentListener() { close(m_fd); }
  unsigned port() const { return m_port; }

private:
  int m_fd = -1;
  unsigned m_port = 0;
};

TEST_F(ProviderFaults, EscapesByTheModeTheServerLastReportedFromAnyThread) {
  auto provider = open();
  EXPECT_EQ(provider->escape_string("a'b\\c\n"), "a\\'b\\\\c\\n");
  // After this the same text gets its quote doubled, while the backslash and the newline stay as
  // they are, since a backslash no longer escapes anything.
  provider->execute_affect("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  EXPECT_EQ(provider->escape_string("a'b\\c\n"), "a''b\\c\n");

  // While a statement runs on another thread the rules stay the session's.
  auto running = std::async(std::launch::async, [&] { provider->execute_affect("DO SLEEP(0.5)"); });
  // Gives the other thread time to be inside the half-second sleep before the escape below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string value = "it's \\' a trap";
  EXPECT_EQ(provider->escape_string(value), "it''s \\'' a trap");
  running.get();
  provider->execute_affect("CREATE TABLE t (s TEXT)");
  provider->execute_affect("INSERT INTO t VALUES ('" + provider->escape_string(value) + "')");
  EXPECT_EQ(provider->execute_scalar("SELECT s FROM t")->to_string(), value);

  // A multi-byte character set never has a trailing byte split off a character.
  provider->execute_affect("SET SESSION sql_mode = DEFAULT");
  // The three bytes form one character and stay as they are; only the quote after them gains a
  // backslash.
  EXPECT_EQ(provider->escape_string("\xe2\x80\x99'"), "\xe2\x80\x99\\'");
  // The last mode stays after a close.
  provider->execute_affect("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  provider->close();
  EXPECT_EQ(provider->escape_string("'"), "''");
}

TEST_F(ProviderFaults, AReaderOnAnotherThreadGetsAnErrorWhenTheProviderCloses) {
  auto provider = open();
  auto reader = provider->execute_reader("SELECT seq, REPEAT('x', 200) FROM seq_1_to_5000000");
  // Written by the reading thread and polled by this one, hence atomic.
  std::atomic<long> rows{0};
  auto reading = std::async(std::launch::async, [&]() -> std::string {
    try {
      while (reader->read()) {
        reader->get_text(1);
        ++rows;
      }
      return "ended without an error";
    } catch (const Glib::Error& error) {
      return error.what();
    }
  });
  while (rows < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // By now at least 1000 rows have arrived, so the close falls in the middle of the stream. The
  // reader must then throw rather than report a normal end, which the lambda would return as
  // another text.
  provider->close();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the reader hangs";
  EXPECT_NE(reading.get().find("closed while the data reader"), std::string::npos);
  EXPECT_LT(rows.load(), 5000000);
  EXPECT_FALSE(provider->get_is_opened());
  reader.reset();

  // The same provider opens again and works.
  provider->open(*Server::create(), text());
  EXPECT_EQ(provider->execute_scalar("SELECT 3")->to_string(), "3");
}

TEST_F(ProviderFaults, AServerThatNeverAnswersFailsTheOpenInBoundedTime) {
  EXPECT_EQ(MySQLProvider::DEFAULT_CONNECT_TIMEOUT, 15u);
  EXPECT_EQ(MySQLProvider::DEFAULT_READ_TIMEOUT, 0u);  // a long statement is never cut
  SilentListener silent;
  auto provider = MySQLProvider::create();
  const std::string text =
      "SERVER=127.0.0.1;PORT=" + std::to_string(silent.port()) + ";USER=u;PASSWORD=p;CONNECT_TIMEOUT=1;";
  const auto start = Clock::now();
  EXPECT_THROW(provider->open(*Server::create(), text), Glib::Error);
  // The connection text asks for a limit of one second; five leaves room for a slow machine.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(provider->get_is_opened());
}

TEST_F(ProviderFaults, AKilledConnectionReadsAsClosed) {
  auto provider = open();
  const std::string id = provider->execute_scalar("SELECT CONNECTION_ID()")->to_string();
  // Runs outside the provider's connection, which has to notice the loss when its next statement
  // fails and count as closed from then on.
  sql("KILL CONNECTION " + id);
  EXPECT_THROW(provider->execute_scalar("SELECT 1"), Glib::Error);
  EXPECT_FALSE(provider->get_is_opened());
}

}  // namespace
}  // namespace mysql_provider_faults_server_test
