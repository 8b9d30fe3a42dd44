/*
 * Runs encryption and decryption in place on server profiles and network settings, and checks the
 * password generator. The key and salt texts are static state of the helper, so the fixture sets
 * them before each of its tests and resets them afterwards. It also starts logging into a scratch
 * folder, which lets tests read what a failed decryption reports. Most checks follow a save and
 * load cycle: fill a model, encrypt it, compare the stored texts, decrypt it and compare with the
 * start.
 */
#include "vossa/helpers/password_helper.hpp"

#include <set>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "marnel/setting/network_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace orvandel::vossa::helpers::password_helper_test {
namespace {

using model::setting::Server;

// These must match the model's property names exactly. A property whose name is not listed here is
// expected to come through encryption unchanged.
const std::set<std::string> SECRETS = {"password", "ssh-password", "ssl-password", "http-password"};

class PasswordHelperTest : public testing::Test {
protected:
  void SetUp() override {
    use("orvandel", "workstation-01");
    foundation::Services::initialize();
    foundation::Services::register_type<contracts::log::ILogManager, supports::log::LogManager>();
    foundation::LoggingService::initialize("PasswordTest", contracts::log::LogLevel::PLAIN, m_logs.path(), 1048576);
  }
  // Logging stops while m_logs still exists, since members are destroyed only after TearDown. The
  // empty texts then bring back the default key texts, so no test leaves its own to the next.
  void TearDown() override {
    foundation::LoggingService::shutdown();
    use("", "");
  }
  std::string log() const { return m_logs.read("PasswordTest-000.log"); }
  // Both texts have to agree between encryption and decryption. Changing either one in between
  // stands for another user or another computer.
  static void use(const std::string& user, const std::string& host) {
    PasswordHelper::set_key_text(user);
    PasswordHelper::set_salt_text(host);
  }

  // Each secret gets its own suffix, so a value that ends up in the wrong field fails the
  // comparison.
  static std::shared_ptr<Server> profile(const std::string& secret) {
    auto server = Server::create_with_provider("MySQL");
    server->set_title("Shop");
    server->set_username("root");
    server->set_password(secret);
    server->set_ssh_password(secret + "-ssh");
    server->set_ssl_password(secret + "-ssl");
    server->set_http_password(secret + "-http");
    return server;
  }

  tests::ScratchFolder m_logs;
};

TEST_F(PasswordHelperTest, KnownStoredForms) {
  struct Case {
    const char* user;
    const char* host;
    const char* plain;
    const char* stored;
  };
  // These texts pin the stored format. A change to the way the key is derived or the text is
  // padded would break them, and with them the values already saved in profiles.
  const Case cases[] = {
      {"orvandel", "workstation-01", "s3cret!", "srMgcGlThI3HTABeF7yCQQ=="},
      // A host name shorter than the 8 salt bytes.
      {"ada", "pc", "p", "ZqQbFWNwCIby4XAisSMm+g=="},
      {"ada", "pc", "0123456789abcdef", "TNPjPyQfBC/0vMdjrUJ8VmtvxztXXSpslMJN5Ivdzpo="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    use(c.user, c.host);
    auto server = Server::create();
    server->set_password(c.plain);
    PasswordHelper::encrypt_password(*server);
    EXPECT_EQ(server->get_password(), c.stored);
    PasswordHelper::decrypt_password(*server);
    EXPECT_EQ(server->get_password(), c.plain);
  }
}

TEST_F(PasswordHelperTest, EverySecretIsEncryptedWhateverItsSwitchAndNothingElseChanges) {
  auto server = profile("pässwörd ✓");
  server->set_ssh_using(false);
  server->set_ssl_using(false);
  server->set_http_using(false);
  // The copy is taken before encryption, which rewrites the server in place and would otherwise
  // leave nothing to compare with.
  auto before = server->clone();

  PasswordHelper::encrypt_password(*server);
  // The loop asks the class for its properties instead of listing them, so one added later is
  // checked too. If it is encrypted but missing from SECRETS, the else branch fails.
  for (const auto* property : Server::class_info().properties()) {
    SCOPED_TRACE(property->name);
    if (SECRETS.count(property->name)) {
      std::string stored = server->get_property(property->name).get_string();
      EXPECT_NE(stored, before->get_property(property->name).get_string());
      // Base64 text comes in groups of four characters, padding included.
      EXPECT_EQ(stored.size() % 4, 0u);
    } else {
      EXPECT_TRUE(server->get_property(property->name) == before->get_property(property->name));
    }
  }

  // Encrypting again changes nothing: a stored value is never encrypted twice.
  auto once = server->clone();
  PasswordHelper::encrypt_password(*server);
  EXPECT_EQ(server->get_password(), once->get_password());
  EXPECT_EQ(server->get_http_password(), once->get_http_password());

  // One decryption after two encryptions must give the plain text back. This also covers the ssh
  // and ssl secrets, which are not compared after the second encryption.
  PasswordHelper::decrypt_password(*server);
  EXPECT_EQ(server->get_password(), "pässwörd ✓");
  EXPECT_EQ(server->get_ssh_password(), "pässwörd ✓-ssh");
  EXPECT_EQ(server->get_ssl_password(), "pässwörd ✓-ssl");
  EXPECT_EQ(server->get_http_password(), "pässwörd ✓-http");
}

TEST_F(PasswordHelperTest, StoredLengthAndRepeatability) {
  struct Case {
    std::string plain;
    std::size_t stored_length;
  };
  // Padding fills the text up to the next 16-byte block and adds a whole block when it is already
  // full. So 15 bytes become 16, which is 24 Base64 characters, while 16 become 32 bytes and 44
  // characters, and 32 become 48 bytes and 64 characters.
  for (const Case& c : {Case{"x", 24}, Case{std::string(15, 'x'), 24}, Case{std::string(16, 'x'), 44},
                        Case{std::string(32, 'x'), 64}}) {
    auto first = Server::create();
    auto second = Server::create();
    first->set_password(c.plain);
    second->set_password(c.plain);
    PasswordHelper::encrypt_password(*first);
    PasswordHelper::encrypt_password(*second);
    EXPECT_EQ(first->get_password().size(), c.stored_length) << c.plain;
    // Equal text under equal key texts gives equal stored text. The known stored forms and the
    // comparisons with an earlier copy depend on this.
    EXPECT_EQ(first->get_password(), second->get_password());
  }
}

TEST_F(PasswordHelperTest, PlainValuesFromOlderFilesAreKeptAndEncryptedAtTheNextSave) {
  auto stored = profile("secret");
  PasswordHelper::encrypt_password(*stored);

  // An older file: some secrets plain (including texts that merely look like Base64), others stored.
  auto mixed = Server::create();
  mixed->set_password("plain-text");
  mixed->set_ssh_password(stored->get_ssh_password());
  // This has the 24 characters of a one-block stored value, so its shape alone does not tell the
  // two apart. When it cannot be decrypted it has to be kept as plain text.
  mixed->set_ssl_password("QUJDREVGR0hJSktMTU5PUA==");
  mixed->set_http_password("abcd");

  PasswordHelper::decrypt_password(*mixed);
  EXPECT_EQ(mixed->get_password(), "plain-text");
  EXPECT_EQ(mixed->get_ssh_password(), "secret-ssh");
  EXPECT_EQ(mixed->get_ssl_password(), "QUJDREVGR0hJSktMTU5PUA==");
  EXPECT_EQ(mixed->get_http_password(), "abcd");

  PasswordHelper::encrypt_password(*mixed);
  // The ssh secret was decrypted above, so this is a fresh encryption that has to arrive at the
  // same stored text.
  EXPECT_EQ(mixed->get_ssh_password(), stored->get_ssh_password());
  PasswordHelper::decrypt_password(*mixed);
  EXPECT_EQ(mixed->get_password(), "plain-text");
  EXPECT_EQ(mixed->get_ssh_password(), "secret-ssh");
  EXPECT_EQ(mixed->get_ssl_password(), "QUJDREVGR0hJSktMTU5PUA==");
  EXPECT_EQ(mixed->get_http_password(), "abcd");
}

TEST_F(PasswordHelperTest, AnotherComputersValuesStayAsTheyAreWithoutSecretsInTheLog) {
  auto server = profile("secret");
  PasswordHelper::encrypt_password(*server);
  auto stored = server->clone();

  // Only the host changes, so the salt differs while the key text stays the same. That is enough
  // to make the stored values unreadable, and they must then be left alone instead of being
  // emptied.
  use("orvandel", "other-host");
  PasswordHelper::decrypt_password(*server);
  // The local variable hides the method of the same name even in its own initializer, hence the
  // explicit this.
  std::string log = this->log();
  EXPECT_EQ(server->get_password(), stored->get_password());
  EXPECT_EQ(server->get_http_password(), stored->get_http_password());
  EXPECT_NE(log.find("[RISKY] decrypt password failed: Failed to decrypt data finally"), std::string::npos) << log;
  // All four plain values contain the word "secret", so a single search covers them.
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(log.find(stored->get_password()), std::string::npos) << log;
}

TEST_F(PasswordHelperTest, EmptySecretsStayEmptyAndNothingIsLogged) {
  auto server = Server::create();
  // Padding would turn even an empty text into a full block, so empty secrets have to bypass the
  // cipher in both directions.
  PasswordHelper::encrypt_password(*server);
  PasswordHelper::decrypt_password(*server);
  EXPECT_EQ(log(), "");
  for (const auto& name : SECRETS) EXPECT_EQ(server->get_property(name).get_string(), "") << name;
}

TEST_F(PasswordHelperTest, ProxyPassword) {
  auto network = model::setting::NetworkSetting::create();
  network->set_proxy_username("proxy-user");
  network->set_proxy_password("proxy secret");
  // Network settings take the same two calls as a server, and here too the user name stays
  // readable.
  PasswordHelper::encrypt_password(*network);
  EXPECT_EQ(network->get_proxy_username(), "proxy-user");
  EXPECT_NE(network->get_proxy_password(), "proxy secret");
  PasswordHelper::decrypt_password(*network);
  EXPECT_EQ(network->get_proxy_password(), "proxy secret");
}

TEST_F(PasswordHelperTest, KeyTextsDefaultToTheUserAndHostNames) {
  // An empty text selects the default, so the getters return the login and host names and not "".
  use("", "");
  EXPECT_EQ(PasswordHelper::get_key_text(), g_get_user_name());
  EXPECT_EQ(PasswordHelper::get_salt_text(), g_get_host_name());
  use("someone", "somewhere");
  EXPECT_EQ(PasswordHelper::get_key_text(), "someone");
  EXPECT_EQ(PasswordHelper::get_salt_text(), "somewhere");
}

// A plain TEST is enough, as the generator is called here without any key texts or logging set up.
TEST(PasswordGenerator, LengthAndAlphabet) {
  EXPECT_EQ(PasswordHelper::generate_password(0), "");
  EXPECT_EQ(PasswordHelper::generate_password(-3), "");
  EXPECT_EQ(PasswordHelper::generate_password(8).size(), 8u);
  EXPECT_NE(PasswordHelper::generate_password(32), PasswordHelper::generate_password(32));

  const std::string digits = "1234567890", marks = "~!@#$%^&*<>;:,?", vowels = "aeiouAEIOU",
                    consonants = "bcdfghjklmnpqrstvwxyzBCDFGHJKLMNPQRSTVWXYZ";
  const std::string alphabet = digits + marks + vowels + consonants;
  // 20000 draws: each consonant is expected about 119 times, so a missing one means a fault.
  std::string many = PasswordHelper::generate_password(20000);
  ASSERT_EQ(many.size(), 20000u);
  std::map<char, int> seen;
  for (char c : many) ++seen[c];
  // Looking up a missing character inserts it with a count of zero, so after this loop seen holds
  // the whole alphabet. Any surplus in the size check below is then a character from outside it.
  for (char c : alphabet) EXPECT_GT(seen[c], 0) << c;
  EXPECT_EQ(seen.size(), alphabet.size());

  // The four groups are equally likely, whatever their sizes.
  for (const std::string* group : {&digits, &marks, &vowels, &consonants}) {
    int count = 0;
    for (char c : *group) count += seen[c];
    // The tolerance is more than six standard deviations, which are about 61 here. Drawing evenly
    // from all 77 characters would give the digits about 2597 and the consonants about 10909, far
    // outside it.
    EXPECT_NEAR(count, 5000, 400) << *group;
  }
}

}  // namespace
}  // namespace orvandel::vossa::helpers::password_helper_test
