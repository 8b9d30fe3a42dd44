/*
 * Checks the connection text built from a Server profile and the parser that reads such text back.
 * ConnectionString writes either the MySQL form or a shorter generic one, and ConnectionText
 * splits a text into named members. The first test compares whole texts, so the order of the
 * members counts as well. The second sends awkward values through both classes and expects them
 * back unchanged, which works only while the quoting of one matches the unquoting of the other.
 */
#include "vossa/supports/database/connection_string.hpp"

#include <gtest/gtest.h>

#include "marnel/setting/server.hpp"
#include "qandro/supports/connection_text.hpp"

namespace connection_string_test {
namespace {

using orvandel::model::setting::Server;
using orvandel::providers::supports::ConnectionText;
using orvandel::vossa::supports::database::ConnectionString;

// Gives a fresh profile on each call, so what one case changes does not reach the next.
std::shared_ptr<Server> profile() {
  auto server = Server::create();
  server->set_driver("mysql");
  server->set_host("127.0.0.1");
  server->set_initial("shop");
  server->set_port(13306);
  server->set_username("app");
  server->set_password("");
  return server;
}

TEST(ConnectionString, WritesTheMembersOfEachForm) {
  struct Case {
    const char* name;
    std::function<void(Server&)> change;
    // Chooses the builder: true for build_mysql(), false for build_generic().
    bool mysql;
    std::string text;
  };
  // Turning SSL on adds five members whether or not files are set. From the options only the three
  // time-outs are taken, in either letter case and split at commas, semicolons or spaces; a value
  // of -1, 1x or nothing is dropped. The generic form names the login UID and PWD and has no
  // CHARSET, SSL or INTERACTIVE members.
  const Case cases[] = {
      {"mysql", [](Server&) {}, true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;"},
      {"ssl", [](Server& s) { s.set_ssl_using(true); }, true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;"
       "SSLCA=;SSLCERT=;SSLKEY=;SSLCIPHER=;SSLVERIFY=1;INTERACTIVE=1;"},
      {"ssl files",
       [](Server& s) {
         s.set_ssl_using(true);
         s.set_ssl_ca_file("/etc/ca.pem");
         s.set_ssl_cert_file("c.pem");
         s.set_ssl_key_file("k.pem");
         s.set_ssl_password("pass");
       },
       true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;"
       "SSLCA=/etc/ca.pem;SSLCERT=c.pem;SSLKEY=k.pem;SSLCIPHER=pass;SSLVERIFY=1;INTERACTIVE=1;"},
      {"no database", [](Server& s) { s.set_initial(""); }, true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;"},
      {"port 0", [](Server& s) { s.set_port(0); }, true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=0;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;"},
      {"tunnel end",
       [](Server& s) {
         s.set_host("127.0.0.1");
         // The port is written as it stands in the profile, here 23306.
         s.set_port(13306 + 10000);
       },
       true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=23306;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;"},
      // The time-outs a profile's options set, and nothing else of them.
      {"time-outs", [](Server& s) { s.set_options("read_timeout=30, WRITE_TIMEOUT=5;CONNECT_TIMEOUT=2"); }, true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;"
       "READ_TIMEOUT=30;WRITE_TIMEOUT=5;CONNECT_TIMEOUT=2;INTERACTIVE=1;"},
      {"odd options",
       [](Server& s) { s.set_options("ENCRYPTED=true,READ_TIMEOUT=-1 READ_TIMEOUT=1x;READ_TIMEOUT=;PASSWORD=a"); },
       true,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;"},
      {"generic", [](Server&) {}, false, "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;UID=app;PWD=;"},
      {"generic ignores ssl", [](Server& s) { s.set_ssl_using(true); }, false,
       "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;UID=app;PWD=;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = profile();
    c.change(*server);
    EXPECT_EQ(c.mysql ? ConnectionString::build_mysql(*server) : ConnectionString::build_generic(*server), c.text);
  }
}

TEST(ConnectionString, HostileValuesCannotAddOrEndMembers) {
  struct Case {
    std::string password;
    std::string written;
  };
  // A value with a semicolon, an equals sign or a brace is put in braces, and a closing brace
  // inside is doubled: a}b becomes {a}}b}. An opening brace stays single. Other characters, such
  // as spaces and @, need no braces.
  const Case cases[] = {
      {"x;DATABASE=mysql", "{x;DATABASE=mysql}"},
      {"a}b", "{a}}b}"},
      {"}", "{}}}"},
      {"{", "{{}"},
      {"=", "{=}"},
      {"}};INTERACTIVE=0;{", "{}}}};INTERACTIVE=0;{}"},
      {"plain p@ss word!", "plain p@ss word!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(ConnectionString::quote_value(c.password), c.written);
    auto server = profile();
    server->set_password(c.password);
    server->set_username(c.password);
    // DRIVER comes first in the text and the parser keeps the first of two equal names, so if this
    // value ended early, its USER=root would win over the real user below.
    server->set_driver("my}sql;USER=root");
    auto text = ConnectionString::build_mysql(*server);
    auto members = ConnectionText::parse(text);
    EXPECT_EQ(members.get("PASSWORD"), c.password);
    EXPECT_EQ(members.get("USER"), c.password);
    EXPECT_EQ(members.get("DRIVER"), "my}sql;USER=root");
    EXPECT_EQ(members.get("DATABASE"), "shop");
    EXPECT_EQ(members.get("INTERACTIVE"), "1");
    // DRIVER, SERVER, DATABASE, PORT, USER, PASSWORD, CHARSET and INTERACTIVE; a value that broke
    // out of its member would change the count.
    EXPECT_EQ(members.get_members().size(), 8u);
  }
}

TEST(ConnectionText, ReadsMembersAsWritten) {
  // Inside the braces the semicolon is plain text, the first two closing braces stand for one and
  // the third ends the value, which gives a;b}. TAIL shows that the last member needs no
  // semicolon.
  auto members = ConnectionText::parse("server=h;PORT=1;PASSWORD={a;b}}};PORT=2;EMPTY=;TAIL=x");
  EXPECT_EQ(members.get("SERVER"), "h");
  EXPECT_EQ(members.get("port"), "1");  // the first of two wins
  EXPECT_EQ(members.get("PASSWORD"), "a;b}");
  EXPECT_EQ(members.get("EMPTY"), "");
  EXPECT_EQ(members.get("TAIL"), "x");
  // A missing member tests false, unlike EMPTY, which is present with an empty value.
  EXPECT_FALSE(members.get("USER"));
  // An unclosed brace takes the rest of the text.
  EXPECT_EQ(ConnectionText::parse("PASSWORD={abc;USER=x").get("PASSWORD"), "abc;USER=x");
}

}  // namespace
}  // namespace connection_string_test
